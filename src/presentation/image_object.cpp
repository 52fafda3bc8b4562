/*
 * Converts an image object's records between structs and fixed-offset byte blocks, and steps its
 * rotation and eye animation. Each Write needs a buffer of the record's full size and its Read
 * uses the same offsets, so a change in one must be made in the other. Parse fills the frame
 * table, Step moves index through it and Draw blits the entry index names; the three share nothing
 * but the fields of CellAnimation. Angles from stepping and from stored records both pass through
 * WrapDegrees, so either source yields the same range.
 */
#include "presentation/image_object.h"

#include <cmath>
#include <cstring>

#include "graphics/effects.h"
#include "presentation/record_bytes.h"
#include "resources/text_lines.h"

namespace presentation {

namespace {

using namespace bytes;

// Zeroing the whole field first supplies the terminator and keeps old buffer contents out of the
// record; StoredName caps the copy at 259 bytes.
void PutName(uint8_t* p, const std::string& name) {
  std::memset(p, 0, kNameSize);
  std::string_view stored = StoredName(name);
  std::memcpy(p, stored.data(), stored.size());
}
// A field with no NUL gives its first 259 bytes: the search stops at the field's end and the last
// byte counts as the terminator's place.
std::string GetName(const uint8_t* p) {
  const void* end = std::memchr(p, 0, kNameSize);
  size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : kNameSize - 1;
  return std::string(reinterpret_cast<const char*>(p), length);
}

}  // namespace

// The view points into `name`, so it must not outlive that string or a change to it.
std::string_view StoredName(const std::string& name) {
  return std::string_view(name).substr(0, SjisPrefixLength(name, kNameSize - 1));
}

// The shortened copy is built before the assignment, so `value` may be a view into *name itself.
void SetStoredName(std::string* name, std::string_view value) {
  *name = std::string(value.substr(0, SjisPrefixLength(value, kNameSize - 1)));
}

// ---- ObjectEffect ----

bool ObjectEffect::Empty() const { return !HasTint() && !reverse && !mono && !negative && parts_file.empty(); }

void ObjectEffect::Write(uint8_t* out) const {
  out[0] = tint_a;
  out[1] = tint_r;
  out[2] = tint_g;
  out[3] = tint_b;
  PutI32(out + 4, reverse);
  PutI32(out + 8, mono);
  PutI32(out + 12, negative);
  // The name fills bytes 16 to 275, which puts parts_x at 276.
  PutName(out + 16, parts_file);
  PutI32(out + 276, parts_x);
  PutI32(out + 280, parts_y);
}

ObjectEffect ObjectEffect::Read(const uint8_t* in) {
  ObjectEffect e;
  e.tint_a = in[0];
  e.tint_r = in[1];
  e.tint_g = in[2];
  e.tint_b = in[3];
  e.reverse = GetI32(in + 4);
  e.mono = GetI32(in + 8);
  e.negative = GetI32(in + 12);
  e.parts_file = GetName(in + 16);
  e.parts_x = GetI32(in + 276);
  e.parts_y = GetI32(in + 280);
  return e;
}

// ---- EyeBlock ----

void EyeBlock::Write(uint8_t* out) const {
  PutI32(out, active);
  PutName(out + 4, file);
  PutI32(out + 264, offset_x);
  PutI32(out + 268, offset_y);
}

EyeBlock EyeBlock::Read(const uint8_t* in) {
  EyeBlock b;
  b.active = GetI32(in);
  b.file = GetName(in + 4);
  b.offset_x = GetI32(in + 264);
  b.offset_y = GetI32(in + 268);
  return b;
}

// ---- RotationState ----

double WrapDegrees(double angle) {
  if (!std::isfinite(angle)) return 0;
  if (angle >= 0 && angle < 360) return angle;
  // fmod keeps the sign of its input: 725 gives 5, while -30 stays -30 and needs the extra turn to
  // become 330.
  double wrapped = std::fmod(angle, 360.0);
  if (wrapped < 0) wrapped += 360;
  // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the range.
  return wrapped >= 360 ? 0 : wrapped;
}

void RotationState::Advance() {
  // A NaN would otherwise stick: it fails the `phase >= 6.27` test and each later addition keeps
  // it NaN.
  if (!std::isfinite(speed)) speed = 0;
  if (!std::isfinite(phase)) phase = 0;
  if (mode == 1) {
    angle -= speed;
  } else if (mode == 2) {
    angle += speed;
  } else if (mode == 3) {
    phase += speed;
    // The swing restarts just short of a full sine period (about 6.283). With amplitude 30, phase
    // 1.57 gives about 30 degrees and phase 4.71 about -30, stored as 330.
    if (phase >= 6.27) phase = 0;
    angle = std::sin(phase) * amplitude;
  }
  angle = WrapDegrees(angle);
}

void RotationState::Write(uint8_t* out) const {
  // Bytes 4 to 7 and 20 to 23 belong to no field; clearing them makes equal states produce equal
  // bytes.
  std::memset(out, 0, kSize);
  PutI32(out, mode);
  PutF64(out + 8, speed);
  PutI32(out + 16, amplitude);
  PutF64(out + 24, phase);
  PutF64(out + 32, angle);
  PutI32(out + 40, centre_x);
  PutI32(out + 44, centre_y);
}

RotationState RotationState::Read(const uint8_t* in) {
  RotationState r;
  r.mode = GetI32(in);
  r.speed = GetF64(in + 8);
  r.amplitude = GetI32(in + 16);
  r.phase = GetF64(in + 24);
  r.angle = WrapDegrees(GetF64(in + 32));
  r.centre_x = GetI32(in + 40);
  r.centre_y = GetI32(in + 44);
  if (!std::isfinite(r.speed)) r.speed = 0;
  if (!std::isfinite(r.phase)) r.phase = 0;
  return r;
}

// ---- CellAnimation ----

bool CellAnimation::Parse(const uint8_t* data, size_t size) {
  if (data == nullptr || size != kFileSize) return false;
  for (int i = 0; i < kFrames; ++i) {
    // The 40 entries of 28 bytes end at 1120. The fields after them are read at fixed offsets, and
    // the name at 1129 is not aligned.
    const uint8_t* p = data + i * 28;
    frames[static_cast<size_t>(i)] = {GetI32(p),      GetI32(p + 4),  GetI32(p + 8), GetI32(p + 12),
                                      GetI32(p + 16), GetI32(p + 20), GetI32(p + 24)};
  }
  loop_limit = GetI32(data + 1124);
  sheet_name = GetName(data + 1129);
  draw_mode = data[1389];
  return true;
}

void CellAnimation::Draw(CDirectDrawSurface* target, int x, int y) {
  // index is a public field that Step corrects only on its next call, so it is checked before the
  // table is read.
  if (!active || !sheet.HasSurface() || index < 0 || index >= kFrames) return;
  const Frame& f = frames[static_cast<size_t>(index)];
  if (f.width <= 0 || f.height <= 0) return;
  if (draw_mode == 1) {
    graphics::effects::ScreenBlt(target, x, y, f.width, f.height, &sheet, f.x, f.y);
  } else {
    target->Blt(x, y, f.width, f.height, &sheet, f.x, f.y, 2);
  }
}

void CellAnimation::Step() {
  if (index < 0 || index >= kFrames) index = 0;
  // An entry lasts hold + 1 calls: with hold 3, three calls raise tick to 3 and the fourth moves
  // on.
  if (tick < frames[static_cast<size_t>(index)].hold) {
    ++tick;
    return;
  }
  tick = 0;
  if (++index >= kFrames) index = 0;
  while (index < kFrames && frames[static_cast<size_t>(index)].width <= 0) ++index;
  // With only entries 0 to 2 filled, leaving entry 2 skips 3 to 39 and reaches 40, which ends the
  // pass. The bound also stops the skip when the whole table is empty.
  if (index < kFrames) return;
  index = 0;
  if (loop_limit == 0) return;
  // The limit counts repeats after the first pass: with limit 2, two pass ends raise loops to 2
  // and the third switches the animation off. Limit 0 repeats without end.
  if (loops < loop_limit) {
    ++loops;
  } else {
    active = 0;
  }
}

void CellAnimation::Clear() {
  active = 0;
  tick = 0;
  index = 0;
  frames = {};
  loop_limit = 0;
  sheet_name.clear();
  draw_mode = 0;
  sheet.Release();
}

// ---- CObjectSurface ----

CObjectSurface::CObjectSurface() : CTask("CObjectSurface") {}

// Clearing the lists destroys the surfaces they own, so pointers from EffectSurface() are invalid
// afterwards. Of the eye only the sheet is released; its frame table, counters and eye_block stay.
void CObjectSurface::ReleaseAll() {
  frames.clear();
  frames_loaded = 0;
  effects.clear();
  effect_surfaces.clear();
  main.Release();
  eye.sheet.Release();
  image_name.clear();
  rate = 100;
}

}  // namespace presentation
