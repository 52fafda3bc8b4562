#pragma once
// What the application asks of parts of the game that plug into it: the Yes/No dialog, the input entry
// and the debug viewers (the story answers through story/story_link.h). Until a part arrives the
// application uses the defaults here: a quit confirmation that answers yes at once, as the dialog itself
// does when confirmations are switched off, and viewers that say once in the log that they are missing.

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
  virtual void Toggle(int command);
};
