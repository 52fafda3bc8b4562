#pragma once
// Zoom views: magnified parts of the cached scene composite drawn over the scene, each with its own moves
// of the source and destination rectangles and a fade.
//
// Saved view record, 328 bytes: ObjectEffect (284), a reserved word (0), visible, state word, destination
// x, y, width, height, source x, y, width, height (32-bit each).

#include <cstdint>
#include <memory>
#include <vector>

#include "presentation/image_object.h"
#include "presentation/movement.h"

class CDirectDrawSurface;

namespace presentation {

enum ZoomProperty : int { kZoomSrcPos = 0, kZoomDstPos = 1, kZoomSrcSize = 2, kZoomDstSize = 3 };

struct ZoomObject {
  static constexpr size_t kRecordSize = 328;

  int32_t state = 1;
  int32_t visible = 0;
  int32_t reserved = 0;
  int32_t dst_x = 580, dst_y = 430, dst_w = 200, dst_h = 150;
  int32_t src_x = 0, src_y = 0, src_w = 1024, src_h = 768;
  int32_t alpha = 0;
  std::unique_ptr<CObjectSurface> surface;
  ObjectEffect effect;
  MoveRecord src_pos, dst_pos, src_size, dst_size;
  FadeRecord fade;

  // The record of a property and the two values it drives.
  MoveRecord& Record(int property);
  void Values(int property, int32_t** a, int32_t** b);
};

class CZoomViews {
 public:
  static constexpr int kDefaultCount = 5;
  // Each view holds a whole screen; a larger count is cut to this one rather than allocating without end.
  static constexpr int kMaxCount = 64;

  // Destroys the old views and makes `count` views (0..kMaxCount) with the default rectangles, not visible.
  void Create(int count);
  void Release() { views_.clear(); }
  int Count() const { return static_cast<int>(views_.size()); }
  bool Valid(int view) const { return view >= 0 && view < Count(); }
  ZoomObject* View(int view) { return Valid(view) ? &views_[static_cast<size_t>(view)] : nullptr; }

  // State word 1; visible, both rectangles and the effect settings 0 (alpha and records stay).
  void Init(int view);
  void SetVisible(int view, bool on);
  void SetDestination(int view, int x, int y, int width, int height);
  void SetSource(int view, int x, int y, int width, int height);
  // Starts the property's record from its current values; false for a view outside the table.
  bool StartMove(int view, int frames, int property, int a, int b, int easing_a, int easing_b);
  // Skip form: the property takes (a, b) at once.
  void MoveNow(int view, int property, int a, int b);
  bool StartFade(int view, int frames, bool in);
  void FadeNow(int view, bool in);

  // Renders every view from the scene composite and draws it onto the target, then advances its records.
  void Pass(CDirectDrawSurface* target, CDirectDrawSurface* scene);

  void WriteRecord(int view, uint8_t* out) const;
  void ReadRecord(int view, const uint8_t* in);

 private:
  std::vector<ZoomObject> views_;
};

}  // namespace presentation
