#pragma once
// One numbered image object of the story scene: its stored records (ObjectEffect, the eye block, the
// rotation block) with their byte layouts, the eye animation (CellAnimation), the frame-list entries and the
// CObjectSurface that holds the object's pictures.
//
// Byte layouts (little-endian, written and read field by field):
// - ObjectEffect, 284 bytes: tint A, R, G, B (one byte each), reverse, mono, negative (32-bit flags),
//   parts file (260 bytes, NUL-terminated), parts x, parts y (signed 32-bit).
// - Eye block, 272 bytes: active (32-bit), animation file (260 bytes), offset x, offset y (signed 32-bit).
// - Rotation block, 48 bytes: mode (32-bit) at 0, speed (double) at 8, amplitude (signed 32-bit) at 16,
//   phase (double) at 24, angle (double) at 32, centre x at 40, centre y at 44 (signed 32-bit).
// - Eye animation file, 1392 bytes: 40 frames of seven signed 32-bit values (source x, y, width, height,
//   two unused, hold), at 1124 the loop limit, at 1129 the sheet picture name (260), at 1389 the draw mode.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/task.h"
#include "graphics/surface.h"
#include "presentation/movement.h"

namespace presentation {

constexpr int kNameSize = 260;

// A fixed 260-byte name as the records store it (cut on a character boundary, always NUL-terminated).
std::string_view StoredName(const std::string& name);
void SetStoredName(std::string* name, std::string_view value);

struct ObjectEffect {
  static constexpr size_t kSize = 284;

  uint8_t tint_a = 0, tint_r = 0, tint_g = 0, tint_b = 0;
  int32_t reverse = 0;
  int32_t mono = 0;
  int32_t negative = 0;
  std::string parts_file;
  int32_t parts_x = 0;
  int32_t parts_y = 0;

  bool Empty() const;
  bool HasTint() const { return tint_a != 0 || tint_r != 0 || tint_g != 0 || tint_b != 0; }
  void Write(uint8_t* out) const;               // kSize bytes
  static ObjectEffect Read(const uint8_t* in);  // kSize bytes
};

struct EyeBlock {
  static constexpr size_t kSize = 272;

  int32_t active = 0;
  std::string file;
  int32_t offset_x = 0;
  int32_t offset_y = 0;

  void Write(uint8_t* out) const;
  static EyeBlock Read(const uint8_t* in);
};

// The eye (cell) animation of an object: a definition read from its 1392-byte file and a sprite sheet.
struct CellAnimation {
  static constexpr size_t kFileSize = 1392;
  static constexpr int kFrames = 40;
  struct Frame {
    int32_t x = 0, y = 0, width = 0, height = 0, unused1 = 0, unused2 = 0, hold = 0;
  };

  int active = 0;
  int tick = 0;
  int index = 0;
  int loops = 0;
  std::array<Frame, kFrames> frames{};
  int32_t loop_limit = 0;
  std::string sheet_name;
  int draw_mode = 0;  // 1 brightening (ScreenBlt), else through the sheet's alpha plane
  CDirectDrawSurface sheet;

  // Parses the file image; false (nothing changed) for anything but exactly kFileSize bytes.
  bool Parse(const uint8_t* data, size_t size);
  // Draws the current frame at (x, y) onto the target.
  void Draw(CDirectDrawSurface* target, int x, int y);
  // One step of the sequence (hold, skip of empty entries, loop counting).
  void Step();
  void Clear();
};

struct FrameListEntry {
  int hold = 0;
  int by_name = 0;
  std::string file;
  int preloaded = -1;
  std::unique_ptr<CDirectDrawSurface> surface;
};

// The pictures of one object. A task only so that the surface viewer can list it; it is never scheduled.
class CObjectSurface : public CTask {
 public:
  static constexpr const char* kDescription = "CObjectSurface::【オブジェクトサーフェイスクラス】";

  CObjectSurface();

  std::string image_name;
  int rate = 100;
  // The effect array: the game uses one entry.
  std::vector<ObjectEffect> effects;
  std::vector<std::unique_ptr<CDirectDrawSurface>> effect_surfaces;
  // The frame list.
  int frames_loaded = 0;
  std::vector<FrameListEntry> frames;
  // The eye animation.
  CellAnimation eye;
  EyeBlock eye_block;
  CDirectDrawSurface main;

  // Releases the frame list, the effect array, the main surface and the eye sheet; clears the name.
  void ReleaseAll();
  CDirectDrawSurface* EffectSurface() { return effect_surfaces.empty() ? nullptr : effect_surfaces[0].get(); }
};

struct RotationState {
  static constexpr size_t kSize = 48;

  int32_t mode = 0;  // 0 off, 1 counter-clockwise, 2 clockwise, 3 pendulum
  double speed = 0;
  int32_t amplitude = 0;
  double phase = 0;
  double angle = 0;
  int32_t centre_x = 0;
  int32_t centre_y = 0;

  // One step of the rotation; the angle stays in [0, 360).
  void Advance();
  void Write(uint8_t* out) const;
  static RotationState Read(const uint8_t* in);
};

// Brings an angle into [0, 360); non-finite values become 0.
double WrapDegrees(double angle);

struct ImageSlot {
  int32_t state = 0;
  int32_t visible = 0;
  int32_t effect_active = 0;
  int32_t x = 0, y = 0;
  int32_t shake_x = 0, shake_y = 0;
  int32_t alpha = 0;
  int32_t priority = 0;
  int32_t draw_mode = 0;  // 0 single image, 1 frame list, 2 rotating
  std::unique_ptr<CObjectSurface> surface;
  ObjectEffect effect;
  MoveRecord move;
  FadeRecord fade;
  ShakeRecord shake;
  MoveRecord rate;
  RotationState rotation;
};

}  // namespace presentation
