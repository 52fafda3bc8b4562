#pragma once
// CYesNoManager: the one modal confirmation of the game. A question picture chosen by its kind, with a yes
// and a no button composed onto it, fades in over the darkened screen; the player answers with the mouse,
// the arrow keys and Enter, or Esc (always no). Callers start it with Ask and poll IsOpen until it has
// closed, then read GetAnswer.

#include <cstdint>
#include <functional>

#include "core/game_task.h"
#include "graphics/surface.h"

class CPictureLoader;
class CSettingsBlock;

class CYesNoManager : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0xB0000000u;  // above every other screen
  static constexpr const char* kDescription = "CYesNoManager::【YESNOを管理】";
  static constexpr const char* kButtonPicture = "Dialog_yesno.bmp";
  static constexpr int kKinds = 10;
  enum Answer : int { kNone = 0, kYes = 1, kNo = 3 };

  // The dialog's geometry: the question picture on the screen and the two buttons on the picture.
  static constexpr int kPictureX = 378, kPictureY = 320, kPictureWidth = 272, kPictureHeight = 128;
  static constexpr int kButtonWidth = 128, kButtonHeight = 48;
  struct Button {
    int x, y;                // on the picture
    int normal_x, normal_y;  // in "Dialog_yesno.bmp"
    int lit_x, lit_y;
  };
  static constexpr Button kYesButton{8, 74, 0, 0, 128, 0};
  static constexpr Button kNoButton{136, 74, 0, 48, 128, 48};

  // The question picture of a kind, or null (kind 9 and kinds outside 0..9 have none).
  static const char* QuestionPicture(int kind);

  struct Services {
    CPictureLoader* pictures = nullptr;  // none: no picture is drawn, the keys and buttons still answer
    const CSettingsBlock* settings = nullptr;
    std::function<CDirectDrawSurface*()> target;  // the surface drawn on each frame
  };
  explicit CYesNoManager(Services services);

  // 1 when the question was answered at once (confirmations off: yes) or the dialog opened; 0 when a
  // dialog is already open.
  int Ask(int kind);
  bool IsOpen() const { return open_; }
  int GetAnswer() const { return answer_; }
  // Clears the answer of the last question (so that it cannot answer the next caller's).
  void ClearAnswer() { answer_ = kNone; }

  void DrawPhase();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

 private:
  bool Inside(const Button& button, int x, int y) const;
  void DrawButton(CDirectDrawSurface* target, const Button& button, bool lit);

  Services services_;
  bool open_ = false;
  int answer_ = kNone;
  bool clicked_ = false;
  bool mouse_moved_ = false;
  bool closing_ = false;
  int fade_ = 0;
  int kind_ = 0;
  CDirectDrawSurface question_;
  CDirectDrawSurface buttons_;
};
