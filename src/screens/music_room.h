#pragma once
// CModeSound, the music room: up to 17 items of "サウンドリスト.csv" as buttons. A music item plays looping
// on system channel 1 (a click on the playing item stops it), a script item replays its script, a movie
// item plays the movie full screen. The function buttons go to the gallery and the scene list; close and
// right click go back to the title.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "screens/extras_lists.h"
#include "screens/extras_screen.h"
#include "screens/layout_parts.h"

class CModeSound : public CExtrasScreen {
 public:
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
  void Frame();

  int CurrentItem() const { return current_; }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  void LoadPictures() override;
  void FreePictures() override;
  void DrawScreen(CDirectDrawSurface* target) override;
  void Closed() override;
  void HandleClick();
  void PlayItem(int item);
  int ItemLook(int part) const;

  int current_ = -1;
  bool movie_reported_ = false;
  std::vector<std::string> items_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_, chip_, function_chip_;
};
