#pragma once
// What the application asks of parts of the game that plug into it: the Yes/No dialog, the input entry
// and the debug viewers (the story answers through story/story_link.h). The application asks its questions
// through the game's Yes/No dialog (app/yes_no_quit.h); tests plug in their own. The viewers say once in
// the log that they are missing.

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
  // 1 = quit (or yes to the story's question), 2 = return to the title, other values: keep playing.
  virtual int Result() const { return result_; }
  virtual void SetResult(int result) { result_ = result; }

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
