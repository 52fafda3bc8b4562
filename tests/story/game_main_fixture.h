#pragma once
// A game main task over scripts held in memory, run frame by frame the way the frame loop runs it: the
// headless backend, a manual clock, the task and receiver lists bound, a display, the variables and the
// script files. The test makes the game itself (its services differ); `Screens` stands for the screens
// around the story (by default none open and no question is asked).

#include <gtest/gtest.h>

#include <memory>

#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "story/game_main.h"
#include "story/story_link.h"

namespace story_testing {

template <class Screens = CNoStoryScreens>
class GameMainFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::Backend::Headless));
    platform::SetClock(&clock);
    platform::ClearMessageBoxHistory();
    CGameTask::Bind(&tasks, &receivers);
  }
  void TearDown() override {
    game.reset();
    CGameTask::Bind(nullptr, nullptr);
    platform::SetClock(nullptr);
    platform::ShutdownBackend();
  }
  // `n` frames of 33 ms: both task phases, between the frame's start and end.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      tasks.BeginFrame();
      tasks.RunAll(0);
      tasks.RunAll(1);
      tasks.EndFrame();
      clock.Advance(33);
    }
  }
  CGameMain::Services Services(CGameFiles* game_files = nullptr) {
    return CGameMain::Services{tasks, display, variables, files, screens, game_files, nullptr};
  }

  platform::ManualClock clock{0, false};
  CTaskList tasks;
  CReceiverList receivers;
  CDraw display;
  script::VariableTable variables;
  script::MemoryFiles files;
  Screens screens;
  std::unique_ptr<CGameMain> game;
};

}  // namespace story_testing
