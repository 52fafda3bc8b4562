#pragma once
// What the tests of the extras screens share: the screens around them (which record what was opened), a
// task list the screens and their fades run in, one frame at a time on the manual clock, and the mouse.

#include <string>
#include <vector>

#include "core/mouse.h"
#include "core/receiver.h"
#include "core/task.h"
#include "platform/messages.h"
#include "screens/extras_screen.h"
#include "support/fresh_process.h"

namespace extras_test {

class Screens : public CStoryScreens {
 public:
  bool OpenScreen(StoryScreen screen, CGameTask*) override {
    opened.push_back(screen);
    return true;
  }
  void CloseStoryScreens() override {}
  bool IsYesNoOpen() const override { return dialog; }
  bool AskYesNo(int) override { return false; }
  int YesNoAnswer() const override { return 0; }
  int HitTestAtMouse() const override { return -1; }
  bool IsButtonGroupVisible(int) const override { return false; }
  void ShowButtonGroup(int, bool) override {}
  void ShowSystemButtons(bool) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void ShowModes(bool, bool) override {}
  std::vector<StoryScreen> opened;
  bool dialog = false;
};

class Fixture : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    CGameTask::Bind(&tasks, &receivers);
    host.screens = &screens;
    host.replay = [this](std::string_view script, int mode) {
      replays.push_back(std::string(script) + " " + std::to_string(mode));
      return true;
    };
  }
  void TearDown() override {
    tasks.KillAll();
    CGameTask::Bind(nullptr, nullptr);
    FreshProcess::TearDown();
  }
  // One frame: the update phase, then the draw phase, 1/30 s on the clock.
  void RunFrame() {
    tasks.RunAll(0);
    tasks.Sweep();
    tasks.RunAll(1);
    tasks.Sweep();
    clock.Advance(33);
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) RunFrame();
  }
  static void MoveTo(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
  }
  // A click at (x, y) on `screen`, handled in the next frame.
  void ClickAt(CMessageReceiver* screen, int x, int y, bool right = false) {
    MoveTo(x, y);
    screen->OnMessage(nullptr, right ? platform::WM_RBUTTONDOWN : platform::WM_LBUTTONDOWN, 0, 0);
    screen->OnMessage(nullptr, right ? platform::WM_RBUTTONUP : platform::WM_LBUTTONUP, 0, 0);
    RunFrame();
  }
  // The layout text of `count` parts: the rectangle of part p is rects[p - 1] = {x, y, w, h}, every look at
  // source (0, 0).
  static std::string Layout(const std::vector<std::vector<int>>& rects) {
    std::string text = "parts," + std::to_string(rects.size()) + "\nheading\n";
    for (size_t i = 0; i < rects.size(); ++i) {
      const std::vector<int>& r = rects[i];
      text += "p" + std::to_string(i + 1) + ",0," + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
              std::to_string(r[2]) + "," + std::to_string(r[3]) + ",0,0,0,0,0,0,0,0\n";
    }
    return text;
  }

  CTaskList tasks;
  CReceiverList receivers;
  Screens screens;
  ExtrasHost host;
  std::vector<std::string> replays;
};

// The red, green and blue of a pixel of a surface in the display format of the tests.
inline std::vector<int> Rgb(const CDirectDrawSurface& s, int x, int y) {
  const uint8_t* p = s.PixelRow(y) + x * s.BytesPerPixel();
  return {p[2], p[1], p[0]};
}

}  // namespace extras_test
