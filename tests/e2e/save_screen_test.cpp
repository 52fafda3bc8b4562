// The save screen of the sample game as a player sees it: the box under the slots holds a whole line of
// the saved page (32 columns of 24 pixels from x 156), and no button sits on it.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(SaveScreen, TheInfoBoxHoldsAWholeLineAndTheButtonsStayOffIt) {
  TempDir runtime, work;
  const std::string game = e2e::CopyOfSampleGame(work.File("game"));
  e2e::RunResult r = e2e::RunSteps(runtime.path(), game,
                                   "wait 20\nkey Return\nwait 200\nclick 514 428\nwait 200\nkey F2\nwait 40\n"
                                   "move 300 300\nwait 5\n"
                                   "expect 905 700 20 20 #272A4C 10\n"  // inside the box where a full line ends
                                   "expect 905 600 20 20 #272A4C 10\n"
                                   "expect 790 38 60 24 #66688D 16\n"    // the title button, in the bar at the top
                                   "expect 890 38 60 24 #7C7D9A 16\n");  // the back button beside it
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
