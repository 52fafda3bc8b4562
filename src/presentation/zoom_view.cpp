/*
 * Shows stretched parts of the scene picture on the target, each view working through a 1024 x 768
 * surface of its own. Create has to make the table first; the setters, moves and fades then change
 * only a view's numbers and records, and Pass turns these into pixels and advances them. A view
 * number outside the table changes nothing. WriteRecord and ReadRecord carry a view's flags,
 * rectangles and effect settings to and from a saved block, without its moves and fade.
 */
#include "presentation/zoom_view.h"

#include <cstring>

#include "core/log.h"
#include "graphics/effects.h"
#include "graphics/surface.h"
#include "presentation/record_bytes.h"

namespace presentation {

namespace {

using namespace bytes;

constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;

}  // namespace

// An unknown property falls to the destination position here and in Values alike. The two switches
// must stay in step, or StartMove would start one pair's record from another pair's values.
MoveRecord& ZoomObject::Record(int property) {
  switch (property) {
    case kZoomSrcPos: return src_pos;
    case kZoomSrcSize: return src_size;
    case kZoomDstSize: return dst_size;
    default: return dst_pos;
  }
}

void ZoomObject::Values(int property, int32_t** a, int32_t** b) {
  switch (property) {
    case kZoomSrcPos: *a = &src_x, *b = &src_y; return;
    case kZoomSrcSize: *a = &src_w, *b = &src_h; return;
    case kZoomDstSize: *a = &dst_w, *b = &dst_h; return;
    default: *a = &dst_x, *b = &dst_y; return;
  }
}

// The old views go first, so a count of 0 or below leaves an empty table.
void CZoomViews::Create(int count) {
  views_.clear();
  if (count > kMaxCount) {
    EngineLog().Printf("CZoomViews::Create : ズーム数 %d は %d に収めます", count, kMaxCount);
    count = kMaxCount;
  }
  if (count <= 0) return;
  views_.resize(static_cast<size_t>(count));
  for (ZoomObject& v : views_) {
    v.surface = std::make_unique<CObjectSurface>();
    v.surface->main.Create(kViewWidth, kViewHeight);
  }
}

void CZoomViews::Init(int view) {
  ZoomObject* v = View(view);
  if (!v) return;
  v->state = 1;
  v->visible = 0;
  v->dst_x = v->dst_y = v->dst_w = v->dst_h = 0;
  v->src_x = v->src_y = v->src_w = v->src_h = 0;
  v->effect = ObjectEffect{};
}

void CZoomViews::SetVisible(int view, bool on) {
  if (ZoomObject* v = View(view)) v->visible = on ? 1 : 0;
}

void CZoomViews::SetDestination(int view, int x, int y, int width, int height) {
  if (ZoomObject* v = View(view)) v->dst_x = x, v->dst_y = y, v->dst_w = width, v->dst_h = height;
}

void CZoomViews::SetSource(int view, int x, int y, int width, int height) {
  if (ZoomObject* v = View(view)) v->src_x = x, v->src_y = y, v->src_w = width, v->src_h = height;
}

// Starting from the present values lets a new move take over from one still under way without a
// jump.
bool CZoomViews::StartMove(int view, int frames, int property, int a, int b, int easing_a, int easing_b) {
  ZoomObject* v = View(view);
  if (!v) return false;
  int32_t *va, *vb;
  v->Values(property, &va, &vb);
  v->Record(property).Start(*va, *vb, a, b, frames, easing_a, easing_b);
  return true;
}

void CZoomViews::MoveNow(int view, int property, int a, int b) {
  ZoomObject* v = View(view);
  if (!v) return;
  int32_t *va, *vb;
  v->Values(property, &va, &vb);
  *va = a;
  *vb = b;
}

// visible takes its final value at once while the fade record runs on. During a fade-out Pass
// therefore no longer refreshes the view's surface and blends the picture rendered last.
bool CZoomViews::StartFade(int view, int frames, bool in) {
  ZoomObject* v = View(view);
  if (!v) return false;
  v->fade.Start(in ? 0 : 255, in ? 255 : 0, frames);
  v->visible = in ? 1 : 0;
  return true;
}

void CZoomViews::FadeNow(int view, bool in) { SetVisible(view, in); }

// Each view is drawn before its records advance, so a frame shows the values as they stood on
// entry. Where views overlap, the later one covers the earlier.
void CZoomViews::Pass(CDirectDrawSurface* target, CDirectDrawSurface* scene) {
  for (ZoomObject& v : views_) {
    CDirectDrawSurface* view = &v.surface->main;
    const bool shown = v.state != 0 && v.visible != 0;
    if (shown) {
      // The part is stretched into the view's own surface first, so that negative and tint never
      // touch the scene, which the following views still read.
      view->StretchBlt(0, 0, v.dst_w, v.dst_h, scene, v.src_x, v.src_y, v.src_w, v.src_h);
      if (v.effect.negative) graphics::effects::Negative(view);
      if (v.effect.HasTint())
        graphics::effects::Tint(view, v.effect.tint_a, v.effect.tint_r, v.effect.tint_g, v.effect.tint_b);
    }
    if (v.fade.active) {
      graphics::effects::ZoomAlphaBlt(target, v.dst_x, v.dst_y, view, 0, 0, v.dst_w, v.dst_h, 1024, v.alpha);
    } else if (shown) {
      target->Blt(v.dst_x, v.dst_y, v.dst_w, v.dst_h, view, 0, 0, 0);
    }
    v.dst_pos.Advance(&v.dst_x, &v.dst_y);
    v.src_pos.Advance(&v.src_x, &v.src_y);
    v.src_size.Advance(&v.src_w, &v.src_h);
    v.dst_size.Advance(&v.dst_w, &v.dst_h);
    v.fade.Advance(&v.alpha);
  }
}

// The 11 words after the effect settings fill the record exactly: 284 + 11 * 4 = 328 bytes. A view
// outside the table gives a record of zeros.
void CZoomViews::WriteRecord(int view, uint8_t* out) const {
  std::memset(out, 0, ZoomObject::kRecordSize);
  if (!Valid(view)) return;
  const ZoomObject& v = views_[static_cast<size_t>(view)];
  v.effect.Write(out);
  uint8_t* p = out + ObjectEffect::kSize;
  const int32_t fields[] = {v.reserved, v.visible, v.state, v.dst_x, v.dst_y, v.dst_w,
                            v.dst_h,    v.src_x,   v.src_y, v.src_w, v.src_h};
  for (int32_t f : fields) PutI32(p, f), p += 4;
}

void CZoomViews::ReadRecord(int view, const uint8_t* in) {
  ZoomObject* v = View(view);
  if (!v) return;
  v->effect = ObjectEffect::Read(in);
  const uint8_t* p = in + ObjectEffect::kSize;
  // The order must match the list in WriteRecord, since the words carry no tags.
  int32_t* fields[] = {&v->reserved, &v->visible, &v->state, &v->dst_x, &v->dst_y, &v->dst_w,
                       &v->dst_h,    &v->src_x,   &v->src_y, &v->src_w, &v->src_h};
  for (int32_t* f : fields) *f = GetI32(p), p += 4;
}

}  // namespace presentation
