/*
 * Shows the engine's drawing surfaces, scaled down or up to a fixed preview size, and writes the
 * chosen one to a bitmap file. The model stores only a mode, a part and two indexes; Selected()
 * turns them into a surface anew on each call, and the info text, previews and file output all go
 * through it. Since the lists are rebuilt from the live scene, an index may come to mean another
 * surface or none. The panel's Draw() applies clicks first, then paints, uploads and shows the two
 * previews.
 */
#include "debug/surface_viewer.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "debug/debug_window.h"
#include "graphics/draw.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "platform/sjis.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "resources/game_files.h"
#include "story/game_main.h"

namespace debug {

namespace {

constexpr const char* kObjectLine = "[%02d] オブジェクト";
// These names serve as list lines and also, with ".bmp" added, as the file name of a registered
// surface that has none of its own.
constexpr const char* kSecondary = "Secondery";
constexpr const char* kSceneCache = "Dst";
constexpr const char* kPreviousScene = "Src";
constexpr const char* kMessageArea = "メッセージ領域";
constexpr const char* kMessageWindow = "メッセージウィンドウ";
constexpr const char* kChoiceArea = "選択肢領域";

// Selected() lets only such surfaces through, so PaintPreviews() can divide by the longer side
// without meeting zero.
bool Usable(const CDirectDrawSurface* surface) {
  return surface && surface->HasSurface() && surface->Width() > 0 && surface->Height() > 0;
}

// One component of a path, with the position after it (Shift-JIS: a "\" trail byte is no separator).
std::string_view NextComponent(std::string_view path, size_t* pos) {
  const size_t start = *pos;
  size_t i = start;
  while (i < path.size() && path[i] != '/' && path[i] != '\\') {
    // A lead byte takes its trail byte along, so a trail byte equal to "\\" doesn't end the
    // component. A lead byte at the very end counts as one, which keeps i within the path.
    i += platform::IsSjisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size() ? 2 : 1;
  }
  *pos = i + 1;
  return path.substr(start, i - start);
}

// Fills the whole square with opaque white, which remains visible beside or below a picture that
// isn't square.
void Clear(PreviewPicture* picture) {
  picture->width = SurfaceViewerModel::kPreviewSide;
  picture->height = SurfaceViewerModel::kPreviewSide;
  picture->pixels.assign(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height), 0xFFFFFFFFu);
}

}  // namespace

// True for a name that starts at a root, names a drive or has ".." as a whole component.
// "cg/../a.bmp" is caught at its second component, while "..a.bmp" passes because the component is
// longer than "..".
bool NameLeavesFolder(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;  // a drive
  size_t pos = 0;
  // The position ends at size + 1 after the last component. With "a/" it goes 0, 2, 3: at 2, equal
  // to the size, the empty last component is still read, and 3 ends the loop.
  while (pos <= name.size()) {
    if (NextComponent(name, &pos) == "..") return true;
  }
  return false;
}

// The result holds addresses of the game's own objects, so the game must outlive any viewer built
// on it.
SurfaceSources SurfaceSourcesOf(CGameMain& game, const CGameFiles* files) {
  SurfaceSources sources;
  sources.scene = &game.Scene();
  sources.secondary = &game.Display().Secondary();
  sources.messages = &game.Messages();
  sources.choices = &game.Choices().TextSurface();
  sources.files = files;
  return sources;
}

void SurfaceViewerModel::OnShow() {
  // The object index is kept across showings; it is replaced below only when that object has no
  // usable main picture and another one does.
  mode_ = Mode::kObjects;
  part_ = Part::kMain;
  surface_ = 0;
  // Start on a picture: the first object that holds one, unless the selected one does.
  if (Selected()) return;
  const std::vector<presentation::CObjectSurface*> objects = Objects();
  for (size_t i = 0; i < objects.size(); ++i) {
    if (Usable(&objects[i]->main)) {
      object_ = static_cast<int>(i);
      return;
    }
  }
}

void SurfaceViewerModel::SetMode(Mode mode) {
  // A click on the button that is already active must not lose the selection, so an unchanged mode
  // returns early.
  if (mode_ == mode) return;
  mode_ = mode;
  object_ = 0;
  surface_ = 0;
}

void SurfaceViewerModel::SetPart(Part part) {
  if (part_ == part) return;
  part_ = part;
  // The index counted entries of the former part's list and means nothing in the new one; the
  // object stays selected.
  surface_ = 0;
}

// Scene objects come first, then the surfaces of the zoom views that have one, up to kMaxEntries
// together. ObjectLines(), SurfaceLines() and Selected() must all use this same order, as object_
// is an index into it.
std::vector<presentation::CObjectSurface*> SurfaceViewerModel::Objects() const {
  std::vector<presentation::CObjectSurface*> objects;
  if (!sources_.scene) return objects;
  for (presentation::CObjectSurface* object : sources_.scene->ViewerList()) {
    if (objects.size() >= kMaxEntries) return objects;
    objects.push_back(object);
  }
  presentation::CZoomViews& zoom = sources_.scene->Zoom();
  for (int i = 0; i < zoom.Count() && objects.size() < kMaxEntries; ++i) {
    if (zoom.View(i)->surface) objects.push_back(zoom.View(i)->surface.get());
  }
  return objects;
}

// A surface that doesn't exist still gets its entry, with a null pointer, so the order and the
// indexes stay the same whatever is present.
std::vector<SurfaceViewerModel::Registered> SurfaceViewerModel::RegisteredSurfaces() const {
  std::vector<Registered> list;
  list.push_back({kSecondary, sources_.secondary});
  list.push_back({kSceneCache, sources_.scene ? &sources_.scene->SceneCache() : nullptr});
  list.push_back({kPreviousScene, sources_.scene ? &sources_.scene->PreviousScene() : nullptr});
  for (int n = 0; n < MessageDisplay::kWindows; ++n) {
    MessageDisplay::Window* window = sources_.messages ? sources_.messages->At(n) : nullptr;
    // The three windows register under the same names; the window number keeps their bitmaps apart.
    const std::string number = std::to_string(n);
    list.push_back({kMessageArea + number, window ? &window->text : nullptr});
    list.push_back({kMessageWindow + number, window ? &window->image : nullptr});
  }
  list.push_back({kChoiceArea, sources_.choices});
  return list;
}

std::vector<std::string> SurfaceViewerModel::ObjectLines() const {
  std::vector<std::string> lines;
  if (mode_ != Mode::kObjects) return lines;
  const size_t count = Objects().size();
  for (size_t i = 0; i < count; ++i) {
    char line[64];
    // The label counts from 1 but the index from 0: object_ 0 is shown as "[01]". Frames and
    // effect surfaces below are labelled from 0.
    std::snprintf(line, sizeof line, kObjectLine, static_cast<int>(i) + 1);
    lines.emplace_back(line);
  }
  return lines;
}

// The main part gives an empty list, since an object has just one main surface and Selected()
// ignores the surface index for it.
std::vector<std::string> SurfaceViewerModel::SurfaceLines() const {
  std::vector<std::string> lines;
  if (mode_ == Mode::kRegistered) {
    for (const Registered& r : RegisteredSurfaces()) lines.push_back(r.name);
    return lines;
  }
  const std::vector<presentation::CObjectSurface*> objects = Objects();
  if (object_ < 0 || object_ >= static_cast<int>(objects.size())) return lines;
  const presentation::CObjectSurface& object = *objects[static_cast<size_t>(object_)];
  char line[300];
  if (part_ == Part::kFrames && object.frames_loaded) {
    for (size_t i = 0; i < object.frames.size() && lines.size() < kMaxEntries; ++i) {
      std::snprintf(line, sizeof line, "[%02d] %s", static_cast<int>(i), object.frames[i].file.c_str());
      lines.emplace_back(line);
    }
  } else if (part_ == Part::kEffect) {
    for (size_t i = 0; i < object.effect_surfaces.size() && lines.size() < kMaxEntries; ++i) {
      std::snprintf(line, sizeof line, "[%02d] 加工", static_cast<int>(i));
      lines.emplace_back(line);
    }
  }
  return lines;
}

// Null when an index is out of range, when the frames aren't loaded, or when the surface found
// isn't usable. Callers need only test for null.
CDirectDrawSurface* SurfaceViewerModel::Selected() const {
  CDirectDrawSurface* surface = nullptr;
  if (mode_ == Mode::kRegistered) {
    const std::vector<Registered> list = RegisteredSurfaces();
    if (surface_ >= 0 && surface_ < static_cast<int>(list.size()))
      surface = list[static_cast<size_t>(surface_)].surface;
  } else {
    const std::vector<presentation::CObjectSurface*> objects = Objects();
    if (object_ < 0 || object_ >= static_cast<int>(objects.size())) return nullptr;
    presentation::CObjectSurface& object = *objects[static_cast<size_t>(object_)];
    // Clamped so that a negative index doesn't wrap to a huge size_t; the cases below still test
    // surface_ itself and so reject it.
    const size_t index = static_cast<size_t>(std::max(surface_, 0));
    switch (part_) {
      case Part::kMain: surface = &object.main; break;
      case Part::kFrames:
        if (object.frames_loaded && surface_ >= 0 && index < object.frames.size())
          surface = object.frames[index].surface.get();
        break;
      case Part::kEffect:
        if (surface_ >= 0 && index < object.effect_surfaces.size()) surface = object.effect_surfaces[index].get();
        break;
    }
  }
  return Usable(surface) ? surface : nullptr;
}

std::string SurfaceViewerModel::InfoText() const {
  const CDirectDrawSurface* surface = Selected();
  if (!surface) return kNoSurface;
  char text[96];
  std::snprintf(text, sizeof text, "幅:%d 高さ:%d", surface->Width(), surface->Height());
  std::string info = text;
  if (surface->Width() % 8 != 0) info += kWidthNote;
  return info;
}

std::string SurfaceViewerModel::SourceName() const {
  const CDirectDrawSurface* surface = Selected();
  if (!surface) return "";
  std::string name = surface->GetFileName();
  if (!name.empty()) return name;
  if (mode_ == Mode::kRegistered) {
    // No range check is needed here or for the object below, because Selected() has just found a
    // surface through the same indexes.
    const std::vector<Registered> list = RegisteredSurfaces();
    return list[static_cast<size_t>(surface_)].name + ".bmp";
  }
  // An effect surface is made, not loaded: it goes by its object's picture.
  return Objects()[static_cast<size_t>(object_)]->image_name;
}

std::string SurfaceViewerModel::FormatText() { return std::to_string(graphics::DisplayFormat()); }

void SurfaceViewerModel::PaintPreviews(PreviewPicture* colour, PreviewPicture* alpha) const {
  Clear(colour);
  Clear(alpha);
  const CDirectDrawSurface* surface = Selected();
  if (!surface) return;
  const int w = surface->Width();
  const int h = surface->Height();
  // The longer side fills the preview and the other keeps the proportion: 640x480 gives the full
  // width and three quarters of the height. The lower limit of 1 keeps a very thin surface from
  // vanishing.
  const int longer = std::max(w, h);
  const int dw = std::max(1, w * kPreviewSide / longer);
  const int dh = std::max(1, h * kPreviewSide / longer);
  const int bytes = surface->BytesPerPixel();
  const int format = graphics::DrawingFormat(surface->Format());
  const uint8_t* alpha_plane = surface->GetAlpha();
  for (int y = 0; y < dh; ++y) {
    // Picks the nearest source row without blending. With h = 480 and dh = 240, row 10 reads
    // source row 20; as y stays below dh, the result stays below h.
    const int sy = static_cast<int>(static_cast<int64_t>(y) * h / dh);
    const uint8_t* row = surface->PixelRow(sy);
    for (int x = 0; x < dw; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * w / dw);
      const graphics::Rgb c = graphics::UnpackColour(format, graphics::LoadPixel(row + sx * bytes, bytes));
      // Rows are kPreviewSide apart, not dw, because the picture sits in the top left corner of
      // the square.
      const size_t at = static_cast<size_t>(y) * kPreviewSide + static_cast<size_t>(x);
      colour->pixels[at] = 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
      // The alpha plane has one byte per pixel and rows of exactly w bytes. A surface without a
      // plane gives a black preview.
      const uint32_t a = alpha_plane ? alpha_plane[static_cast<size_t>(sy) * static_cast<size_t>(w) + sx] : 0;
      alpha->pixels[at] = 0xFF000000u | a << 16 | a << 8 | a;
    }
  }
}

// Builds the output name from SourceName(), or returns "" when the name would lead out of the
// folder. With data folder "data/", the name "data/cg/a.bmp" loses its prefix, passes the check
// and becomes "[DEBUG] a.bmp".
std::string SurfaceViewerModel::BitmapName(bool alpha) const {
  std::string name = SourceName();
  if (name.empty()) return "";
  // A name found in the folders is a path; it counts from the data folder when it lies in it.
  if (sources_.files) {
    // At most one prefix is removed, the data folder being tried first. This must come before the
    // check below, which would refuse an absolute path even inside these folders.
    for (const std::string& folder : {sources_.files->DataFolder(), sources_.files->SearchRoot()}) {
      if (!folder.empty() && name.compare(0, folder.size(), folder) == 0) {
        name.erase(0, folder.size());
        break;
      }
    }
  }
  if (NameLeavesFolder(name)) return "";
  // The bitmap goes straight into the data folder, whatever folders the name had.
  const std::string_view base = BaseName(name);
  // These leave no file name to write to.
  if (base.empty() || base == "." || base == "..") return "";
  return (alpha ? "[DEBUG-α] " : "[DEBUG] ") + std::string(base);
}

// Writes the selected surface at full size, not the preview. The message is set on each path, in
// Shift-JIS, for the panel to show.
bool SurfaceViewerModel::WriteBitmap(bool alpha, std::string* message) const {
  const CDirectDrawSurface* surface = Selected();
  if (!surface) {
    *message = kNoSurface;
    return false;
  }
  const std::string name = BitmapName(alpha);
  if (name.empty()) {
    *message = "データフォルダの外へは出力しません：" + SourceName();
    return false;
  }
  // Folder and name are joined without a separator, so DataFolder() has to end in one. Without
  // files the bitmap goes to the current directory.
  const std::string path = (sources_.files ? sources_.files->DataFolder() : std::string()) + name;
  int result = 0;
  if (!alpha) {
    result = surface->SaveBmp(path);
  } else {
    CDIB picture;
    // The alpha plane is written as a 24-bit grey picture, its value repeated in all three colour
    // bytes of a pixel. A result of 0 means success throughout.
    result = picture.Create(surface->Width(), surface->Height(), 1, 24);
    const uint8_t* plane = surface->GetAlpha();
    if (result == 0 && plane) {
      for (int y = 0; y < surface->Height(); ++y) {
        uint8_t* row = picture.Row(y);
        const uint8_t* a = plane + static_cast<size_t>(y) * static_cast<size_t>(surface->Width());
        for (int x = 0; x < surface->Width(); ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = a[x];
      }
    }
    if (result == 0) result = picture.WriteBmp(path);
  }
  *message = (result == 0 ? "出力しました：" : "出力できませんでした：") + name;
  return result == 0;
}

// ---- The panel ----

SurfaceViewer::SurfaceViewer(SurfaceSources sources)
    : model_(sources), title_(platform::SjisToUtf8("サーフェイスビュア")) {
  SetReceiverName(kReceiverName);
  SetName(kTaskName);
}

SurfaceViewer::~SurfaceViewer() = default;

namespace {

// A list box of Shift-JIS lines; the index of the line clicked is stored in `selected`.
void ListBox(const char* id, const std::vector<std::string>& lines, int selected, float width,
             const std::function<void(int)>& select) {
  if (ImGui::BeginListBox(id, ImVec2(width, 10 * ImGui::GetTextLineHeightWithSpacing()))) {
    for (size_t i = 0; i < lines.size(); ++i) {
      // The index serves as ID, so lines with equal text can still be told apart by ImGui.
      ImGui::PushID(static_cast<int>(i));
      const bool is_selected = static_cast<int>(i) == selected;
      if (ImGui::Selectable(platform::SjisToUtf8(lines[i]).c_str(), is_selected)) select(static_cast<int>(i));
      // Only while the list is appearing, since scrolling on every frame would fight the user's
      // own scrolling.
      if (is_selected && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
      ImGui::PopID();
    }
    ImGui::EndListBox();
  }
}

}  // namespace

void SurfaceViewer::Draw() {
  if (shown_.JustShown()) model_.OnShow();

  using Mode = SurfaceViewerModel::Mode;
  using Part = SurfaceViewerModel::Part;
  if (ImGui::RadioButton(platform::SjisToUtf8("オブジェクト").c_str(), model_.GetMode() == Mode::kObjects))
    model_.SetMode(Mode::kObjects);
  ImGui::SameLine();
  if (ImGui::RadioButton(platform::SjisToUtf8("登録サーフェイス").c_str(), model_.GetMode() == Mode::kRegistered))
    model_.SetMode(Mode::kRegistered);

  // Parts belong to objects, so the buttons are greyed out for registered surfaces; the chosen
  // part is kept for the way back.
  ImGui::BeginDisabled(model_.GetMode() != Mode::kObjects);
  const struct {
    const char* label;
    Part part;
  } parts[] = {{"メイン", Part::kMain}, {"アニメ", Part::kFrames}, {"加工", Part::kEffect}};
  for (const auto& p : parts) {
    if (p.part != Part::kMain) ImGui::SameLine();
    if (ImGui::RadioButton(platform::SjisToUtf8(p.label).c_str(), model_.GetPart() == p.part)) model_.SetPart(p.part);
  }
  ImGui::EndDisabled();

  const float list_width = 180;
  ListBox("##objects", model_.ObjectLines(), model_.SelectedObject(), list_width, [this](int i) {
    model_.SelectObject(i);
    // The old surface index belonged to another object's list. The surface list is built after
    // this click, so it already shows the new object in the same frame.
    model_.SelectSurface(0);
  });
  ImGui::SameLine();
  ListBox("##surfaces", model_.SurfaceLines(), model_.SelectedSurface(), list_width,
          [this](int i) { model_.SelectSurface(i); });

  ImGui::TextUnformatted(platform::SjisToUtf8(model_.InfoText()).c_str());
  ImGui::TextUnformatted(platform::SjisToUtf8(model_.SourceName()).c_str());
  ImGui::Text("%s %s", platform::SjisToUtf8("フォーマット").c_str(), SurfaceViewerModel::FormatText().c_str());

  // The two previews, each with its writing button below it.
  model_.PaintPreviews(&previews_[0], &previews_[1]);
  DebugWindow* window = DrawingWindow();
  platform::DebugWindow* platform_window = window ? window->Platform() : nullptr;
  // The generation is compared as well as the pointer, because the same window object can be
  // opened again and its old texture handles are then stale.
  if (platform_window && (window != texture_window_ || window->Generation() != texture_generation_)) {
    // Textures of an earlier opening went with it.
    textures_[0] = textures_[1] = nullptr;
    texture_window_ = window;
    texture_generation_ = window->Generation();
  }
  // Both buttons show the same text; the part after "##" is hidden and gives each its own ImGui
  // ID.
  const char* buttons[2] = {"▲ファイル出力##colour", "▲ファイル出力##alpha"};
  const float side = static_cast<float>(SurfaceViewerModel::kPreviewSide);
  for (int i = 0; i < 2; ++i) {
    if (i == 1) ImGui::SameLine();
    ImGui::BeginGroup();
    if (platform_window) {
      const PreviewPicture& picture = previews_[i];
      // Uploaded on every Draw, so the preview follows a surface that changes. The old handle goes
      // in and the returned one is kept for the next frame.
      textures_[i] = platform_window->UploadTexture(textures_[i], picture.pixels.data(), picture.width, picture.height);
    }
    if (platform_window && textures_[i]) {
      ImGui::Image(platform_window->ImageId(textures_[i]), ImVec2(side, side));
    } else {
      // An empty area of the same size keeps the button in place when there is no texture.
      ImGui::Dummy(ImVec2(side, side));
    }
    if (ImGui::Button(platform::SjisToUtf8(buttons[i]).c_str())) model_.WriteBitmap(i == 1, &result_);
    ImGui::EndGroup();
  }
  if (!result_.empty()) ImGui::TextUnformatted(platform::SjisToUtf8(result_).c_str());
}

}  // namespace debug
