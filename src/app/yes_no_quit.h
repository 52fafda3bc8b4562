#pragma once
// The application's questions (quit, and the story's title question) asked through the game's Yes/No
// dialog.

#include "app/app_seams.h"
#include "screens/yes_no_dialog.h"

class CYesNoQuitDialog final : public CQuitDialog {
 public:
  explicit CYesNoQuitDialog(CYesNoManager* dialog) : dialog_(dialog) {}
  int Ask(int kind) override { return dialog_->Ask(kind); }
  bool IsOpen() const override { return dialog_->IsOpen(); }
  // A result set by the application (the panic screen's own question) comes first; otherwise yes is 1.
  int Result() const override {
    int own = CQuitDialog::Result();
    if (own != 0) return own;
    return !dialog_->IsOpen() && dialog_->GetAnswer() == CYesNoManager::kYes ? 1 : 0;
  }
  void SetResult(int result) override {
    CQuitDialog::SetResult(result);
    if (result == 0) dialog_->ClearAnswer();
  }

 private:
  CYesNoManager* dialog_;
};
