// The headless debug window: the ImGui context without a window; its frames are drawn by the software
// rasteriser when someone asks for the picture. Time moves one frame period (1/30 s) per frame, so that two
// runs draw the same pictures.

#include <imgui.h>

#include <deque>
#include <filesystem>

#include "platform/debug_window.h"
#include "platform/glyphs.h"

namespace platform {

namespace {

// One string serves every headless window and ImGui's clipboard callbacks. It belongs to no
// window, so the text survives Close.
std::string& Clipboard() {
  static std::string text;
  return text;
}

const char* GetClipboard(void*) { return Clipboard().c_str(); }
void PutClipboard(void*, const char* text) { Clipboard() = text ? text : ""; }

// The background of the window behind every ImGui window: the style's window colour.
constexpr uint32_t kBackground = 0x202020;

// BeginFrame feeds ImGui the size, the fixed time step and one pointer state; EndFrame only has
// ImGui build its triangles, and the first Capture after it turns them into pixels.
class HeadlessDebugWindow final : public DebugWindow {
 public:
  ~HeadlessDebugWindow() override { Close(); }

  bool Open(std::string_view, int, int, int width, int height, std::string* error) override {
    // Opening an open window succeeds and keeps its old size.
    if (context_) return true;
    // A current context at this point belongs to another window. It is left alone, and error must
    // not be null here.
    if (ImGui::GetCurrentContext()) {
      *error = "another debug window is open";
      return false;
    }
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from reading or writing its settings and log files, so no run depends
    // on an earlier one.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "ferrowind-headless";
    io.BackendRendererName = "ferrowind-software";
    // RasteriseDrawData adds each command's VtxOffset to its indices, so ImGui may put more
    // vertices in one list than a 16-bit index can reach.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.GetClipboardTextFn = &GetClipboard;
    io.SetClipboardTextFn = &PutClipboard;
    // The order matters: the context must be current, then the atlas is built, then its pixels are
    // copied into font_, all before the first NewFrame.
    LoadDebugFont(16.0f);
    TakeFontAtlas(&font_);
    ImGui::StyleColorsDark();
    return true;
  }

  void Close() override {
    if (!context_) return;
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    // Every pointer that UploadTexture returned ends here.
    textures_.clear();
    pointer_.clear();
    drawn_ = false;
  }

  bool IsOpen() const override { return context_ != nullptr; }
  bool TakeCloseRequest() override { return false; }

  void BeginFrame() override {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    io.DeltaTime = 1.0f / 30.0f;
    // One queued state per frame lets a press and a release posted together reach ImGui as two
    // separate changes. With an empty queue the last position and button stay in force.
    if (!pointer_.empty()) {
      io.MousePos = ImVec2(pointer_.front().x, pointer_.front().y);
      io.MouseDown[0] = pointer_.front().down;
      pointer_.pop_front();
    }
    ImGui::NewFrame();
    drawn_ = false;
  }

  void EndFrame() override { ImGui::Render(); }

  bool Capture(DebugPicture* picture) override {
    if (!context_) return false;
    // Further calls for the same frame copy the kept picture. The triangles refer to their
    // textures by pointer, so a texture used in the frame has to live until this first drawing.
    if (!drawn_) {
      picture_.width = width_;
      picture_.height = height_;
      picture_.pixels.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), kBackground);
      if (ImDrawData* data = ImGui::GetDrawData()) RasteriseDrawData(*data, &picture_);
      drawn_ = true;
    }
    *picture = picture_;
    return true;
  }

  DebugTexture* UploadTexture(DebugTexture* texture, const uint32_t* pixels, int width, int height) override {
    if (width <= 0 || height <= 0) return nullptr;
    // A given texture is refilled in place, so its pointer and image id stay the same. A size of
    // zero or less has already returned null and left it untouched.
    if (!texture) {
      textures_.push_back(std::make_unique<DebugTexture>());
      texture = textures_.back().get();
    }
    texture->width = width;
    texture->height = height;
    texture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    return texture;
  }

  // Only addresses are compared, so null or an unknown pointer removes nothing.
  void FreeTexture(DebugTexture* texture) override {
    std::erase_if(textures_, [texture](const std::unique_ptr<DebugTexture>& t) { return t.get() == texture; });
  }

  // The pointer itself is the id; RasteriseDrawData casts it back.
  void* ImageId(DebugTexture* texture) override { return texture; }

  void SetClipboard(std::string_view utf8) override { Clipboard() = std::string(utf8); }
  std::string Describe() const override { return "headless, software rasteriser"; }
  void PostPointer(float x, float y, bool left_down) override { pointer_.push_back({x, y, left_down}); }

 private:
  ImGuiContext* context_ = nullptr;
  int width_ = 0, height_ = 0;
  DebugTexture font_;
  std::vector<std::unique_ptr<DebugTexture>> textures_;
  DebugPicture picture_;
  bool drawn_ = false;
  struct Pointer {
    float x, y;
    bool down;
  };
  std::deque<Pointer> pointer_;
};

}  // namespace

std::unique_ptr<DebugWindow> NewHeadlessDebugWindow() { return std::make_unique<HeadlessDebugWindow>(); }

const std::string& HeadlessClipboardText() { return Clipboard(); }

void TakeFontAtlas(DebugTexture* font) {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  font->width = w;
  font->height = h;
  font->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // ImGui's bytes 10 20 30 FF (hex) become the value FF102030, which is the layout FillTriangle
  // unpacks.
  for (size_t i = 0; i < font->pixels.size(); ++i) {
    const unsigned char* p = pixels + i * 4;  // R, G, B, A
    font->pixels[i] =
        static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  // The atlas keeps this address, so font must not move or die while the context draws. The pixels
  // were copied above and can go.
  io.Fonts->SetTexID(static_cast<ImTextureID>(font));
  io.Fonts->ClearTexData();
}

std::string DebugFontFile() {
  // With an error code, exists reports a failure as false instead of throwing, and the search goes
  // on.
  std::error_code ec;
  for (const FontFile& f : StandardFontFiles())
    if (f.family == "IPAGothic" && std::filesystem::exists(f.path, ec)) return f.path;
  for (const FontFile& f : StandardFontFiles())
    if (std::filesystem::exists(f.path, ec)) return f.path;
  return "";
}

void LoadDebugFont(float pixel_height) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  std::string file = DebugFontFile();
  ImFontConfig config;
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  // ImGui's Japanese ranges, and the punctuation, arrows and shapes of Shift-JIS that they leave out
  // ("※", "▽", "▲", "→" in the viewers' own texts).
  static ImVector<ImWchar> ranges;
  // The ranges are built once and kept static because the atlas reads them through a pointer until
  // Build.
  if (ranges.empty()) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    // Pairs of first and last code, both included, ended by 0: "→" (0x2192) falls in 0x2190 to
    // 0x21FF.
    static const ImWchar kMore[] = {0x2010, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2460, 0x24FF,
                                    0x2500, 0x257F, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0};
    builder.AddRanges(kMore);
    builder.BuildRanges(&ranges);
  }
  // The fallback font ignores pixel_height and the ranges.
  if (file.empty() || !io.Fonts->AddFontFromFileTTF(file.c_str(), pixel_height, &config, ranges.Data))
    io.Fonts->AddFontDefault();
  io.Fonts->Build();
}

}  // namespace platform
