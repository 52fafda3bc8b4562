#pragma once
// The system buttons: the button bar on the message window (auto, skip, log, save, load, config, ...) as
// the button set "system1.lib" lays it out. The manager draws the buttons onto the game's picture in their
// normal, mouse-over, pressed and disabled looks, follows the mouse, and turns a click into the command its
// name carries (through the command table and the dispatcher, as a release).
//
// Button set text (already unscrambled):
//   2 heading lines; one line per image (field 1 the picture name, "×" an empty slot); a line starting with
//   "□画像定義終了"; 9 heading lines; six lines per button (a header and five looks); a line starting with
//   "□定義終了".
//   Header: 1 "○" clickable, 2 name, 3 "○" draggable, 4 "絶対" top-level or the parent's number,
//           5 "非表示" hidden at start.
//   Look (0 normal, 1 mouse over, 2 pressed or latched, 3 disabled, 4 overlay over the hovered button):
//           1 image number, 2-3 x, y (added to the parent's same look), 4-5 source x, y, 6-7 width, height.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_task.h"
#include "screens/layout_parts.h"

class CDirectDrawSurface;

struct SystemButtonLook {
  int32_t x, y, source_x, source_y, width, height, image;
};

struct SystemButton {
  bool clickable = false;
  bool draggable = false;
  std::array<SystemButtonLook, 5> looks{};
  std::string name;  // at most 259 bytes
  int parent = -1;   // -1: top-level
  bool visible = true;
};

// A button set as its file gives it (no pictures loaded).
struct ButtonSet {
  static constexpr size_t kMaxTopLevel = 10;
  std::vector<std::string> images;  // picture names by number; "" for an empty slot
  std::vector<SystemButton> buttons;
  std::vector<int> top_level;  // the top-level buttons in file order (at most 10)
};

// Parses a button set. False, with `set` left empty, when the data is empty, an end marker is missing or a
// parent number names no other button; lines that are short of fields, numbers that are not numbers and
// top-level buttons past the tenth are reported in `problems` and read as they stand.
bool ParseButtonSet(const char* data, size_t size, ButtonSet* set, std::vector<LayoutProblem>* problems = nullptr);

class CSystemButtonManager : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0xA0000000u;
  static constexpr const char* kTaskName = "CSystemButtonManager::【システムボタンを管理】";
  // Buttons the manager leaves alone: 9 and its children are neither drawn nor hit, 20 is not drawn.
  static constexpr int kUndrawnGroup = 9;
  static constexpr int kUndrawnButton = 20;

  // What the buttons ask of the game around them.
  struct Host {
    std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
    std::function<bool()> yes_no_open;
    std::function<bool()> choice_shown;
    // The current message was never read and skipping unread text is switched off.
    std::function<bool()> skip_refused;
    std::function<bool()> backlog_empty;
    // Performs a command code as a release.
    std::function<void(int code)> dispatch;
  };

  explicit CSystemButtonManager(Host host);
  ~CSystemButtonManager() override;

  // Parses a button set and loads its pictures: 1, or 0 (the set stays empty) for a file that is not one.
  int LoadButtonSet(const char* data, size_t size, std::vector<LayoutProblem>* problems = nullptr);
  // Draws onto `target` from now on (the task joins the task list).
  void Attach(CDirectDrawSurface* target);
  // Leaves the task list and frees the pictures and buttons.
  void Detach();
  bool Attached() const { return target_ != nullptr; }

  void Frame();  // phase 0: the click
  void Draw();   // phase 1: drag, draw, advance the button edges
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // The button under the mouse, -1 for none or while the Yes/No dialog is open.
  int HitTestAtMouse() const;
  void SetGroupVisible(int group, bool visible);
  bool IsGroupVisible(int group) const;
  void GetButtonPosition(int button, int look, int* x, int* y) const;
  // The look a button is drawn in now (-1: not drawn).
  int LookOf(int button) const;

  void SetSkipLatched(bool on) { skip_latched_ = on; }
  void SetAutoLatched(bool on) { auto_latched_ = on; }
  int PressedButton() const { return pressed_; }
  int ButtonCount() const { return static_cast<int>(set_.buttons.size()); }
  int ImageCount() const { return static_cast<int>(set_.images.size()); }
  const SystemButton& Button(int button) const { return set_.buttons[static_cast<size_t>(button)]; }

 private:
  bool Visible(int button) const;
  bool Hidden(int button) const;  // excluded from drawing
  void DrawLook(int button, int look);
  void Clear();

  Host host_;
  ButtonSet set_;
  std::vector<std::unique_ptr<CDirectDrawSurface>> pictures_;
  CDirectDrawSurface* target_ = nullptr;
  int pressed_ = -1;
  int left_ = 0;  // 0 up, 3 just pressed, 1 held, 2 just released
  int right_ = 0;
  int last_x_ = 0, last_y_ = 0;
  bool skip_latched_ = false;
  bool auto_latched_ = false;
  std::string pending_;
};
