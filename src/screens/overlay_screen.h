#pragma once
// The common life of the full-screen screens that open over the game or the title (affection, tarot, the
// flow chart, the extras): opened with an owner and its completion callback (or alone), they cross-fade in
// over 500 ms from the picture on screen, draw themselves every frame, and cross-fade back to the game's
// picture before they leave the task list and the owner resumes. During each fade the screen is out of the
// task list; the fade puts it back. A screen whose look changes at once (the flow chart's pages, a picture
// of the gallery) cross-fades to its new look the same way.
//
// States: 0 opening, 1 shown, 3 closing, 4 closed; a screen may use other states of its own (2, 5 ...),
// in which it is drawn as when shown.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/screen_fade.h"
#include "screens/layout_parts.h"
#include "story/story_link.h"

struct OverlayScreenHost {
  // The picture on screen (the display's secondary surface).
  std::function<CDirectDrawSurface*()> screen;
  std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
  // The Yes/No dialog and the story's other screens.
  CStoryScreens* screens = nullptr;
  // Redraws the owner's screen (the game's picture) into `into` for the closing fade; false when the owner
  // is not the game main task (the screen then closes without a fade).
  std::function<bool(CTask* owner, CDirectDrawSurface* into)> redraw_owner;
};

class COverlayScreen : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr uint32_t kFadeMs = 500;
  enum State : int { kOpening = 0, kShown = 1, kClosing = 3, kClosed = 4 };

  COverlayScreen(OverlayScreenHost host, const char* task_name, const char* receiver_name,
                 uint32_t priority = kPriority);
  ~COverlayScreen() override;

  // Leaves the task list without resuming anyone and frees the pictures (leaving the game).
  void Close();
  int State() const { return state_; }
  // Out of the task list for its opening or closing fade.
  bool Fading() const { return fade_.Running(); }
  // Left button down: pressed; left button up with the Yes/No dialog closed: clicked; right button up with
  // the dialog closed: RightClicked (consumed); right button down: consumed.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;
  // Asks the screen to close as its close button does.
  void RequestClose() {
    if (state_ == kShown) state_ = kClosing;
  }

 protected:
  // Opens the screen: 0 when it is already in the task list.
  template <class T>
  int OpenWith(T* owner, void (T::*callback)()) {
    if (Listed()) return 0;
    SetOwner(owner);
    if (owner && callback) SetCompletion(callback);
    BeginOpen();
    return 1;
  }
  // Opens the screen with nobody to resume: 0 when it is already in the task list.
  int OpenAlone();
  // Draws the shown screen onto `target`.
  virtual void DrawScreen(CDirectDrawSurface* target) = 0;
  virtual void LoadPictures() = 0;
  virtual void FreePictures() = 0;
  // The screen has closed by itself (not by Close) and is about to leave the task list.
  virtual void Closed() {}
  // The right button was released (the Yes/No dialog closed): closes, unless the screen says otherwise.
  virtual void RightClicked() { RequestClose(); }
  // The next shown frame is drawn on a spare surface and cross-faded to from the picture on screen.
  void FadeToNewLook() { refade_ = true; }
  // The highest-numbered part of parts[1 .. count] under the mouse for which `active` holds (every part
  // without it), 0 when none or while the Yes/No dialog is open.
  int PartUnderMouse(const LayoutPart* parts, int count, const std::function<bool(int)>& active = {}) const;
  // The look of a part: 1 when it is `selected`, 2 when it is also pressed, else 0.
  int LookOf(int part, int selected) const {
    if (part != selected) return 0;
    return pressed_ ? 2 : 1;
  }
  // Open: in the task list, or out of it only for one of its fades.
  bool Listed() const { return open_; }
  bool DialogOpen() const { return host_.screens && host_.screens->IsYesNoOpen(); }
  void MousePosition(int* x, int* y) const;
  void Draw();  // phase 1: the state machine

  OverlayScreenHost host_;
  int state_ = kClosed;
  bool clicked_ = false;
  bool pressed_ = false;
  bool right_clicked_ = false;  // for screens whose RightClicked leaves the close to their frame

 private:
  void BeginOpen();
  // Cross-fades from the picture on screen to `to`; false when there is nothing to fade on.
  bool FadeTo(CDirectDrawSurface* to);
  // Closed by itself: Closed, then Leave.
  void Finished();
  void Leave();

  CDirectDrawSurface after_;
  presentation::CScreenFade fade_;
  uint32_t priority_;
  bool open_ = false;
  bool refade_ = false;
};
