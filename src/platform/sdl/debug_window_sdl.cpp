// The real debug window: an SDL window of its own with an OpenGL 3 context, drawn by ImGui's SDL2 and
// OpenGL 3 backends. Where no OpenGL 3 context can be made, the window falls back to SDL's renderer and shows
// the picture of the software rasteriser instead.
//
// The game's event translation drops every event of a window it does not know, so the debug window's events
// never reach the game; an event watch hands them to ImGui instead (and the close box hides the window).

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <memory>

#include "platform/debug_window.h"
#include "platform/directory.h"
#include "platform/sdl/window_sdl.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"

namespace platform {

std::unique_ptr<DebugWindow> NewSdlDebugWindow();

namespace {

// Laid out as 0xRRGGBB. 0x20 is 32 of 255, close to the 0.125 EndFrame clears the OpenGL window
// to, so both ways of drawing have the same grey.
constexpr uint32_t kBackground = 0x202020;

// The few OpenGL calls of our own (textures for ImGui::Image, the clear), taken from the context.
struct GlCalls {
  void(APIENTRY* GenTextures)(GLsizei, GLuint*) = nullptr;
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*) = nullptr;
  void(APIENTRY* BindTexture)(GLenum, GLuint) = nullptr;
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint) = nullptr;
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
  void(APIENTRY* PixelStorei)(GLenum, GLint) = nullptr;
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void(APIENTRY* Clear)(GLbitfield) = nullptr;
  const GLubyte*(APIENTRY* GetString)(GLenum) = nullptr;

  // Needs a current context, since on some systems the addresses belong to it. One missing
  // function makes the result false, and Open then falls back to SDL's renderer.
  bool Load() {
    auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    GenTextures = reinterpret_cast<decltype(GenTextures)>(get("glGenTextures"));
    DeleteTextures = reinterpret_cast<decltype(DeleteTextures)>(get("glDeleteTextures"));
    BindTexture = reinterpret_cast<decltype(BindTexture)>(get("glBindTexture"));
    TexParameteri = reinterpret_cast<decltype(TexParameteri)>(get("glTexParameteri"));
    TexImage2D = reinterpret_cast<decltype(TexImage2D)>(get("glTexImage2D"));
    PixelStorei = reinterpret_cast<decltype(PixelStorei)>(get("glPixelStorei"));
    Viewport = reinterpret_cast<decltype(Viewport)>(get("glViewport"));
    ClearColor = reinterpret_cast<decltype(ClearColor)>(get("glClearColor"));
    Clear = reinterpret_cast<decltype(Clear)>(get("glClear"));
    GetString = reinterpret_cast<decltype(GetString)>(get("glGetString"));
    return GenTextures && DeleteTextures && BindTexture && TexParameteri && TexImage2D && PixelStorei && Viewport &&
           ClearColor && Clear && GetString;
  }
};

class SdlDebugWindow final : public DebugWindow {
 public:
  // Closing here, while the members still exist, matters because ImGui may write its settings when
  // its context is destroyed and reads the path from ini_path_.
  ~SdlDebugWindow() override { Close(); }

  // Tries OpenGL first, then SDL's renderer; the error text is the renderer's, as a failed OpenGL
  // attempt reports nothing. An open window is kept as it is and the arguments are ignored.
  bool Open(std::string_view title, int x, int y, int width, int height, std::string* error) override {
    if (window_) return true;
    // ImGui works on one current context, and CreateContext leaves an existing one current, so
    // StartImGui would set up the other window's context instead of its own.
    if (ImGui::GetCurrentContext()) {
      *error = "another debug window is open";
      return false;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      *error = "the SDL video subsystem is not running";
      return false;
    }
    std::string name(title);
    if (!OpenWithGl(name, x, y, width, height) && !OpenWithRenderer(name, x, y, width, height, error)) return false;
    // Registered last, so that Watch first runs on a fully built window; Close removes it before
    // taking anything down.
    SDL_AddEventWatch(&SdlDebugWindow::Watch, this);
    return true;
  }

  void Close() override {
    if (!window_) return;
    SDL_DelEventWatch(&SdlDebugWindow::Watch, this);
    if (gl_) {
      // Texture names belong to a context, and another window's may be current, so ours is
      // selected before anything is deleted.
      SDL_GL_MakeCurrent(window_, gl_);
      for (auto& t : textures_)
        if (t->gl_name) calls_.DeleteTextures(1, &t->gl_name);
      ImGui_ImplOpenGL3_Shutdown();
    }
    // Every DebugTexture pointer handed out by UploadTexture is invalid from here on.
    textures_.clear();
    // The order counts: ImGui's backends shut down while its context exists, and the OpenGL
    // context goes after the backend that deletes its objects in it.
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    // Destroying a renderer also frees its textures, so the texture has to go first or its handle
    // would be stale.
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    close_requested_ = false;
  }

  bool IsOpen() const override { return window_ != nullptr; }

  // Reading clears the request, so several clicks on the close box between two calls count as one.
  bool TakeCloseRequest() override {
    bool r = close_requested_;
    close_requested_ = false;
    return r;
  }

  // Needs an open window. The backends prepare their input and size before ImGui::NewFrame uses
  // them; the fallback has no renderer backend to prepare.
  void BeginFrame() override {
    if (gl_) {
      SDL_GL_MakeCurrent(window_, gl_);
      ImGui_ImplOpenGL3_NewFrame();
    }
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
  }

  void EndFrame() override {
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (gl_) {
      int dw = 0, dh = 0;
      // The viewport is in pixels while the window's size is in points, so the drawable is asked
      // for separately.
      SDL_GL_GetDrawableSize(window_, &dw, &dh);
      calls_.Viewport(0, 0, dw, dh);
      calls_.ClearColor(0.125f, 0.125f, 0.125f, 1.0f);
      calls_.Clear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(data);
      SDL_GL_SwapWindow(window_);
      return;
    }
    // The software picture through SDL's renderer.
    if (w <= 0 || h <= 0) return;
    // The picture is redrawn in full each frame at the window's present size, and stays in
    // picture_ for Capture.
    picture_.width = w;
    picture_.height = h;
    picture_.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kBackground);
    RasteriseDrawData(*data, &picture_);
    // The texture is remade only when the size changes, say from 800x600 to 801x600. If creation
    // fails, texture_ is null and the next frame tries again.
    if (!texture_ || texture_width_ != w || texture_height_ != h) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      texture_width_ = w;
      texture_height_ = h;
    }
    if (!texture_) return;
    // The pitch is in bytes at four per pixel: 640 pixels make 2560.
    SDL_UpdateTexture(texture_, nullptr, picture_.pixels.data(), w * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // Works only in the fallback, where EndFrame leaves its pixels in picture_; with OpenGL nothing
  // is read back and the result is false.
  bool Capture(DebugPicture* picture) override {
    if (!window_ || gl_ || picture_.pixels.empty()) return false;
    *picture = picture_;
    return true;
  }

  // Null makes a new texture; otherwise the given one is refilled, at a new size if need be, and
  // its pointer stays the same. A refused call returns null and leaves the old content alone.
  DebugTexture* UploadTexture(DebugTexture* texture, const uint32_t* pixels, int width, int height) override {
    if (!window_ || width <= 0 || height <= 0) return nullptr;
    if (!texture) {
      textures_.push_back(std::make_unique<DebugTexture>());
      texture = textures_.back().get();
    }
    texture->width = width;
    texture->height = height;
    // The fallback keeps its own copy, so the caller's pixels are needed only during the call.
    // Rows must be tightly packed.
    if (!gl_) {
      texture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
      return texture;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    if (!texture->gl_name) calls_.GenTextures(1, &texture->gl_name);
    calls_.BindTexture(GL_TEXTURE_2D, texture->gl_name);
    // OpenGL's default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. Enlarged pictures keep hard pixel edges.
    calls_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    calls_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Row length is context state that other drawing code may have changed; 0 means rows of
    // exactly `width` pixels.
    calls_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // On a little-endian machine a pixel 0xFF102030 lies in memory as 30 20 10 FF, which is the
    // order GL_BGRA names.
    calls_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return texture;
  }

  // The OpenGL name is deleted first, because erasing the list entry destroys the DebugTexture
  // that holds it.
  void FreeTexture(DebugTexture* texture) override {
    if (!texture) return;
    if (gl_ && texture->gl_name) {
      SDL_GL_MakeCurrent(window_, gl_);
      calls_.DeleteTextures(1, &texture->gl_name);
    }
    std::erase_if(textures_, [texture](const std::unique_ptr<DebugTexture>& t) { return t.get() == texture; });
  }

  // With OpenGL the texture name itself travels in the pointer: name 7 becomes the pointer value
  // 7, which must not be dereferenced. In the fallback it is a real address.
  void* ImageId(DebugTexture* texture) override {
    if (!texture) return nullptr;
    if (gl_) return reinterpret_cast<void*>(static_cast<intptr_t>(texture->gl_name));
    return texture;
  }

  std::string Describe() const override {
    if (gl_) {
      const GLubyte* version = calls_.GetString(GL_VERSION);
      return std::string("OpenGL ") + (version ? reinterpret_cast<const char*>(version) : "?");
    }
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name)
      return std::string("SDL renderer ") + info.name + ", software rasteriser";
    return "closed";
  }

  // The copy supplies the terminating zero that SDL needs and a string_view may lack.
  void SetClipboard(std::string_view utf8) override { SDL_SetClipboardText(std::string(utf8).c_str()); }

 private:
  // On failure window_, gl_ and context_ are null again, so OpenWithRenderer can start afresh with
  // a window of its own.
  bool OpenWithGl(const std::string& title, int x, int y, int width, int height) {
    // The attributes are the process's: what SDL's renderer of the game window asks for is left as it was.
    int old_major = 0, old_minor = 0, old_profile = 0, old_flags = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &old_major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &old_minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &old_profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &old_flags);
    // Version 3.2 goes with the "#version 150" shaders below; macOS gives such contexts only as
    // forward-compatible core profiles.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    // Remembered for the failure path, which makes the earlier context current again after
    // deleting ours.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    bool ok = false;
    window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window_) gl_ = SDL_GL_CreateContext(window_);
    // The context must be current before Load asks for addresses, and ImGui starts only once all
    // of them are there.
    if (gl_ && SDL_GL_MakeCurrent(window_, gl_) == 0 && calls_.Load()) {
      // The frame loop paces itself: a swap never waits for the screen.
      SDL_GL_SetSwapInterval(0);
      StartImGui();
      ok = ImGui_ImplSDL2_InitForOpenGL(window_, gl_) && ImGui_ImplOpenGL3_Init("#version 150");
      if (!ok) {
        ImGui_ImplSDL2_Shutdown();
        // A context left behind would stay current and get in the way of the one the fallback
        // creates.
        ImGui::DestroyContext(context_);
        context_ = nullptr;
      }
    }
    // Put back on success as well as failure, once the window and context that needed them have
    // been made.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, old_major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, old_minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, old_profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, old_flags);
    if (!ok) {
      if (gl_) SDL_GL_DeleteContext(gl_);
      gl_ = nullptr;
      if (window_) SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_GL_MakeCurrent(previous_window, previous);
    }
    return ok;
  }

  bool OpenWithRenderer(const std::string& title, int x, int y, int width, int height, std::string* error) {
    window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_RESIZABLE);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    // A machine without accelerated drawing still gets a window through SDL's software renderer.
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // Covers a failed window as well as a failed renderer; the error is read before
    // SDL_DestroyWindow could replace it.
    if (!renderer_) {
      *error = SDL_GetError();
      if (window_) SDL_DestroyWindow(window_);
      window_ = nullptr;
      return false;
    }
    StartImGui();
    // This sets up only input and window handling; RasteriseDrawData does the drawing.
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "ferrowind-software";
    // Promises ImGui that each draw command's vertex offset is honoured, so with 16-bit indices
    // one list may hold more than 65536 vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Has to follow StartImGui, which loads the font.
    TakeFontAtlas(&font_);
    return true;
  }

  void StartImGui() {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Where the author left the viewers, kept for the next time in the settings folder.
    ini_path_ = ConfigHome() + "/ferrowind";
    MakeDirectory(Utf8ToSjis(ConfigHome()));
    // ImGui keeps this pointer without copying the text, so the path lives in a member and must
    // not change while the context exists. The file name is appended only after the folder was
    // made; if that fails, null turns saving off.
    io.IniFilename = MakeDirectory(Utf8ToSjis(ini_path_)) ? (ini_path_ += "/debug_window.ini").c_str() : nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    LoadDebugFont(16.0f);
  }

  // Every event of the debug window goes to ImGui; the close box only asks the owner to hide it.
  static int SDLCALL Watch(void* self_pointer, SDL_Event* event) {
    // SDL takes a plain function, so the object comes back through the pointer given to
    // SDL_AddEventWatch. SDL ignores a watch's result, and the event stays in the queue either
    // way.
    auto* self = static_cast<SdlDebugWindow*>(self_pointer);
    if (!self->window_ || !self->context_) return 0;
    const uint32_t id = SDL_GetWindowID(self->window_);
    uint32_t event_window = 0;
    // SDL_Event is a union with the window id in a different member for each kind, so it is read
    // by type. Types not listed are not passed on.
    switch (event->type) {
      case SDL_WINDOWEVENT: event_window = event->window.windowID; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: event_window = event->key.windowID; break;
      case SDL_TEXTINPUT: event_window = event->text.windowID; break;
      case SDL_TEXTEDITING: event_window = event->edit.windowID; break;
      case SDL_MOUSEMOTION: event_window = event->motion.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: event_window = event->button.windowID; break;
      case SDL_MOUSEWHEEL: event_window = event->wheel.windowID; break;
      default: return 0;
    }
    if (event_window != id) return 0;
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE) {
      self->close_requested_ = true;
      return 0;
    }
    // The caller's current context is restored, so an event arriving at any moment does not switch
    // it.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(self->context_);
    ImGui_ImplSDL2_ProcessEvent(event);
    ImGui::SetCurrentContext(previous);
    return 0;
  }

  // Non-null exactly while the window is open. Then either gl_ or renderer_ is set, and the
  // methods choose their way of drawing by gl_.
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  GlCalls calls_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  ImGuiContext* context_ = nullptr;
  DebugTexture font_;
  // Held by unique_ptr so that addresses given to callers stay valid when the vector grows.
  std::vector<std::unique_ptr<DebugTexture>> textures_;
  DebugPicture picture_;
  bool close_requested_ = false;
  std::string ini_path_;
};

}  // namespace

// ImGui's SDL backend puts ImGui's own copies on the clipboard through SDL as well.
std::unique_ptr<DebugWindow> NewSdlDebugWindow() { return std::make_unique<SdlDebugWindow>(); }

}  // namespace platform
