#pragma once
// CConfig, the configuration screen: 54 parts of "system3-1.lib" on "SETTINGS_chip.bmp", with sliders for
// the volumes (per kind and per character), dot bars for the text and auto speeds, colour counters and a
// preview of the message window. Every change is applied at once; "option.dat" is written when it closes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/screen_fade.h"
#include "screens/layout_parts.h"
#include "story/settings_block.h"
#include "story/story_link.h"

class CConfig : public CGameTask {
 public:
  static constexpr const char* kTaskName = "CConfig::【コンフィグ】";
  static constexpr const char* kLayoutName = "system3-1.lib";
  static constexpr const char* kBackground = "settings_BG.bmp";
  static constexpr const char* kChip = "SETTINGS_chip.bmp";
  static constexpr const char* kPreviewPicture = "subwindow_chip.bmp";
  static constexpr int kParts = 54;

  struct Services {
    std::function<CDirectDrawSurface*()> screen;
    std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
    std::function<bool(std::string_view name, std::string* text)> load_layout;
    CSettingsBlock* settings = nullptr;
    // After the working copy went into the settings block: the display mode, the sound and the windows
    // follow it.
    std::function<void()> apply;
    std::function<bool()> is_fullscreen;
    std::function<void()> stop_auto;
    std::function<void()> write_option_file;
    // The Yes/No dialog (the title question of part 3).
    CStoryScreens* screens = nullptr;
    std::function<void()> return_to_title;
    std::function<void()> title_music;
    // Redraws the owner's screen (the game's picture) into `into` for the closing fade; false when the owner
    // is not the game main task.
    std::function<bool(CTask* owner, CDirectDrawSurface* into)> redraw_owner;
    // Sample text of the preview: draws text at (x, y) of the surface, `size` pixels, in a colour.
    std::function<void(CDirectDrawSurface*, std::string_view, int x, int y, int size, const uint8_t rgb[3])> draw_text;
    std::string sample_text = "サンプル";
  };

  explicit CConfig(Services services);
  ~CConfig() override;

  // Refused (false) when the screen is open already. `callback` on `owner` runs when it has closed.
  template <class T>
  bool Open(T* owner, void (T::*callback)(), bool from_title) {
    if (open_) return false;
    SetOwner(owner);
    SetCompletion(callback);
    OpenScreen(from_title);
    return true;
  }
  // Closes at once without the closing picture (leaving the game).
  void Close();
  bool IsOpen() const { return open_; }

  void Frame();  // phase 0: hover and the title question
  void Draw();   // phase 1: the state machine
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // For tests.
  const CSettingsBlock& Working() const { return work_; }
  int State() const { return state_; }
  int Selected() const { return selected_; }
  const LayoutPart& Part(int part) const { return parts_[part]; }

 private:
  void OpenScreen(bool from_title);
  void DrawScreen(CDirectDrawSurface& target);
  void ClickPart(int part);
  void ApplySettings();
  void BuildPreview();
  void StepCounter(int part, int step);
  void HandleBarsAndSliders(int mx, int my);
  void DrawPair(CDirectDrawSurface& target, int first, bool second_active);
  void DrawCounter(CDirectDrawSurface& target, int value, int x, int y);
  void Leave();

  Services services_;
  bool open_ = false;
  bool from_title_ = false;
  int state_ = 0;
  int selected_ = 0;
  bool pressed_ = false;
  bool clicked_ = false;
  bool title_question_ = false;
  int drag_lock_ = -1;  // the slider a drag started on
  uint32_t repeat_start_ = 0;
  int repeat_part_ = 0;
  bool preview_dirty_ = true;
  presentation::CScreenFade fade_;
  CSettingsBlock work_;
  CSettingsBlock backup_;
  CSettingsBlock defaults_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_;
  CDirectDrawSurface chip_;
  CDirectDrawSurface preview_source_;
  CDirectDrawSurface preview_;
};
