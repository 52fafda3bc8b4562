#pragma once
// The second window of the authors' tools, drawn with Dear ImGui.
//
// A debug window owns the one ImGui context of the process while it is open: its font (an IPA Gothic face
// with the Japanese glyph ranges), its platform side (window, input, clipboard) and its renderer. The code
// above the platform draws with ImGui between BeginFrame and EndFrame; nothing else about the window shows
// through. The real backend (platform/sdl/) is an SDL window with an OpenGL 3 context (or, where no OpenGL 3
// context can be made, SDL's renderer showing the software picture); its events go to ImGui and never to the
// game. The headless backend has no window at all: it draws ImGui's triangles with the software rasteriser
// below into a picture, which tests and the headless runner look at.
//
// Nothing of it exists before Open: a hidden debug window costs no window, no ImGui frame and no drawing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImDrawData;

namespace platform {

// A picture as the debug window hands it out: 32-bit pixels, memory order B, G, R, X.
struct DebugPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A texture for ImGui::Image: 32-bit pixels, memory order B, G, R, A.
struct DebugTexture;

class DebugWindow {
 public:
  virtual ~DebugWindow() = default;

  // Makes the window (shown) at (x, y) of the desktop with a client area of width x height and the ImGui
  // context with its font; false with the reason. `title` is UTF-8.
  virtual bool Open(std::string_view title, int x, int y, int width, int height, std::string* error) = 0;
  // Destroys the window and the ImGui context; nothing when not open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // True once after the close box of the window was clicked.
  virtual bool TakeCloseRequest() = 0;

  // Starts an ImGui frame (the input since the last frame is taken in); ImGui may be used until EndFrame.
  virtual void BeginFrame() = 0;
  // Ends the frame and shows it.
  virtual void EndFrame() = 0;

  // The picture of the last frame; false when the backend draws only on the desktop.
  virtual bool Capture(DebugPicture* picture) = 0;

  // A texture of `width` x `height` pixels (B, G, R, A in memory) for ImGui::Image; `texture` is the one to
  // replace (null for a new one). The result stays valid until FreeTexture or Close; null on failure.
  virtual DebugTexture* UploadTexture(DebugTexture* texture, const uint32_t* pixels, int width, int height) = 0;
  virtual void FreeTexture(DebugTexture* texture) = 0;
  // What ImGui::Image takes for a texture.
  virtual void* ImageId(DebugTexture* texture) = 0;

  // The headless window's pointer: each state (position in client pixels, left button held) is taken in by
  // one frame, in order. The real window reads the desktop's pointer and ignores these.
  virtual void PostPointer(float x, float y, bool left_down) {
    (void)x;
    (void)y;
    (void)left_down;
  }

  // How the window draws ("OpenGL 4.5 (Core Profile) Mesa ...", "SDL renderer software", "headless").
  virtual std::string Describe() const = 0;

  // Puts UTF-8 text on the desktop's clipboard (the headless backend keeps it for ClipboardText).
  virtual void SetClipboard(std::string_view utf8) = 0;
};

// The debug window of the running backend (platform/backend.h); never null.
std::unique_ptr<DebugWindow> NewDebugWindow();
// The headless debug window, whatever backend runs.
std::unique_ptr<DebugWindow> NewHeadlessDebugWindow();

// The text last put on the clipboard by a headless debug window (for tests).
const std::string& HeadlessClipboardText();

// The software rasteriser of ImGui's draw data: filled, coloured and textured triangles with their clip
// rectangles, blended over the picture (which keeps its size; draw data outside it is cut off). Textures
// are the DebugTextures of a software backend (the font atlas among them); other ids draw untextured.
void RasteriseDrawData(const ImDrawData& data, DebugPicture* picture);

// For the software backends: a texture the rasteriser samples (B, G, R, A in memory).
struct DebugTexture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t gl_name = 0;  // the OpenGL backend's texture name (its pixels are not kept then)
};

// For the software backends: the font atlas of the current ImGui context as `font` (its texture id set to
// it; the atlas' own pixels are let go).
void TakeFontAtlas(DebugTexture* font);

// The font file of the debug window: the first of the standard Japanese faces that exists ("" when none).
std::string DebugFontFile();
// Builds the font atlas of the current ImGui context from that face with the Japanese glyph ranges (ImGui's
// own font when there is none); the pixel height of the text.
void LoadDebugFont(float pixel_height);

}  // namespace platform
