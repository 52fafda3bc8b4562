#pragma once
// CTitle, the title menu: the background picture, five menu parts ("system4.lib" on "title_chip.bmp") that
// fade in one after another, the title music, and the demo. At boot the demo plays first; after a minute
// without input at the menu it plays again. The menu starts the story, opens the load screen, the extras
// and the configuration, or asks to quit.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/transition_fades.h"
#include "screens/layout_parts.h"
#include "story/story_link.h"

class CSoundChannels;

class CTitle : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr const char* kTaskName = "CTitle::【タイトル】";
  static constexpr int kParts = 5;
  static constexpr uint32_t kFadeMs = 300;
  static constexpr uint32_t kIdleMs = 60000;
  static constexpr const char* kLayout = "system4.lib";
  static constexpr const char* kBackground = "title_bg04.bmp";
  static constexpr const char* kChip = "title_chip.bmp";
  static constexpr const char* kMusic = "bgm02.ogg";
  static constexpr const char* kExtrasMusic = "bgm12.ogg";
  static constexpr const char* kSelectSound = "TITLE_SE.ogg";
  static constexpr const char* kDemo = "demo.txt";
  static constexpr const char* kStory = "main.txt";

  enum Part : int { kNone = 0, kNewGame = 1, kLoad = 2, kExtras = 3, kConfig = 4, kQuit = 5 };

  struct Host {
    // The picture on screen, where the title draws and the fades run.
    std::function<CDirectDrawSurface*()> screen;
    std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
    // The unscrambled text of a layout file; false when there is none.
    std::function<bool(std::string_view name, std::string* text)> load_layout;
    CSoundChannels* sound = nullptr;
    // Starts the story on a script (demo: in play mode 5, where any command ends it); false when the
    // script cannot be played.
    std::function<bool(std::string_view script, bool demo)> start_story;
    // The load screen, the extras and the configuration (false: not opened, the menu stays).
    CStoryScreens* screens = nullptr;
    std::function<void()> request_quit;
    // The save chosen on the load screen opened from the title ("" for none), and starting the story from
    // it (false: not started, the title shows again).
    std::function<std::string()> chosen_save;
    std::function<bool(const std::string& file)> start_from_save;
  };

  explicit CTitle(Host host);
  ~CTitle() override;

  // Shows the title: with `skip_demo` the parts fade in, else the demo plays first.
  void Open(bool skip_demo);
  void StartTitleMusic();

  void Frame();
  void Draw();
  // Every fade and screen the title hands over to calls this back.
  void Resume();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // The tasks the title puts in the task list: itself and its fade (the owner unlinks them at the end).
  std::array<CTask*, 2> Tasks() { return {this, &fade_}; }

  int State() const { return state_; }
  int SelectedPart() const { return selected_; }
  const LayoutPart& PartRecord(int part) const { return parts_[part]; }
  // The look a part is drawn in (0 normal, 1 selected, 2 selected and held).
  int LookOf(int part) const;

 private:
  void ComposeParts(int count);
  void FadeTo(uint32_t ms, int next);
  void HandleClick();
  void Hover();
  bool OpenScreenFromTitle(StoryScreen screen);
  void PlaySelectSound();
  void StopMusic(uint32_t fade_ms);

  Host host_;
  int state_ = 0;
  int next_state_ = 0;   // where a fade goes on
  int fade_from_ = 0;    // the state that started it
  bool fading_ = false;  // Resume is the fade's callback (else a screen's)
  int selected_ = kNone;
  bool pressed_ = false;
  bool clicked_ = false;
  bool right_clicked_ = false;
  bool mouse_moved_ = false;
  uint32_t idle_since_ = 0;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_;
  CDirectDrawSurface chip_;
  CDirectDrawSurface compose_;
  CDirectDrawSurface before_;
  presentation::CUpdateCross fade_;
};
