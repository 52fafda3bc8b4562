#pragma once
// The process-wide objects of the engine, put back to their start for each test (see the list in the
// README's "Process-wide objects"): a test that touches any of them derives its fixture from FreshProcess.
//
// SetUp starts the headless backend (on the desktop the test names) and a manual clock that moves as the
// frame pacing sleeps; TearDown drops what the test left behind: windows, queued messages and the quit,
// message boxes and their answers, opened addresses, registered surfaces, the display device's presenter
// and picture archive, the display format (back to 8888), the noise generator, the task lists bound for
// game tasks, the mouse's position and buttons, the sound device and glyph backend installed, the clock.

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"

namespace testing_support {

// Puts every process-wide object back to its start (what TearDown does).
void ResetProcessState();

class FreshProcess : public ::testing::Test {
 protected:
  explicit FreshProcess(platform::HeadlessDesktop desktop = {}) : desktop_(desktop) {}
  void SetUp() override;
  void TearDown() override;

  platform::ManualClock clock{0, true};

 private:
  platform::HeadlessDesktop desktop_;
};

}  // namespace testing_support
