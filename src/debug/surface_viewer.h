#pragma once
// The surface viewer: any image object's surfaces (its main picture, a frame of its frame list or its
// effect surface) or any registered surface of the engine (the display's secondary surface, the scene's
// two composites, each message window's text and frame, the choice texts), with its size, a preview of its
// colours and of its alpha plane, and the writing of either to a bitmap file in the data folder.
//
// SurfaceViewerModel is what the viewer lists, selects, previews and writes; it keeps list positions, never
// surface pointers, and looks the surfaces up again each time, since the story recreates its object table
// whenever a script asks. SurfaceViewer is its panel in the debug window. Text is Shift-JIS.

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_task.h"
#include "debug/debug_panel.h"
#include "debug/shown_watch.h"

class CDirectDrawSurface;
class CGameFiles;
class CGameMain;
class MessageDisplay;

namespace platform {
struct DebugTexture;
}  // namespace platform

namespace presentation {
class CObjectSurface;
class CScene;
}  // namespace presentation

namespace debug {

class DebugWindow;

// Where the viewer finds its surfaces; any of them may be null.
struct SurfaceSources {
  presentation::CScene* scene = nullptr;    // the image objects and zoom views; "Dst" and "Src"
  CDirectDrawSurface* secondary = nullptr;  // "Secondery"
  MessageDisplay* messages = nullptr;     // "メッセージ領域" and "メッセージウィンドウ" of each window
  CDirectDrawSurface* choices = nullptr;  // "選択肢領域"
  const CGameFiles* files = nullptr;      // the data folder the bitmaps are written to
};
SurfaceSources SurfaceSourcesOf(CGameMain& game, const CGameFiles* files);

// A preview: 32-bit pixels, memory order blue, green, red, alpha (alpha always 255).
struct PreviewPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

class SurfaceViewerModel {
 public:
  enum class Mode { kObjects, kRegistered };
  enum class Part { kMain, kFrames, kEffect };  // "メイン", "アニメ", "加工"
  static constexpr int kMaxEntries = 100;
  static constexpr int kPreviewSide = 140;
  static constexpr const char* kNoSurface = "サーフェイスがありません";
  static constexpr const char* kWidthNote = " ※幅を8の倍数にして下さい";

  explicit SurfaceViewerModel(SurfaceSources sources) : sources_(sources) {}

  // The viewer is shown: "メイン" and "オブジェクト" are selected, and the first object with a picture
  // unless the selected object has one.
  void OnShow();

  Mode GetMode() const { return mode_; }
  void SetMode(Mode mode);
  Part GetPart() const { return part_; }
  void SetPart(Part part);

  // The object list ("[%02d] オブジェクト", numbered from 1); empty in registered mode.
  std::vector<std::string> ObjectLines() const;
  // The surface list: the registered names in registered mode; the frames ("[%02d] file") or effect
  // surfaces ("[%02d] 加工") of the selected object in object mode.
  std::vector<std::string> SurfaceLines() const;
  int SelectedObject() const { return object_; }
  int SelectedSurface() const { return surface_; }
  void SelectObject(int index) { object_ = index; }
  void SelectSurface(int index) { surface_ = index; }

  // The selected surface, or null when there is none (or it holds no picture).
  CDirectDrawSurface* Selected() const;
  // "幅:%d 高さ:%d", with the note when the width is not a multiple of 8; or "サーフェイスがありません".
  std::string InfoText() const;
  // The name the selection was loaded from ("" for none).
  std::string SourceName() const;
  // The display's format code (555, 565, 888, 8888 or 0).
  static std::string FormatText();

  // Both previews: white, with the surface (or its alpha plane as grey) stretched into the top-left
  // corner keeping its aspect ratio, the longer side 140 pixels.
  void PaintPreviews(PreviewPicture* colour, PreviewPicture* alpha) const;

  // The bitmap names: "[DEBUG] %s" / "[DEBUG-α] %s" with the surface's file name (a registered surface
  // without one: its name and ".bmp"); "" when the selection has no name to write under, or when the name
  // would leave the data folder (an absolute name, a drive, or a ".." folder), which is refused.
  std::string BitmapName(bool alpha) const;
  // Writes the selected surface (alpha: its alpha plane as grey) as a 24-bit BMP into the data folder.
  // True when written; `message` says what happened either way.
  bool WriteBitmap(bool alpha, std::string* message) const;

 private:
  std::vector<presentation::CObjectSurface*> Objects() const;
  struct Registered {
    std::string name;
    CDirectDrawSurface* surface;
  };
  std::vector<Registered> RegisteredSurfaces() const;

  SurfaceSources sources_;
  Mode mode_ = Mode::kObjects;
  Part part_ = Part::kMain;
  int object_ = 0;
  int surface_ = 0;
};

// True when a file name taken from game data would be written outside the folder it is meant for.
bool NameLeavesFolder(std::string_view name);

// The panel. Its previews are textures of the debug window that draws it, made again when that window was
// closed and opened since. As a task it is never scheduled.
class SurfaceViewer : public DebugPanel, public CGameTask {
 public:
  static constexpr const char* kReceiverName = "CViewerSurf";
  static constexpr const char* kTaskName = "CViewerSurf::【サーフェイスビュア】";

  explicit SurfaceViewer(SurfaceSources sources);
  ~SurfaceViewer() override;

  const char* Title() const override { return title_.c_str(); }
  void Draw() override;

  SurfaceViewerModel& Model() { return model_; }

 private:
  SurfaceViewerModel model_;
  std::string title_;
  std::string result_;  // the last write's message (Shift-JIS)
  ShownWatch shown_;
  PreviewPicture previews_[2];
  // The textures of the previews and the opening of the window they belong to.
  const DebugWindow* texture_window_ = nullptr;
  uint64_t texture_generation_ = 0;
  platform::DebugTexture* textures_[2] = {nullptr, nullptr};
};

}  // namespace debug
