#pragma once
// CModeSound, the music room: up to 17 items of "サウンドリスト.csv" as buttons. A music item plays looping
// on system channel 1 (a click on the playing item stops it), a script item replays its script, a movie
// item plays the movie full screen. The function buttons go to the gallery and the scene list; close and
// right click go back to the title.

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "screens/cg_gallery.h"
#include "screens/extras_lists.h"
#include "screens/layout_parts.h"

class CModeSound : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr const char* kTaskName = "CModeSound::【サウンドモード】";
  static constexpr const char* kLayout = "system6-3.lib";
  static constexpr const char* kList = "サウンドリスト.csv";
  static constexpr int kParts = 21;
  static constexpr int kItemParts = 17;
  static constexpr int kPlayMode = 3;
  enum Part : int { kNone = 0, kClose = 18, kGallery = 19, kSceneList = 20, kNoAction = 21 };

  explicit CModeSound(ExtrasHost host);
  ~CModeSound() override;

  bool Open();
  bool IsOpen() const { return open_; }
  void Frame();
  void Draw();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int CurrentItem() const { return current_; }
  int SelectedPart() const { return selected_; }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  void HandleClick();
  void PlayItem(int item);
  void Close();
  void LeaveTo(StoryScreen screen);
  int LookOf(int part) const;

  ExtrasHost host_;
  bool open_ = false;
  int current_ = -1;
  int selected_ = kNone;
  bool pressed_ = false, clicked_ = false, right_clicked_ = false;
  bool movie_reported_ = false;
  std::vector<std::string> items_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_, chip_, function_chip_;
};
