#pragma once
// The one place where a command code becomes an action. Keys, mouse buttons (through the key map) and
// system buttons carry command codes; Dispatch checks the common conditions and calls the command's
// target. The targets belong to other parts of the game (story, screens, display, viewers); the game
// connects them through CCommandTargets, whose defaults describe a game where that target is not running.

#include "screens/key_map.h"

class CCommandTargets {
 public:
  virtual ~CCommandTargets() = default;

  // Conditions.
  virtual bool IsYesNoOpen() { return false; }
  virtual bool IsGameMainRunning() { return false; }
  virtual bool HoldToSkipSetting() { return false; }
  virtual int PlayMode() { return 0; }
  virtual bool IsDemoSectionActive() { return false; }
  // The system button under the mouse, -1 for none.
  virtual int HitTestAtMouse() { return -1; }

  // Skip control and the demo.
  virtual void SetSkip(bool on) { (void)on; }
  virtual void ToggleSkip() {}
  virtual void DemoEnd() {}
  virtual void LeaveDemo() {}

  // Commands.
  virtual void Advance() {}
  virtual void Cancel() {}
  virtual void ToggleWindow() {}
  virtual void OpenFlow() {}
  virtual void RunMap() {}
  virtual void ToggleAuto() {}
  virtual void OpenSave() {}
  virtual void OpenLoad() {}
  virtual void QuickSave() {}
  virtual void QuickLoad() {}
  virtual void OpenConfig() {}
  virtual void OpenBacklog() {}
  virtual void AskReturnToTitle() {}
  virtual void AskQuit() {}
  virtual void ToggleViewer(int command) { (void)command; }
  virtual void BackToLastChoice() {}
  virtual void ToggleScreenMode() {}
  virtual void Minimise() {}
  virtual void ReplayVoices() {}
  virtual void OpenAffection() {}
};

class CCommandDispatcher {
 public:
  // Play mode of a running demo.
  static constexpr int kPlayModeDemo = 5;

  explicit CCommandDispatcher(CCommandTargets* targets) : targets_(targets) {}
  void SetTargets(CCommandTargets* targets) { targets_ = targets; }

  // Performs a command. Returns 1 when the code names a command, 0 otherwise.
  int Dispatch(int code, int down);

 private:
  CCommandTargets* targets_;
};
