#pragma once
// What the application asks of parts of the game that plug into it: the story (game main task), the
// Yes/No dialog, the key map with its command dispatcher and the debug viewers. Each part implements its
// interface when it arrives; until then the application uses the defaults here, which describe a game in
// which that part is not running (no story, no viewers) and a quit confirmation that answers yes at once,
// as the dialog itself does when confirmations are switched off.

class CStoryLink {
 public:
  virtual ~CStoryLink() = default;
  virtual bool IsGameMainRunning() { return false; }
  virtual bool IsWheelEnabled() { return false; }
  virtual bool IsChoiceShown() { return false; }
  virtual bool IsPanicShowing() { return false; }
  // Play mode of the interpreter (0..6).
  virtual int PlayMode() { return 0; }
  virtual void StopAutoModes() {}
  virtual void OnDeactivated() {}
  virtual void ReturnToTitle() {}
  // Before the first frame: default settings, variables, option file, screen mode and sound settings.
  virtual void PrepareAtStartup() {}
  // After the last frame: write the option file and end the game.
  virtual void AtExit() {}
  virtual void Release() {}
};

class CQuitDialog {
 public:
  virtual ~CQuitDialog() = default;
  // Asks the quit question (kind 0, or 1 from the scene list and the music room); 0 if refused.
  virtual int Ask(int kind) {
    (void)kind;
    result_ = 1;
    return 1;
  }
  virtual bool IsOpen() const { return false; }
  // 1 = quit, 2 = return to the title, other values: keep playing.
  int Result() const { return result_; }
  void SetResult(int result) { result_ = result; }

 private:
  int result_ = 0;
};

class CInputDispatch {
 public:
  virtual ~CInputDispatch() = default;
  // One input slot (0..35) with its down flag, from keys, mouse buttons and the wheel.
  virtual void OnInput(int slot, int down) = 0;
};

class CViewerLink {
 public:
  virtual ~CViewerLink() = default;
  // Shows or hides the viewer of a menu command (40157, 40159, 40162, 40164).
  virtual void Toggle(int command) { (void)command; }
};
