/*
 * Runs the message windows: it fills their pages, types them on and draws frame, text, name plate
 * and wait icon. One MessageText and one renderer serve all windows, so ApplySettings loads a
 * window's settings into them before its page is appended to, rasterised or drawn. The append
 * methods fill the current window's record, FinishPage rasterises it, and Draw then composites it
 * and starts further cells on each call. CDrawMessage calls Draw from its phase handler, between
 * two optional callbacks.
 */
#include "presentation/message_window.h"

#include <algorithm>
#include <cstring>

#include "graphics/effects.h"
#include "graphics/picture_loader.h"
#include "platform/clock.h"
#include "presentation/text_renderer.h"
#include "resources/text_lines.h"

namespace {

constexpr int kTextSurfaceWidth = 1024;
constexpr int kTextSurfaceHeight = 768;

void ClearWithAlpha(CDirectDrawSurface* s) {
  if (!s->HasSurface()) return;
  s->Clear(0, 0, 0);
  std::memset(s->GetAlpha(), 0, static_cast<size_t>(s->Width()) * static_cast<size_t>(s->Height()));
}

}  // namespace

MessageDisplay::MessageDisplay(TextRenderer* renderer, MessageText* text, CPictureLoader* pictures)
    : renderer_(renderer), text_(text), pictures_(pictures) {}

// Surfaces that exist are kept, so a repeated call creates just what is lacking. A wait icon that
// fails to load does not change the result; DrawWindow then leaves it out.
int MessageDisplay::Initialise() {
  int ok = 1;
  for (Window& w : windows_)
    if (!w.text.HasSurface() && w.text.Create(kTextSurfaceWidth, kTextSurfaceHeight) != 0) ok = 0;
  if (!name_.HasSurface() && name_.Create(kNameWidth, kNameHeight) != 0) ok = 0;
  if (pictures_ != nullptr && !wait_icon_.HasSurface()) pictures_->LoadSurface(kWaitIcon, &wait_icon_);
  return ok;
}

void MessageDisplay::NewGame(const uint8_t colour[3]) {
  for (Window& w : windows_) {
    w.record = MessageRecord{};
    WindowSettings& s = w.record.settings;
    s.hidden = 1;
    std::memcpy(s.colour, colour, 3);
    std::memcpy(s.default_colour, colour, 3);
    s.font_size = s.font_size2 = s.default_size = s.default_size2 = kDefaultFontSize;
    ClearWithAlpha(&w.text);
  }
  // Window 0 keeps its image, so a frame set by LoadDefaultFrame survives a new game.
  windows_[1].image.Release();
  windows_[2].image.Release();
  choice_ = MessageRecord{};
  current_ = 0;
  click_wait_ = false;
  global_hide_ = false;
  type_counter_ = icon_counter_ = icon_frame_ = 0;
  ClearName();
  RecomputeArea(0);
}

void MessageDisplay::LoadDefaultFrame(int red, int green, int blue, int opacity_percent) {
  if (pictures_ == nullptr) return;
  CDirectDrawSurface frame;
  if (!pictures_->LoadSurface(kDefaultFrame, &frame)) return;  // the frame stays as it was
  CDirectDrawSurface& image = windows_[0].image;
  image.Release();
  if (image.Create(frame.Width(), frame.Height()) != 0) return;
  // The percentage may come from an option file with any value: the alpha stays a byte.
  int opacity = std::clamp(static_cast<int>(opacity_percent * 2.55), 0, 255);
  size_t n = static_cast<size_t>(frame.Width()) * static_cast<size_t>(frame.Height());
  const uint8_t* from = frame.GetAlpha();
  uint8_t* to = image.GetAlpha();
  // Pixels with an alpha of exactly 93 take the chosen opacity and the others keep theirs. An
  // opacity of 50 percent gives 127; 300 is clamped to 255.
  for (size_t i = 0; i < n; ++i) to[i] = from[i] == 93 ? static_cast<uint8_t>(opacity) : from[i];
  graphics::effects::RecolourBlt(&image, 0, 0, frame.Width(), frame.Height(), &frame, 0, 0, red, green, blue);
  image.ClearDirty();
  RecomputeArea(0);
}

// ---- windows ----

void MessageDisplay::SetCurrent(int n) {
  current_ = n;
  RecomputeArea(n);
}

MessageDisplay::Window* MessageDisplay::CurrentWindow() { return At(current_); }

// Cells take size and colour when they are appended, and positions depend on direction and
// margins, so this has to come before either. The face is read back after SelectFace because
// PreRender and DrawLabel set the renderer's face from text_->face.
void MessageDisplay::ApplySettings(int n) {
  Window* w = At(n);
  if (w == nullptr) return;
  const WindowSettings& s = w->record.settings;
  std::memcpy(text_->colour, s.colour, 3);
  text_->font_size = s.font_size;
  text_->vertical = s.vertical ? 1 : 0;
  renderer_->SetEscapement(s.vertical ? 270 : 0);
  renderer_->SelectFace(kFaceName, s.vertical != 0);
  text_->face = std::string(renderer_->Face());
  text_->home_x = s.home_x;
  text_->home_y = s.home_y;
  RecomputeArea(n);
}

// The side margin is taken off twice, the top margin once: an 800 x 200 image with home_x 30 and
// home_y 20 leaves 740 x 180. Without an image the area keeps its previous values and just the
// alignment changes.
void MessageDisplay::RecomputeArea(int n) {
  Window* w = At(n);
  if (w == nullptr) return;
  text_->align = w->record.settings.align;
  if (!w->image.HasSurface()) return;
  text_->area_width = w->image.Width() - 2 * w->record.settings.home_x;
  text_->area_height = w->image.Height() - w->record.settings.home_y;
}

int MessageDisplay::LoadWindowImage(std::string_view file) {
  Window* w = CurrentWindow();
  if (w == nullptr) return 0;
  // Released before the load, so a failure leaves the window without a frame, while settings.image
  // still holds the earlier name.
  w->image.Release();
  if (pictures_ == nullptr || !pictures_->LoadSurface(file, &w->image)) return 0;
  RecomputeArea(current_);
  CopySjis(file, w->record.settings.image, sizeof w->record.settings.image);
  return 1;
}

// ---- the page ----

void MessageDisplay::AppendText(std::string_view text) {
  Window* w = CurrentWindow();
  if (w == nullptr || text.empty()) return;
  ApplySettings(current_);
  text_->AddText(&w->record, text);
}

void MessageDisplay::AppendRuby(std::string_view base, std::string_view ruby) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  ApplySettings(current_);
  text_->AddRuby(&w->record, base, ruby);
}

void MessageDisplay::AppendIcon(std::string_view name) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  ApplySettings(current_);
  text_->AddIcon(&w->record, name);
}

void MessageDisplay::ClearName() {
  ClearWithAlpha(&name_);
  text_->DrawLabel(renderer_, "", kNameSize, &name_, 0, 0, text_->colour[0], text_->colour[1], text_->colour[2]);
}

void MessageDisplay::SetSpeakerName(std::string_view name) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  CopySjis(name, w->record.speaker, sizeof w->record.speaker);
  ClearWithAlpha(&name_);
  text_->DrawLabel(renderer_, name, kNameSize, &name_, 0, 0, text_->colour[0], text_->colour[1], text_->colour[2]);
}

bool MessageDisplay::HasText() {
  Window* w = CurrentWindow();
  return w != nullptr && w->record.count > 0;
}

void MessageDisplay::OnKeyWait() {
  click_wait_ = true;
  if (Window* w = CurrentWindow()) w->record.vertical = w->record.settings.vertical;
}

// Call it after the last append: the composite copies from the text surface, so cells added later
// have no glyphs there until the page is rasterised again.
void MessageDisplay::FinishPage(bool read_colour) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  ApplySettings(current_);
  text_->PreRender(&w->record, &w->text, read_colour, true, renderer_);
}

bool MessageDisplay::ShowAll() {
  Window* w = CurrentWindow();
  return w != nullptr && text_->ShowAll(&w->record);
}

bool MessageDisplay::AllShown() {
  Window* w = CurrentWindow();
  return w == nullptr || text_->AllShown(w->record);
}

void MessageDisplay::ClearWindow(int n) {
  Window* w = At(n);
  if (w == nullptr) return;
  // The callback gets the record itself, so it has to run before Clear. An empty page is not
  // passed on.
  if (w->record.count > 0 && backlog_) backlog_(w->record);
  w->record.Clear();
  ClearName();
}

// ---- drawing ----

void MessageDisplay::Draw(CDirectDrawSurface* target) {
  if (target == nullptr || !target->HasSurface()) {
    // Nothing to draw on (a display that is not up): the pages still type on, frame by frame.
    for (Window& w : windows_) Type(&w.record);
    return;
  }
  // Counts down so that window 0 is drawn last and lies on top.
  for (int n = kWindows - 1; n >= 0; --n) DrawWindow(n, target);
}

void MessageDisplay::Type(MessageRecord* r) {
  if (r->typing >= r->count) return;
  // Up to 9, one cell starts every 10 - s calls: 9 starts one per call, 7 one in three, 0 one in
  // ten. Speed 10 starts one cell per call, 11 two, and 12 shows the whole page. The early return
  // above means typed_time_ is set once, when the last cell starts.
  int s = text_speed_;
  if (s == 12) {
    text_->ShowAll(r);
  } else if (s <= 9) {
    if (++type_counter_ > 9 - s) {
      type_counter_ = 0;
      text_->StartCell(r, r->typing, 1);
      ++r->typing;
    }
  } else {
    for (int k = 0; k < s - 9 && r->typing < r->count; ++k) {
      text_->StartCell(r, r->typing, 1);
      ++r->typing;
    }
  }
  if (r->typing >= r->count) typed_time_ = platform::GetTickCount();
}

void MessageDisplay::DrawWindow(int n, CDirectDrawSurface* target) {
  Window& w = windows_[n];
  MessageRecord& r = w.record;
  WindowSettings& s = r.settings;
  ApplySettings(n);
  int X = r.window_x, Y = r.window_y;
  bool visible = !s.hidden && !global_hide_;

  // Frame.
  bool fading = s.fade > 0;
  int frame_opacity = 255;
  if (fading) {
    // fading was read before this step, so the call that brings fade to 0 still takes the blended
    // path. A start value up to 255 is used up at once, giving opacity 255 when visible and 0 when
    // not.
    s.fade = std::max(0, s.fade - 255);
    frame_opacity = visible ? 255 - s.fade : s.fade;
  }
  bool has_frame = w.image.HasSurface();
  if (has_frame) {
    if (fading)
      target->BitBltAlpha(X, Y, w.image.Width(), w.image.Height(), &w.image, 0, 0, frame_opacity);
    else if (visible)
      target->Blt(X, Y, w.image.Width(), w.image.Height(), &w.image, 0, 0, 2);
  }

  // Text.
  if (r.count > 0) text_->FadeInComposite(&r, target, X, Y, &w.text, global_hide_ ? s.fade : 255);
  // Typing follows the composite, so a cell started here first appears on the next call. It goes
  // on while the window is hidden.
  Type(&r);

  if (n != 0) return;
  // Name plate.
  if (has_frame && name_.HasSurface()) {
    if (fading)
      target->BitBltAlpha(X + kNamePlateX, Y + kNamePlateY, kNameWidth, kNameHeight, &name_, 0, 0, frame_opacity);
    else if (visible)
      target->Blt(X + kNamePlateX, Y + kNamePlateY, kNameWidth, kNameHeight, &name_, 0, 0, 2);
  }
  // Click-wait icon.
  if (click_wait_ && !global_hide_ && !skip_ && text_->AllShown(r) && wait_icon_.HasSurface()) {
    // The counter moves only while the icon is shown, and each fourth call selects the next
    // picture in the horizontal strip.
    if (++icon_counter_ % 4 == 0) icon_frame_ = (icon_frame_ + 1) % kIconFrames;
    int sx = kIconWidth * icon_frame_;
    if (fading)
      target->BitBltAlpha(X + kIconX, Y + kIconY, kIconWidth, kIconHeight, &wait_icon_, sx, 0, s.fade);
    else
      target->Blt(X + kIconX, Y + kIconY, kIconWidth, kIconHeight, &wait_icon_, sx, 0, 2);
  }
}

// ---- the task ----

CDrawMessage::CDrawMessage(MessageDisplay* display) : display_(display) {
  SetName("CDrawMessage");
  SetHandler(1, &CDrawMessage::DrawPhase);
}

// The target is asked for on each call, so it may change or be absent. Draw runs even without one,
// because typing has to go on; the callbacks run only with a usable surface, one beneath the
// windows and one over them.
void CDrawMessage::DrawPhase() {
  CDirectDrawSurface* target = target_ ? target_() : nullptr;
  if (target != nullptr && target->HasSurface() && below_) below_(target);
  display_->Draw(target);
  if (target != nullptr && target->HasSurface() && above_) above_(target);
}
