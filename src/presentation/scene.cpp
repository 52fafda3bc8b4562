/*
 * Keeps the scene as a table of image slots and composes them, lowest priority first, onto a
 * screen-sized surface. Loading fills a slot's main picture or frame list, ApplyEffects derives a
 * coloured copy from it, and DrawObject picks which of them to draw. ComposeFrame is the per-frame
 * entry: it advances moves, rates, shakes and fades and composes live while animating_ is set, and
 * otherwise copies the cached scene. A plain setter therefore does not show on an idle scene until
 * the cache is composed again, as MoveNow, RateNow and BeginUpdate do. Slot records for saves hold
 * names and settings, and reading one loads the pictures again.
 */
#include "presentation/scene.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "graphics/effects.h"
#include "graphics/picture_loader.h"
#include "presentation/record_bytes.h"
#include "resources/game_files.h"
#include "resources/text_lines.h"

namespace presentation {

namespace {

using namespace bytes;

// An empty or non-numeric field gives 0 and "12abc" gives 12. Values beyond 32 bits are held at
// the nearest limit instead of wrapping.
int32_t FieldNumber(const std::string& field) {
  long long v = std::strtoll(field.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Copies pixels and alpha plane of `from` into `to`, recreating `to` when its size or format differs.
void CopySurface(CDirectDrawSurface* to, CDirectDrawSurface* from) {
  // A surface of the same size and format is reused, which spares a new allocation when only an
  // effect setting changes.
  if (to->HasSurface() &&
      (to->Width() != from->Width() || to->Height() != from->Height() || to->Format() != from->Format()))
    to->Release();
  if (!to->HasSurface() && to->Create(from->Width(), from->Height()) != 0) return;
  to->Blt(0, 0, from->Width(), from->Height(), from, 0, 0, 0);
  // The alpha plane is copied separately as one byte per pixel without row padding, width x height
  // bytes in all.
  if (from->GetAlpha() && to->GetAlpha())
    std::memcpy(to->GetAlpha(), from->GetAlpha(), static_cast<size_t>(from->Width()) * from->Height());
  to->SetHasAlpha(from->HasAlpha());
}

// The order matters because each step works on the result of the one before. The tint comes last,
// so the mono step does not act on it.
void ApplyColourEffects(CDirectDrawSurface* surface, const ObjectEffect& e) {
  if (e.negative) graphics::effects::Negative(surface);
  if (e.mono) graphics::effects::Mono(surface);
  if (e.HasTint()) graphics::effects::Tint(surface, e.tint_a, e.tint_r, e.tint_g, e.tint_b);
}

}  // namespace

// Only an exact match counts. The result other than kPlaceNone serves as an index into the table
// of centres in PositionByKeyword.
PlaceKeyword PlaceKeywordOf(std::string_view word) {
  if (word == "左") return kPlaceLeft;
  if (word == "中") return kPlaceCentre;
  if (word == "右") return kPlaceRight;
  return kPlaceNone;
}

CScene::CScene(SceneServices services) : services_(std::move(services)) {}
CScene::~CScene() = default;

// Without a supplied generator, a linear congruential one steps in. It returns bits 16 to 30 of
// its state, so values lie in 0..32767 and are not negative, as the shake records require.
int CScene::Random() {
  if (services_.random) return services_.random();
  random_state_ = random_state_ * 1103515245u + 12345u;
  return static_cast<int>((random_state_ >> 16) & 0x7FFF);
}

// ---- The table ----

void CScene::Create(int count) {
  Release();
  if (count < 0 || count > kMaxSlots) {
    EngineLog().Printf("CScene::Create : オブジェクト数 %d は 0..%d に収めます", count, kMaxSlots);
    count = std::clamp(count, 0, kMaxSlots);
  }
  slots_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ImageSlot& s = slots_[static_cast<size_t>(i)];
    s.surface = std::make_unique<CObjectSurface>();
    // Priority equals slot number at first, so a higher slot is drawn over a lower one until
    // SetPriority changes that.
    s.priority = i;
    // The viewer list holds plain pointers to surfaces the slots own, so both must be cleared
    // together, as Release does.
    viewer_list_.push_back(s.surface.get());
  }
  RebuildOrder();
  Changed();
}

void CScene::Release() {
  slots_.clear();
  order_.clear();
  viewer_list_.clear();
  Changed();
}

// Every call counts as a change to the scene, even if the caller then writes the same values. The
// pointer goes into slots_ and is invalid after Create or Release.
ImageSlot* CScene::MutableSlot(int slot) {
  if (!Valid(slot)) return nullptr;
  Changed();
  return &slots_[static_cast<size_t>(slot)];
}

// Inverts the priorities into a list of slots in drawing order: priorities 2, 0, 1 for slots 0, 1,
// 2 give the order 1, 2, 0. ComposeObjects walks that list.
void CScene::RebuildOrder() {
  const int n = Count();
  order_.assign(static_cast<size_t>(n), -1);
  bool permutation = true;
  for (int i = 0; i < n && permutation; ++i) {
    const int p = slots_[static_cast<size_t>(i)].priority;
    // A priority out of range or already taken would leave a gap in the order, so the whole set is
    // rejected and replaced by slot numbers below.
    if (p < 0 || p >= n || order_[static_cast<size_t>(p)] >= 0) {
      permutation = false;
    } else {
      order_[static_cast<size_t>(p)] = i;
    }
  }
  if (!permutation) {
    EngineLog().Write("CScene::RebuildOrder : 描画順が壊れているので番号順に戻します");
    for (int i = 0; i < n; ++i) slots_[static_cast<size_t>(i)].priority = i, order_[static_cast<size_t>(i)] = i;
  }
  Changed();
}

// Empties a slot before a new load. Its priority and its reverse, negative and mono flags survive,
// so they carry over to the next picture; tint and parts do not.
bool CScene::ResetSlot(int slot) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  CObjectSurface& o = *s->surface;
  o.ReleaseAll();
  s->state = 0;
  s->visible = 0;
  s->draw_mode = 0;
  s->x = s->y = 0;
  s->effect.tint_a = s->effect.tint_r = s->effect.tint_g = s->effect.tint_b = 0;
  s->effect.parts_file.clear();
  s->effect.parts_x = s->effect.parts_y = 0;
  ApplyEffects(slot);
  RemoveEye(slot);
  return true;
}

void CScene::ResetAll() {
  for (int i = 0; i < Count(); ++i) {
    ResetSlot(i);
    slots_[static_cast<size_t>(i)].priority = i;
  }
  // The order is rebuilt once after the loop, since the priorities are a mix of old and new values
  // while it runs.
  RebuildOrder();
}

void CScene::ResetCharacters() {
  // Starts at 1, so slot 0 keeps its picture. Priorities are untouched and the order needs no
  // rebuild.
  for (int i = 1; i < Count(); ++i) ResetSlot(i);
}

bool CScene::LoadObjectImage(int slot, std::string_view file) {
  if (!ResetSlot(slot)) return false;
  ImageSlot& s = slots_[static_cast<size_t>(slot)];
  if (services_.pictures && !file.empty()) services_.pictures->LoadSurface(file, &s.surface->main);
  // The name is stored even when the picture could not be loaded, so a save record still carries
  // it.
  SetStoredName(&s.surface->image_name, file);
  // The plain picture is drawn until ApplyEffects runs; Load, LoadAlias and ReadSlotRecord call it
  // after this.
  s.effect_active = 0;
  return true;
}

// The output is emptied first, so a failed read leaves no old bytes. The bytes are copied out and
// do not depend on the file buffer, which ends with this function.
bool CScene::ReadDataFile(std::string_view name, std::vector<uint8_t>* out) {
  out->clear();
  if (!services_.files || name.empty()) return false;
  CFileBuffer file;
  if (services_.files->LoadFile(name, kSlotData, &file) == 0) return false;
  out->assign(file.data, file.data + file.size);
  return true;
}

bool CScene::LoadFrameList(int slot, std::string_view csv) {
  if (!ResetSlot(slot)) return false;
  ImageSlot& s = slots_[static_cast<size_t>(slot)];
  CObjectSurface& o = *s.surface;
  std::vector<uint8_t> data;
  // An unreadable list still returns true: false is kept for an invalid slot, and the slot has
  // already been emptied.
  if (!ReadDataFile(csv, &data)) return true;
  const char* text = reinterpret_cast<const char*>(data.data());
  const size_t size = data.size();
  size_t pos = SkipLines(text, size, 1);
  int line_number = 1;
  while (pos < size) {
    std::string line;
    const size_t step = ReadLine(text + pos, size - pos, &line);
    // A step of 0 would repeat the same position for ever, so the rest of the data is skipped
    // instead.
    pos += step == 0 ? size - pos : step;
    ++line_number;
    if (line.empty()) continue;
    std::string hold, file;
    // Fields are counted from 0. Field 1 is the hold count and field 2 the file; field 0 is not
    // used.
    GetField(line, &hold, ',', 1);
    GetField(line, &file, ',', 2);
    if (hold.empty() || file.empty()) {
      std::string name(csv);
      EngineLog().Printf("CScene::LoadFrameList : %s の %d 行目が壊れています（保持数とファイル名が必要）",
                         name.c_str(), line_number);
      continue;
    }
    FrameListEntry e;
    e.hold = FieldNumber(hold);
    SetStoredName(&e.file, file);
    e.preloaded = services_.preloaded ? services_.preloaded->Find(e.file) : -1;
    // A name ending in bmp or png gets a surface of its own. Other names refer to an entry of the
    // preloaded list, looked up by index when drawn.
    if (HasExtension(e.file, "bmp") || HasExtension(e.file, "png")) {
      e.by_name = 0;
      e.surface = std::make_unique<CDirectDrawSurface>();
      if (services_.pictures) services_.pictures->LoadSurface(e.file, e.surface.get());
    } else {
      e.by_name = 1;
      if (e.preloaded < 0) {
        std::string name(csv);
        EngineLog().Printf("CScene::LoadFrameList : %s の %s は先読みアニメリストにありません", name.c_str(),
                           e.file.c_str());
      }
    }
    o.frames.push_back(std::move(e));
  }
  if (o.frames.empty()) return true;
  o.frames_loaded = 1;
  // The list's own name is stored in place of a picture name, so ReadSlotRecord recognises the csv
  // ending and loads the list again.
  SetStoredName(&o.image_name, csv);
  s.draw_mode = 1;
  o.rate = 100;
  animating_ = true;
  return true;
}

void CScene::MarkSeen(std::string_view image) {
  if (!services_.event_cg_index) return;
  const int d = services_.event_cg_index(image);
  if (d < 0 || d >= 1000) return;
  // One bit per event picture: index 19 sets bit 3 of byte 2. The range check above keeps the
  // index within 0..999.
  seen_[d / 8] |= static_cast<uint8_t>(1u << (d % 8));
}

bool CScene::Load(int slot, std::string_view file) {
  if (!Valid(slot)) return false;
  if (HasExtension(file, "csv")) {
    LoadFrameList(slot, file);
  } else {
    LoadObjectImage(slot, file);
  }
  // The negative and mono flags outlive the reset inside the loaders, so the new picture needs its
  // effect copy built here.
  ApplyEffects(slot);
  slots_[static_cast<size_t>(slot)].visible = 1;
  MarkSeen(file);
  return true;
}

bool CScene::LoadAlias(int slot, std::string_view alias) {
  if (!Valid(slot)) return false;
  const Alias* row = FindAlias(alias);
  if (!row) {
    std::string name(alias);
    EngineLog().Printf("CScene::LoadAlias : 省略名 %s は %s にありません", name.c_str(), kAliasListName);
    return false;
  }
  // Works on a copy, so the values hold whatever the calls below do to the alias table.
  const Alias copy = *row;
  LoadObjectImage(slot, copy.image);
  ApplyEffects(slot);
  slots_[static_cast<size_t>(slot)].visible = 1;
  MarkSeen(copy.image);
  // Parts go last because LoadObjectImage resets the slot and would clear them. SetParts then
  // builds the effect picture again with them included.
  if (!copy.parts.empty()) SetParts(slot, copy.parts, copy.parts_x, copy.parts_y);
  return true;
}

// Rebuilds the effect picture from the untouched main picture, so repeated calls do not stack: a
// tint replaces the former tint instead of adding to it. The setters for tint, parts and flags end
// here.
bool CScene::ApplyEffects(int slot) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  CObjectSurface& o = *s->surface;
  if (s->effect.Empty()) {
    s->effect_active = 0;
    return true;
  }
  o.effects.assign(1, s->effect);
  if (o.effect_surfaces.size() != 1) {
    o.effect_surfaces.clear();
    o.effect_surfaces.push_back(std::make_unique<CDirectDrawSurface>());
  }
  CDirectDrawSurface* fx = o.effect_surfaces[0].get();
  if (o.main.HasSurface()) {
    CopySurface(fx, &o.main);
  } else {
    // Without a main picture the old effect surface is dropped, or it would go on showing the
    // previous image.
    fx->Release();
  }
  if (fx->HasSurface()) {
    // The parts are laid on before the colour effects, so they take the same negative, mono and
    // tint as the picture beneath.
    if (!s->effect.parts_file.empty() && services_.pictures) {
      CDirectDrawSurface parts;
      if (services_.pictures->LoadSurface(s->effect.parts_file, &parts))
        fx->Blt(s->effect.parts_x, s->effect.parts_y, parts.Width(), parts.Height(), &parts, 0, 0, 2);
    }
    ApplyColourEffects(fx, s->effect);
  }
  s->effect_active = 1;
  return true;
}

bool CScene::SetPriority(int slot, int priority) {
  if (!Valid(slot)) return false;
  ImageSlot& s = slots_[static_cast<size_t>(slot)];
  if (priority == s.priority) return true;
  if (priority < 0 || priority >= Count()) {
    EngineLog().Printf("CScene::SetPriority : 描画順 %d は 0..%d の外です", priority, Count() - 1);
    return false;
  }
  // The slot that holds the wanted priority takes this slot's old one, so the priorities stay a
  // permutation. With 0, 1, 2, moving slot 0 to priority 2 gives 2, 1, 0.
  for (ImageSlot& other : slots_) {
    if (other.priority == priority) {
      other.priority = s.priority;
      break;
    }
  }
  s.priority = priority;
  RebuildOrder();
  return true;
}

bool CScene::PositionByKeyword(int slot, PlaceKeyword keyword) {
  ImageSlot* s = MutableSlot(slot);
  if (!s || keyword == kPlaceNone) return false;
  const int w = s->surface->main.Width(), h = s->surface->main.Height();
  static constexpr int kCentres[] = {256, 512, 768};
  // The picture's lower edge rests on the bottom of the screen and its middle on the chosen
  // centre: a picture 400 wide at centre 768 gets x = 568.
  s->y = kHeight - h;
  s->x = kCentres[keyword] - w / 2;
  return true;
}

bool CScene::SetPosition(int slot, int x, int y) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->x = x;
  s->y = y;
  return true;
}

bool CScene::SetVisible(int slot, bool on) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->visible = on ? 1 : 0;
  return true;
}

bool CScene::SetTint(int slot, int red, int green, int blue, int amount) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  // A negative component leaves the stored one as it is, so (-1, -1, -1, 128) changes only the
  // amount. Values are cut to 8 bits, so callers should stay within 0..255.
  if (red >= 0) s->effect.tint_r = static_cast<uint8_t>(red);
  if (green >= 0) s->effect.tint_g = static_cast<uint8_t>(green);
  if (blue >= 0) s->effect.tint_b = static_cast<uint8_t>(blue);
  if (amount >= 0) s->effect.tint_a = static_cast<uint8_t>(amount);
  return ApplyEffects(slot);
}

bool CScene::ClearTint(int slot) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->effect.tint_a = s->effect.tint_r = s->effect.tint_g = s->effect.tint_b = 0;
  return ApplyEffects(slot);
}

bool CScene::SetReverse(int slot, bool on) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->effect.reverse = on ? 1 : 0;
  return ApplyEffects(slot);
}

bool CScene::SetNegative(int slot, bool on) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->effect.negative = on ? 1 : 0;
  return ApplyEffects(slot);
}

bool CScene::SetMono(int slot, bool on) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->effect.mono = on ? 1 : 0;
  return ApplyEffects(slot);
}

bool CScene::SetRate(int slot, int percent) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  // The rate applies when the object is drawn, so the effect picture need not be rebuilt.
  s->surface->rate = percent;
  return true;
}

bool CScene::SetParts(int slot, std::string_view file, int x, int y) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  SetStoredName(&s->effect.parts_file, file);
  s->effect.parts_x = x;
  s->effect.parts_y = y;
  return ApplyEffects(slot);
}

bool CScene::ClearParts(int slot) { return SetParts(slot, "", 0, 0); }

bool CScene::RemoveEye(int slot) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->surface->eye.Clear();
  s->surface->eye_block = EyeBlock{};
  return true;
}

bool CScene::LoadEye(int slot, std::string_view file, int x, int y) {
  // The old eye goes first, so a failure further down leaves the slot without an eye animation
  // instead of with the former one.
  if (!RemoveEye(slot)) return false;
  CObjectSurface& o = *slots_[static_cast<size_t>(slot)].surface;
  CellAnimation& eye = o.eye;
  eye.loops = 0;
  std::vector<uint8_t> data;
  const std::string name(file);
  if (!ReadDataFile(file, &data)) return false;
  if (!eye.Parse(data.data(), data.size())) {
    EngineLog().Printf("CScene::LoadEye : %s は目パチファイルではありません（%zu バイト、%zu バイトが必要）",
                       name.c_str(), data.size(), CellAnimation::kFileSize);
    return false;
  }
  // A file without usable cells is only logged; loading goes on and the animation is still
  // activated.
  if (std::none_of(eye.frames.begin(), eye.frames.end(), [](const CellAnimation::Frame& f) { return f.width > 0; }))
    EngineLog().Printf("CScene::LoadEye : %s にはコマがありません（何も描かれません）", name.c_str());
  if (!services_.pictures || !services_.pictures->LoadSurface(eye.sheet_name, &eye.sheet)) return false;
  eye.active = 1;
  eye.tick = 0;
  eye.index = 0;
  // The block keeps the file name and offset for the save record, from which ReadSlotRecord loads
  // the eye again.
  o.eye_block.active = 1;
  SetStoredName(&o.eye_block.file, file);
  o.eye_block.offset_x = x;
  o.eye_block.offset_y = y;
  if (!o.effects.empty()) {
    ObjectEffect colours = o.effects[0];
    colours.parts_file.clear();
    // The eye sheet is drawn separately from the object, so it needs the object's colours applied
    // to its own pixels to match.
    ApplyColourEffects(&eye.sheet, colours);
  }
  return true;
}

// ---- Timed changes ----

bool CScene::StartMove(int slot, int frames, int x, int y, int easing_x, int easing_y) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->move.Start(s->x, s->y, x, y, frames, easing_x, easing_y);
  // Without this flag ComposeFrame would copy the cached scene and the move would not advance.
  animating_ = true;
  return true;
}

bool CScene::StartFade(int slot, int frames, bool in) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->fade.Start(in ? 0 : 255, in ? 255 : 0, frames);
  // Visibility takes its final value at once. While the fade is active DrawObject goes by the
  // fade's alpha instead, so an object fading out is still drawn although visible is already 0.
  s->visible = in ? 1 : 0;
  animating_ = true;
  return true;
}

bool CScene::StartShake(int slot, int frames, int amplitude_x, int amplitude_y) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->shake.StartJitter(frames, amplitude_x, amplitude_y);
  animating_ = true;
  return true;
}

bool CScene::StartSineShake(int slot, int frames, int amplitude_x, int amplitude_y, double frequency_x,
                            double frequency_y) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  s->shake.StartSine(frames, amplitude_x, amplitude_y, frequency_x, frequency_y);
  animating_ = true;
  return true;
}

bool CScene::StartRate(int slot, int frames, int rate, int easing) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  // Borrows a move record: x carries the rate in percent, y is unused and stays 0.
  s->rate.Start(s->surface->rate, 0, rate, 0, frames, easing, kLinear);
  animating_ = true;
  return true;
}

bool CScene::SetRotation(int slot, const RotationSettings& settings) {
  ImageSlot* s = MutableSlot(slot);
  if (!s) return false;
  RotationState& r = s->rotation;
  // A mode outside the known range turns the rotation off.
  r.mode = settings.mode >= kRotateOff && settings.mode <= kRotatePendulum ? settings.mode : kRotateOff;
  r.speed = settings.speed;
  r.amplitude = settings.amplitude;
  r.centre_x = settings.centre_x;
  r.centre_y = settings.centre_y;
  if (!settings.keep_angle) {
    // A pendulum starts from 0, while the other modes take the amplitude as their starting angle.
    // With keep_angle set, the rotation carries on from where it stands.
    r.phase = r.angle = r.mode == kRotatePendulum ? 0.0 : static_cast<double>(settings.amplitude);
    r.angle = WrapDegrees(r.angle);
  }
  // Draw mode 2 sends the slot to the rotating branch of DrawObject; turning the rotation off
  // returns it to plain drawing.
  s->draw_mode = r.mode != kRotateOff ? 2 : 0;
  animating_ = true;
  return true;
}

bool CScene::MoveNow(int slot, int x, int y) {
  if (!SetPosition(slot, x, y)) return false;
  // An idle scene is shown from the cache, so composing into it is what makes the new position
  // visible on the next frame.
  ComposeObjects(&SceneCache());
  return true;
}

bool CScene::RateNow(int slot, int rate) {
  if (!SetRate(slot, rate)) return false;
  ComposeObjects(&SceneCache());
  return true;
}

bool CScene::FadeNow(int slot, bool in) { return SetVisible(slot, in); }

// Jumps each running change to its end value and returns whether there was one. A shake has no end
// position to keep, so its offsets return to 0.
bool CScene::FinishAll() {
  bool any = false;
  for (ImageSlot& s : slots_) {
    if (s.move.active) s.x = s.move.end_x, s.y = s.move.end_y, s.move.active = 0, any = true;
    if (s.rate.active) s.surface->rate = s.rate.end_x, s.rate.active = 0, any = true;
    if (s.shake.active) s.shake_x = s.shake_y = 0, s.shake.active = 0, any = true;
    if (s.fade.active) s.alpha = s.fade.end, s.fade.active = 0, any = true;
  }
  if (any) {
    Changed();
    // Rotations, frame lists and the letterbox are not finished here: they go on being composed live.
    animating_ = letterbox_on_ || letterbox_level_ > 0 ||
                 std::any_of(slots_.begin(), slots_.end(), [](const ImageSlot& s) { return s.draw_mode != 0; });
    // The cache must show the end values, since BeginUpdate copies it as the previous picture.
    ComposeObjects(&SceneCache());
  }
  return any;
}

// ---- Letterbox ----

void CScene::SetLetterbox(bool on, bool at_once) {
  letterbox_on_ = on;
  // Otherwise the level moves by 10 each time the objects are composed, so opening from 0 to 255
  // takes 26 steps.
  if (at_once) letterbox_level_ = on ? 255 : 0;
  animating_ = true;
  Changed();
}

void CScene::LetterboxStep(CDirectDrawSurface* target) {
  letterbox_level_ = letterbox_on_ ? std::min(letterbox_level_ + 10, 255) : std::max(letterbox_level_ - 10, 0);
  if (letterbox_level_ <= 0) return;
  // The bars grow in proportion to the level: 60 rows above and 152 below at 255, 30 and 77 at
  // level 130.
  const int top = letterbox_level_ * 60 / 255;
  const int bottom = letterbox_level_ * 152 / 255;
  target->Fill(0, 0, kWidth, top, 0, 0, 0);
  target->Fill(0, kHeight - bottom, kWidth, bottom, 0, 0, 0);
}

// ---- Composition ----

bool CScene::EnsureScreen(CDirectDrawSurface* surface) {
  // A surface made under another display format is replaced, because the cached scene must match
  // the format now in use.
  if (surface->HasSurface() && surface->Format() == graphics::DisplayFormat()) return true;
  surface->Release();
  return surface->Create(kWidth, kHeight) == 0;
}

CDirectDrawSurface& CScene::SceneCache() {
  EnsureScreen(&cache_);
  return cache_;
}

CDirectDrawSurface& CScene::PreviousScene() {
  EnsureScreen(&previous_);
  return previous_;
}

void CScene::DrawSurface(CDirectDrawSurface* target, CDirectDrawSurface* source, int x, int y, int rate, int alpha) {
  if (!target || !target->HasSurface() || !source || !source->HasSurface() || rate <= 0) return;
  // The zoom routines take 1024 as full size, so a rate of 50 becomes 512. The 64-bit product and
  // the cap keep huge rates from overflowing.
  const int scale = static_cast<int>(std::min<int64_t>(int64_t{rate} * 1024 / 100, INT_MAX));
  const int w = source->Width(), h = source->Height();
  if (alpha == 255) {
    if (rate == 100) {
      // An opaque object at full size needs no scaling and takes a direct copy, with mode 2 when
      // the source carries alpha and mode 0 otherwise.
      target->Blt(x, y, w, h, source, 0, 0, source->HasAlpha() ? 2 : 0);
    } else if (source->HasAlpha()) {
      graphics::effects::ZoomBlt(target, x, y, source, scale);
    } else {
      // A picture without alpha can be stretched directly: width 640 at rate 150 becomes 960.
      const int64_t dw = int64_t{w} * rate / 100, dh = int64_t{h} * rate / 100;
      target->StretchBlt(x, y, static_cast<int>(std::min<int64_t>(dw, INT_MAX)),
                         static_cast<int>(std::min<int64_t>(dh, INT_MAX)), source, 0, 0, w, h);
    }
    return;
  }
  if (alpha <= 0) return;
  graphics::effects::ZoomAlphaBlt(target, x, y, source, 0, 0, w, h, rate == 100 ? 1024 : scale, alpha);
}

CDirectDrawSurface* CScene::StepFrameList(CObjectSurface* object) {
  if (!object->frames_loaded || object->frames.empty()) return nullptr;
  const int count = static_cast<int>(object->frames.size());
  // The position is kept in the scene and not in the object, so it may lie beyond the end of this
  // list; it then starts over.
  if (frame_index_ < 0 || frame_index_ >= count) frame_index_ = 0, frame_tick_ = 0;
  const FrameListEntry& e = object->frames[static_cast<size_t>(frame_index_)];
  if (++frame_tick_ >= e.hold) {
    frame_tick_ = 0;
    if (++frame_index_ >= count) frame_index_ = 0;
  }
  if (e.by_name) return services_.preloaded ? services_.preloaded->Surface(e.preloaded) : nullptr;
  return object->frames[static_cast<size_t>(frame_index_)].surface.get();
}

// Returns whether the slot counts as drawn, which ComposeObjects uses to decide on the black fill.
// A visible slot without a picture counts too.
bool CScene::DrawObject(int slot, CDirectDrawSurface* target) {
  if (!Valid(slot)) return false;
  ImageSlot& s = slots_[static_cast<size_t>(slot)];
  CObjectSurface& o = *s.surface;
  const int x = s.x + s.shake_x, y = s.y + s.shake_y;
  int a;
  if (s.fade.active) {
    a = s.alpha;
  } else if (!s.visible) {
    return false;
  } else {
    a = 255;
  }
  if (s.draw_mode == 1) {
    DrawSurface(target, StepFrameList(&o), x, y, o.rate, a);
  } else if (s.draw_mode == 2) {
    // The rotation advances with each drawing rather than in ComposeFrame, so an extra composition
    // also turns it one step further.
    s.rotation.Advance();
    if (o.main.HasSurface()) {
      // Converts degrees to 1024 steps per turn: 90 degrees become 256. The mask brings negative
      // and full-turn values into 0..1023.
      const int angle = static_cast<int>(s.rotation.angle * 1024 / 360) & 1023;
      graphics::effects::RotateAlphaBlt(target, x, y, &o.main, 0, 0, o.main.Width(), o.main.Height(), angle, 1024,
                                        s.rotation.centre_x, s.rotation.centre_y);
    }
  } else {
    CDirectDrawSurface* source = s.effect_active ? o.EffectSurface() : &o.main;
    DrawSurface(target, source, x, y, o.rate, a);
  }
  return true;
}

void CScene::ComposeObjects(CDirectDrawSurface* target) {
  if (!target || !target->HasSurface()) return;
  int drawn = 0;
  for (size_t p = 0; p < order_.size(); ++p) {
    if (DrawObject(order_[p], target)) ++drawn;
    // The bars are painted right after the lowest object, so they cover it while the objects above
    // are drawn over them.
    if (p == 0) LetterboxStep(target);
  }
  const bool movie = services_.movie_playing && services_.movie_playing();
  // The target is not cleared beforehand, so with nothing drawn the last frame would remain. While
  // a movie plays the fill is left out, as it would cover the movie picture beneath.
  if (drawn == 0 && !movie) target->Fill(0, 0, target->Width(), target->Height(), 0, 0, 0);
}

void CScene::ComposeFrame(CDirectDrawSurface* target, int movie_mode, int highlight) {
  if (!target || !target->HasSurface()) return;
  // An image movie lies under the objects, which are then composed live over it every frame.
  const bool movie = services_.movie_playing && services_.lay_movie && services_.movie_playing();
  if (movie) {
    // In movie mode 1 the cached scene is put down first, and the movie is laid over it.
    if (movie_mode == 1) target->Blt(0, 0, kWidth, kHeight, &SceneCache(), 0, 0, 0);
    // When the movie cannot be laid, the frame ends here: no change advances and no object is
    // drawn.
    if (!services_.lay_movie(target, movie_mode, highlight)) return;
  }
  if (movie) {
    for (ImageSlot& s : slots_) {
      s.move.Advance(&s.x, &s.y);
      s.rate.Advance(&s.surface->rate, nullptr);
      s.shake.Advance(&s.shake_x, &s.shake_y, [this] { return Random(); });
      s.fade.Advance(&s.alpha);
    }
    Changed();
    ComposeObjects(target);
  } else if (!animating_) {
    // Nothing is changing, so one copy of the finished scene replaces drawing the slots again.
    CDirectDrawSurface& cache = SceneCache();
    target->Blt(0, 0, kWidth, kHeight, &cache, 0, 0, 0);
  } else {
    int live = 0;
    for (ImageSlot& s : slots_) {
      if (s.move.Advance(&s.x, &s.y)) ++live;
      if (s.rate.Advance(&s.surface->rate, nullptr)) ++live;
      if (s.shake.Advance(&s.shake_x, &s.shake_y, [this] { return Random(); })) ++live;
      if (s.fade.Advance(&s.alpha)) ++live;
      // Frame lists and rotations have no end of their own, so they keep the scene live for as
      // long as the draw mode is set.
      if (s.draw_mode == 1 || s.draw_mode == 2) ++live;
    }
    const bool steady_bars = letterbox_on_ && letterbox_level_ >= 255;
    // Called before the letterbox is counted, so bars that stand still do not make the picture in
    // live_ out of date.
    if (live > 0) Changed();
    if (letterbox_level_ > 0 || letterbox_on_) ++live;
    if (live == 0) {
      // The last change ended on an earlier frame. The end state goes into the cache, which the
      // following frames copy, and onto the target for this one.
      animating_ = false;
      ComposeObjects(&SceneCache());
      ComposeObjects(target);
    } else if (live == 1 && steady_bars && EnsureScreen(&live_)) {
      // Only the letterbox keeps the scene live and the bars stand still: the picture changes only when an
      // object does.
      if (live_revision_ != revision_) {
        // Composes again only when the revision differs from the one drawn last; otherwise the
        // stored picture, bars included, is reused.
        ComposeObjects(&live_);
        live_revision_ = revision_;
      }
      target->Blt(0, 0, kWidth, kHeight, &live_, 0, 0, 0);
    } else {
      ComposeObjects(target);
    }
  }
  // Comes after every branch, so the highlight lies over the objects.
  if (services_.draw_highlight) services_.draw_highlight(target);
}

void CScene::EyePass(CDirectDrawSurface* target) {
  if (!target || !target->HasSurface()) return;
  for (ImageSlot& s : slots_) {
    CellAnimation& eye = s.surface->eye;
    if (!eye.active || !eye.sheet.HasSurface()) continue;
    const EyeBlock& b = s.surface->eye_block;
    // The eye follows its object, shake included, with the stored offset added. Drawing before
    // Step lets the first cell be seen.
    eye.Draw(target, s.x + s.shake_x + b.offset_x, s.y + s.shake_y + b.offset_y);
    eye.Step();
    // A chance of 1 in 100 per frame returns the animation to its first cell, so the eyes move at
    // irregular intervals.
    if (Random() % 100 == 0) eye.tick = 0, eye.index = 0;
  }
}

void CScene::DrawOverlays(CDirectDrawSurface* target) {
  // The eyes are drawn before the zoom views, so a zoom view can cover them.
  EyePass(target);
  zoom_.Pass(target, &SceneCache());
}

void CScene::BeginUpdate() {
  // Timed changes are ended first, so the cache holds their end state before it is copied as the
  // previous scene.
  FinishAll();
  CDirectDrawSurface& cache = SceneCache();
  // The copy has to come before the cache is composed anew; the other way round, both surfaces
  // would hold the new picture.
  PreviousScene().Blt(0, 0, kWidth, kHeight, &cache, 0, 0, 0);
  ComposeObjects(&cache);
}

// ---- Alias table ----

int CScene::LoadAliasTable() {
  aliases_.clear();
  std::vector<uint8_t> data;
  if (!ReadDataFile(kAliasListName, &data)) return 0;
  const char* text = reinterpret_cast<const char*>(data.data());
  const size_t size = data.size();
  size_t pos = SkipLines(text, size, 1);
  while (pos < size && static_cast<int>(aliases_.size()) < kMaxAliases) {
    std::string line;
    const size_t step = ReadLine(text + pos, size - pos, &line);
    pos += step == 0 ? size - pos : step;
    // An empty line ends the table, unlike in a frame list, where it is skipped.
    if (line.empty()) break;
    Alias a;
    std::string x, y;
    // Column 1 is not read. Missing coordinates become 0 through FieldNumber.
    GetField(line, &a.alias, ',', 0);
    GetField(line, &a.image, ',', 2);
    GetField(line, &a.parts, ',', 3);
    GetField(line, &x, ',', 4);
    GetField(line, &y, ',', 5);
    a.parts_x = FieldNumber(x);
    a.parts_y = FieldNumber(y);
    aliases_.push_back(std::move(a));
  }
  return static_cast<int>(aliases_.size());
}

// Compares exactly and returns the first match, so an earlier row wins over a duplicate. The
// pointer is valid until the table is loaded again.
const CScene::Alias* CScene::FindAlias(std::string_view alias) const {
  for (const Alias& a : aliases_)
    if (a.alias == alias) return &a;
  return nullptr;
}

// ---- Saves ----

void CScene::WriteSlotRecord(int slot, uint8_t* out) const {
  // Zeroing first ends the names with zero bytes and makes the record of an invalid slot all zero.
  std::memset(out, 0, kSlotRecordSize);
  const ImageSlot* s = Slot(slot);
  if (!s) return;
  const std::string_view name = StoredName(s->surface->image_name);
  std::memcpy(out, name.data(), name.size());
  std::memcpy(out + 260, name.data(), name.size());
  // The layout is the name at 0 and again at 260, the rate at 520 and the effect at 524, followed
  // by seven 32-bit fields, the rotation and the eye block.
  PutI32(out + 520, s->surface->rate);
  s->effect.Write(out + 524);
  uint8_t* p = out + 524 + ObjectEffect::kSize;
  // The order of these fields is part of the save format and must match the list in
  // ReadSlotRecord.
  for (int32_t v : {s->effect_active, s->visible, s->state, s->draw_mode, s->x, s->y, s->priority})
    PutI32(p, v), p += 4;
  s->rotation.Write(p);
  s->surface->eye_block.Write(p + RotationState::kSize);
}

void CScene::ReadSlotRecord(int slot, const uint8_t* in) {
  if (!Valid(slot)) return;
  const void* end = std::memchr(in, 0, 260);
  // A name field without a zero byte is cut to 259 characters, so the read stays inside its 260
  // bytes.
  const std::string name(reinterpret_cast<const char*>(in), end ? static_cast<const uint8_t*>(end) - in : 259);
  if (name.empty()) {
    ResetSlot(slot);
  } else if (HasExtension(name, "csv")) {
    LoadFrameList(slot, name);
  } else {
    LoadObjectImage(slot, name);
  }
  ImageSlot& s = slots_[static_cast<size_t>(slot)];
  const int32_t rate = GetI32(in + 520);
  s.effect = ObjectEffect::Read(in + 524);
  const uint8_t* p = in + 524 + ObjectEffect::kSize;
  // Restored only after the picture is loaded, because the loaders reset visibility, position and
  // draw mode. The priority is taken as saved, and the draw order is not rebuilt here.
  int32_t* fields[] = {&s.effect_active, &s.visible, &s.state, &s.draw_mode, &s.x, &s.y, &s.priority};
  for (int32_t* f : fields) *f = GetI32(p), p += 4;
  // An unknown draw mode falls back to plain drawing.
  if (s.draw_mode < 0 || s.draw_mode > 2) s.draw_mode = 0;
  s.rotation = RotationState::Read(p);
  const EyeBlock eye = EyeBlock::Read(p + RotationState::kSize);
  if (s.draw_mode == 1 || s.draw_mode == 2) animating_ = true;
  if (eye.active) {
    LoadEye(slot, eye.file, eye.offset_x, eye.offset_y);
  } else {
    RemoveEye(slot);
  }
  const int32_t visible = s.visible;
  // The record holds effect settings but no pixels, so the effect picture is made again from the
  // loaded image.
  ApplyEffects(slot);
  s.visible = visible;
  // Set after loading, since LoadFrameList puts the rate back to 100.
  s.surface->rate = rate;
  Changed();
}

}  // namespace presentation
