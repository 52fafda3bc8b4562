#pragma once
// A minimal display task that stands in for the display device until that device exists: it holds the
// secondary picture (32-bit, black at start), presents it once per frame as the last task of phase 0 and
// paces the frames at the set rate (30 per second: budgets of 33, 33, 34 ms).

#include <cstdint>
#include <vector>

#include "core/receiver.h"
#include "core/task.h"
#include "platform/presenter.h"

class CBasicDisplay : public CTask, public CMessageReceiver {
 public:
  static constexpr uint32_t kPriority = 0xFFFFFFFEu;

  CBasicDisplay();

  // Opens the presenter for the window; 1 or 0.
  int Initialize(platform::WindowHandle window, int width, int height);
  void Close();

  // 0 = unpaced.
  void SetFrameRate(int rate);
  void FillBlack();

  uint8_t* Pixels() { return pixels_.data(); }
  int Pitch() const { return width_ * 4; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const platform::Presenter& Presenter() const { return presenter_; }

  int OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }

 private:
  void Flip();
  void WaitFrame();

  platform::Presenter presenter_;
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  int rate_ = 30;
  uint32_t frame_start_ = 0;
  uint32_t remainder_ = 0;  // thousandths of a frame budget carried over
  bool started_ = false;
};
