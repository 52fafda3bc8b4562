#pragma once
// The three message windows of the story: each a frame picture at a position, a page of text rasterised
// once into its text surface and typed out cell by cell, and for window 0 the speaker name plate and the
// animated click-wait icon. The game main task owns one MessageDisplay, feeds it the story text and draws it
// every frame after the scene (Draw).
//
// Typing speed s (from the configuration): 0..9 start one character every 10 - s frames, 10, 11 start s - 9
// characters per frame, 12 shows the page at once. Each started character fades in over ten frames. A
// window hidden by its own flag keeps showing its text; hiding all windows (the player's "window off")
// makes frames, plates and text transparent. Frame fades drop by 255 per frame.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/message_record.h"
#include "presentation/message_text.h"

class CPictureLoader;
class TextRenderer;

class MessageDisplay {
 public:
  static constexpr int kWindows = 3;
  static constexpr int kNameWidth = 256;
  static constexpr int kNameHeight = 36;
  static constexpr int kNameSize = 28;
  static constexpr int kNamePlateX = 18;
  static constexpr int kNamePlateY = 12;
  static constexpr int kIconWidth = 24;
  static constexpr int kIconHeight = 32;
  static constexpr int kIconFrames = 8;
  static constexpr int kIconX = 950;
  static constexpr int kIconY = 126;
  static constexpr int kDefaultFontSize = 24;
  static constexpr const char* kDefaultFrame = "window.bmp";
  static constexpr const char* kWaitIcon = "pageicon.bmp";
  static constexpr const char* kFaceName = "ＭＳ ゴシック";

  struct Window {
    CDirectDrawSurface image;  // the frame (no surface: no frame)
    CDirectDrawSurface text;   // the rasterised page, 1024 x 768 with alpha
    MessageRecord record;      // the page, window position and settings
  };

  MessageDisplay(TextRenderer* renderer, MessageText* text, CPictureLoader* pictures);
  MessageDisplay(const MessageDisplay&) = delete;
  MessageDisplay& operator=(const MessageDisplay&) = delete;

  // Creates the text and name surfaces and loads the click-wait icon. 1 on success.
  int Initialise();
  // The windows as a new game has them: hidden, text colour `colour`, size 24 everywhere, home (0, 0),
  // horizontal, aligned to the start, no picture (window 0: the default frame); window 0 current.
  void NewGame(const uint8_t colour[3]);
  // Window 0's default frame: "window.bmp" recoloured (pure magenta takes the window colour) with its
  // alpha value 93 replaced by the opacity (percent of 255).
  void LoadDefaultFrame(int red, int green, int blue, int opacity_percent);

  // ---- configuration and story state ----
  void SetTextSpeed(int speed) { text_speed_ = speed; }
  int TextSpeed() const { return text_speed_; }
  void SetSkipMode(bool on) { skip_ = on; }
  void SetGlobalHide(bool on) { global_hide_ = on; }
  bool GlobalHide() const { return global_hide_; }
  void SetClickWait(bool on) { click_wait_ = on; }
  bool ClickWait() const { return click_wait_; }
  // Where a page goes when it is cleared (the backlog).
  void SetBacklogSink(std::function<void(const MessageRecord&)> sink) { backlog_ = std::move(sink); }
  // The clock time at which the last character of a page was started (for auto mode).
  uint32_t TypedTime() const { return typed_time_; }

  // ---- windows ----
  // The raw current window number (it is kept even outside 0..2, where it selects no window).
  int Current() const { return current_; }
  void SetCurrent(int n);
  // The current window, or null when the number is outside 0..2.
  Window* CurrentWindow();
  Window* At(int n) { return n >= 0 && n < kWindows ? &windows_[n] : nullptr; }
  MessageRecord& ChoiceRecord() { return choice_; }
  CDirectDrawSurface& NameSurface() { return name_; }

  // Applies the window's colour, size, direction, face and home position to the text engine and the
  // renderer, then recomputes the text area.
  void ApplySettings(int n);
  void ApplyCurrentSettings() { ApplySettings(current_); }
  // The text area from the window's frame: width - 2 x home x, height - home y (unchanged without frame).
  void RecomputeArea(int n);
  // Loads a frame picture for the current window (its old one is released first); 1 on success.
  int LoadWindowImage(std::string_view file);

  // ---- the page ----
  // Appends text to the current window's page (nothing without a current window).
  void AppendText(std::string_view text);
  void AppendRuby(std::string_view base, std::string_view ruby);
  void AppendIcon(std::string_view name);
  // Stores the speaker name and draws it into the name plate.
  void SetSpeakerName(std::string_view name);
  bool HasText();
  // The page waits for a click: the record takes the window's direction.
  void OnKeyWait();
  // Rasterises the current window's page (the read colour when `read_colour`).
  void FinishPage(bool read_colour);
  // Shows every character of the current window at once; false when nothing changed.
  bool ShowAll();
  bool AllShown();
  // Moves window n's page to the backlog (when it has text), clears it and the name plate.
  void ClearWindow(int n);

  // Draws windows 2, 1, 0 onto the target and types the pages on.
  void Draw(CDirectDrawSurface* target);

 private:
  void DrawWindow(int n, CDirectDrawSurface* target);
  void ClearName();
  void Type(MessageRecord* record);

  TextRenderer* renderer_;
  MessageText* text_;
  CPictureLoader* pictures_;
  Window windows_[kWindows];
  MessageRecord choice_;
  CDirectDrawSurface name_;
  CDirectDrawSurface wait_icon_;
  int current_ = 0;
  int text_speed_ = 7;
  bool skip_ = false;
  bool global_hide_ = false;
  bool click_wait_ = false;
  int type_counter_ = 0;
  int icon_counter_ = 0;
  int icon_frame_ = 0;
  uint32_t typed_time_ = 0;
  std::function<void(const MessageRecord&)> backlog_;
};

// The task that draws the message display every frame after the scene: the overlays that belong above the
// scene (the eye animations and zoom views), windows 2, 1, 0, then what lies above them (the choice display).
// It runs beside the game main task, so the windows stay on screen while the game main task waits for a
// transition; screens over the game suspend it.
class CDrawMessage : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x90000000u;
  static constexpr const char* kDescription = "CDrawMessage::【メッセージ表示を管理】";

  explicit CDrawMessage(MessageDisplay* display);
  // Where it draws (asked every frame: the display's surface may be made anew).
  void SetTarget(std::function<CDirectDrawSurface*()> target) { target_ = std::move(target); }
  void SetOverlays(std::function<void(CDirectDrawSurface*)> below, std::function<void(CDirectDrawSurface*)> above) {
    below_ = std::move(below);
    above_ = std::move(above);
  }
  void DrawPhase();

 private:
  MessageDisplay* display_;
  std::function<CDirectDrawSurface*()> target_;
  std::function<void(CDirectDrawSurface*)> below_;
  std::function<void(CDirectDrawSurface*)> above_;
};
