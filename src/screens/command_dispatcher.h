#pragma once
// The one place where a command code becomes an action. Keys, mouse buttons (through the key map) and
// system buttons carry command codes; Dispatch checks the common conditions (the Yes/No dialog, presses,
// the demo section, the game main task running, the mouse over a system button) and hands the command to
// the story first and then along a chain of targets (the application's own commands, the viewers). A target
// that joins the chain never takes a command away from the ones before it.

#include <vector>

#include "screens/key_map.h"
#include "story/story_link.h"

// A part of the game that performs some of the commands.
class CCommandTargets {
 public:
  virtual ~CCommandTargets() = default;
  // Performs `code` (a release) when it is one of this part's commands: true; false passes it on.
  virtual bool Perform(int code) = 0;
};

// What became of a dispatched command.
enum class DispatchResult : int {
  kNoCommand,  // 0 or a code outside 1..31
  kHeld,       // not performed now: the Yes/No dialog is open, a press, or its condition does not hold
  kDemoEnded,  // play mode 5: any command ends the demo section
  kStory,      // performed by the story
  kTarget,     // performed by a target of the chain
  kNoEffect,   // a command that does nothing through the dispatcher (14, 15, 19, 22)
  kNoTarget,   // nobody performs it (logged once per code)
};

class CCommandDispatcher {
 public:
  CCommandDispatcher(CStoryLink* story, CStoryScreens* screens) : story_(story), screens_(screens) {}
  void SetStory(CStoryLink* story) { story_ = story; }
  void SetScreens(CStoryScreens* screens) { screens_ = screens; }
  // Adds a target at the end of the chain (once).
  void AddTargets(CCommandTargets* targets);
  void RemoveTargets(CCommandTargets* targets);

  // Performs a command. Returns 1 when the code names a command, 0 otherwise.
  int Dispatch(int code, int down);
  DispatchResult LastResult() const { return last_; }

 private:
  DispatchResult Run(int code, int down);

  CStoryLink* story_;
  CStoryScreens* screens_;
  std::vector<CCommandTargets*> chain_;
  DispatchResult last_ = DispatchResult::kNoCommand;
  unsigned long long unhandled_logged_ = 0;  // one bit per code
};
