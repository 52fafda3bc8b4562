/*
 * Keeps the whole picture in memory and gathers what changed into one rectangle, so that Show
 * uploads only that area, or does nothing when it is empty. Update and FillBlack write into the
 * frame and widen the rectangle for rows that really changed; a new visible width, a full-screen
 * switch or a lost picture sets it to the whole frame. A backend exists only between a successful
 * Open and Close, while the frame and its size outlive Close.
 */
#include "platform/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/presenter_backend.h"

namespace platform {

struct Presenter::Impl {
  std::unique_ptr<PresenterBackend> backend;
  int width = 0, height = 0;
  int visible_width = 0;
  bool fullscreen = false;
  std::vector<uint32_t> frame;
  Rect pending;  // frame area not yet uploaded to the backend
  bool lost = false;
  uint64_t presents = 0;
  bool open = false;

  void AddPending(const Rect& r) {
    if (r.Empty()) return;
    if (pending.Empty()) {
      pending = r;
      return;
    }
    // One box around both areas: {0, 0, 10, 10} and {90, 50, 100, 60} give {0, 0, 100, 60}. The
    // unchanged pixels between are uploaded too, which is harmless because the frame holds their
    // current values.
    pending = {std::min(pending.left, r.left), std::min(pending.top, r.top), std::max(pending.right, r.right),
               std::max(pending.bottom, r.bottom)};
  }

  // An area wholly outside the frame comes back with its edges crossed, so callers test Empty()
  // before using the result.
  Rect Clip(const Rect& r) const {
    return {std::max(0, r.left), std::max(0, r.top), std::min(width, r.right), std::min(height, r.bottom)};
  }

  void InvalidateAll() { pending = {0, 0, width, height}; }
};

Presenter::Presenter() : impl_(std::make_unique<Impl>()) {}
Presenter::~Presenter() { Close(); }

bool Presenter::Open(WindowHandle window, int width, int height) {
  // Closing comes before the size check, so even a refused size leaves the presenter closed.
  Close();
  Impl& p = *impl_;
  if (width <= 0 || height <= 0) return false;
  p.width = width;
  p.height = height;
  p.visible_width = width;
  p.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  p.backend = CurrentBackend().new_presenter();
  if (!p.backend->Open(window, width, height)) {
    p.backend.reset();
    return false;
  }
  // The black frame itself counts as changed, so the first Show puts it on screen even if nothing
  // was drawn.
  p.InvalidateAll();
  p.open = true;
  return true;
}

void Presenter::Close() {
  Impl& p = *impl_;
  if (p.backend) {
    p.backend->Close();
    p.backend.reset();
  }
  p.fullscreen = false;
  p.open = false;
}

bool Presenter::IsOpen() const { return impl_->open; }

void Presenter::Update(const uint8_t* pixels, int pitch, const Rect& source, int dest_x, int dest_y) {
  Impl& p = *impl_;
  if (!p.open) return;
  Rect dest = p.Clip({dest_x, dest_y, dest_x + source.Width(), dest_y + source.Height()});
  if (dest.Empty()) return;
  // What the clip cut off on the left or top is skipped in the source too: with dest_x = -8,
  // dest.left is 0 and reading starts 8 pixels into the source. The source rectangle itself is not
  // checked and must lie inside the picture.
  int sx = source.left + (dest.left - dest_x);
  int sy = source.top + (dest.top - dest_y);
  size_t bytes = static_cast<size_t>(dest.Width()) * 4;
  // Only rows that really differ count as changed: a picture drawn again the same costs no upload and
  // no present.
  int first_changed = -1, last_changed = -1;
  for (int y = 0; y < dest.Height(); ++y) {
    uint32_t* row =
        &p.frame[static_cast<size_t>(dest.top + y) * static_cast<size_t>(p.width) + static_cast<size_t>(dest.left)];
    const uint8_t* from = pixels + static_cast<ptrdiff_t>(sy + y) * pitch + static_cast<ptrdiff_t>(sx) * 4;
    if (std::memcmp(row, from, bytes) == 0) continue;
    std::memcpy(row, from, bytes);
    if (first_changed < 0) first_changed = y;
    last_changed = y;
  }
  // The area spans the first to the last differing row: if only rows 3 and 7 changed, rows 3 to 7
  // are uploaded.
  if (first_changed >= 0) p.AddPending({dest.left, dest.top + first_changed, dest.right, dest.top + last_changed + 1});
}

void Presenter::FillBlack(const Rect& area) {
  Impl& p = *impl_;
  Rect r = p.Clip(area);
  if (r.Empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = &p.frame[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
    // Rows already black are left alone, so blanking an area repeatedly causes no new upload.
    if (std::any_of(row + r.left, row + r.right, [](uint32_t v) { return v != 0; })) {
      std::fill(row + r.left, row + r.right, 0u);
      p.AddPending({r.left, y, r.right, y + 1});
    }
  }
}

bool Presenter::Show() {
  Impl& p = *impl_;
  if (!p.open || p.pending.Empty()) return false;
  // The pointer is to the area's first pixel, but the pitch stays that of a full frame row, so the
  // backend steps over the columns outside the area.
  p.backend->Upload(
      p.pending,
      &p.frame[static_cast<size_t>(p.pending.top) * static_cast<size_t>(p.width) + static_cast<size_t>(p.pending.left)],
      p.width * 4);
  p.backend->Present(p.visible_width, p.height);
  p.pending = {};
  ++p.presents;
  return true;
}

void Presenter::SetVisibleWidth(int width) {
  Impl& p = *impl_;
  // The inner max keeps the upper bound at 1 or more while the width is still 0 before the first
  // Open; std::clamp needs ordered bounds.
  int visible = std::clamp(width, 1, std::max(1, p.width));
  if (visible != p.visible_width) p.InvalidateAll();
  p.visible_width = visible;
}

int Presenter::VisibleWidth() const { return impl_->visible_width; }

bool Presenter::SetFullscreen(bool on) {
  Impl& p = *impl_;
  // A refusal leaves the flag and the pending area as they were. Without a backend only the flag
  // is kept, and the next Open resets it through Close.
  if (p.backend && !p.backend->SetFullscreen(on)) return false;
  // The window changed its size: what it showed is gone.
  if (on != p.fullscreen) p.InvalidateAll();
  p.fullscreen = on;
  return true;
}

bool Presenter::IsFullscreen() const { return impl_->fullscreen; }

bool Presenter::ConsumeLost() {
  Impl& p = *impl_;
  // Any kind of loss is handled alike, by uploading everything again; asking also clears the
  // backend's report.
  if (p.backend && p.backend->TakeLost() != 0) p.lost = true;
  if (!p.lost) return false;
  p.lost = false;
  p.InvalidateAll();
  return true;
}

void Presenter::Invalidate() { impl_->InvalidateAll(); }

int Presenter::Width() const { return impl_->width; }
int Presenter::Height() const { return impl_->height; }
const std::vector<uint32_t>& Presenter::LastFrame() const { return impl_->frame; }

std::vector<uint32_t> Presenter::VisibleFrame() const {
  const Impl& p = *impl_;
  // Rows are packed to the visible width, which never exceeds the frame's, so the columns to the
  // right are dropped.
  std::vector<uint32_t> out(static_cast<size_t>(p.visible_width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(p.visible_width)],
                &p.frame[static_cast<size_t>(y) * static_cast<size_t>(p.width)],
                static_cast<size_t>(p.visible_width) * 4);
  return out;
}

uint64_t Presenter::PresentCount() const { return impl_->presents; }

}  // namespace platform
