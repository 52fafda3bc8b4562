#pragma once
// Puts finished pictures on screen. The presenter keeps a frame of a fixed size (32-bit, memory order B, G,
// R, X) into which the display copies what changed, and shows the frame's left `visible width` columns
// scaled into the window: 1:1 in a window of that size, letterboxed and scaled on the whole desktop in full
// screen (the monitor's mode is never changed). On the headless backend the frame is only kept in memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/messages.h"

namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

class Presenter {
 public:
  Presenter();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Prepares a width x height frame for the window (all black, all columns visible); false on failure.
  bool Open(WindowHandle window, int width, int height);
  void Close();
  bool IsOpen() const;

  // Copies `source` (a rectangle of a 32-bit picture with `pitch` bytes per row) into the frame at
  // (dest_x, dest_y); parts outside the frame are cut off. Only rows that differ from what the frame holds
  // count as changed.
  void Update(const uint8_t* pixels, int pitch, const Rect& source, int dest_x, int dest_y);
  // Sets frame pixels to black.
  void FillBlack(const Rect& area);
  // Shows the frame if anything changed since the last time it was shown (or it was invalidated: a new
  // visible width, full screen on or off, a lost picture); an unchanged frame costs no upload, scaling or
  // present. True if it was shown.
  bool Show();

  // Columns 0 .. width - 1 of the frame are shown.
  void SetVisibleWidth(int width);
  int VisibleWidth() const;
  // Desktop full screen (letterboxed) or the window.
  bool SetFullscreen(bool on);
  bool IsFullscreen() const;

  // True once after the renderer lost what it held (a reset render target or device): the next Show
  // uploads the whole frame again, and the caller should redraw what it keeps only on screen.
  bool ConsumeLost();
  // Uploads and shows the whole frame at the next Show (after the display rebuilt its surfaces, or the
  // window system lost what the window showed).
  void Invalidate();

  int Width() const;
  int Height() const;
  // The frame as last shown, Width() x Height() pixels, tightly packed.
  const std::vector<uint32_t>& LastFrame() const;
  // The visible part of the frame (what the player sees), VisibleWidth() x Height().
  std::vector<uint32_t> VisibleFrame() const;
  uint64_t PresentCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
