#pragma once
// CModeCg, the CG gallery: five groups of thumbnail pages ("CGリストグループ%d.csv"), whose entries unlock
// through script variables or through the event-CG seen bits. Clicking an open picture entry shows its
// pictures one after another over the whole screen (a larger picture follows the mouse); a script entry
// replays its script. Right click goes back from a picture to the list, and from the list to the title.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "screens/extras_lists.h"
#include "screens/layout_parts.h"
#include "story/story_link.h"

class CSoundChannels;

// What the extras screens draw on and ask; every member may be empty in tests.
struct ExtrasHost {
  std::function<CDirectDrawSurface*()> screen;
  std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
  // The unscrambled text of a layout file (system archive) or a list (data archive); false when missing.
  std::function<bool(std::string_view name, std::string* text)> load_layout;
  std::function<bool(std::string_view name, std::string* text)> load_list;
  std::function<int(std::string_view name)> variable;
  std::function<bool(std::string_view picture)> seen;
  // Replays a script in the given play mode; false when it cannot be played.
  std::function<bool(std::string_view script, int play_mode)> replay;
  CSoundChannels* sound = nullptr;
  // Plays "movie\NAME" full screen at the music volume; false when it does not start. Empty: no movies.
  std::function<bool(std::string_view path)> play_movie;
  // The title, the other extras screens and the Yes/No dialog.
  CStoryScreens* screens = nullptr;
};

class CModeCg : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr const char* kTaskName = "CModeCg::【ＣＧモード】";
  static constexpr const char* kLayout = "system6-1.lib";
  static constexpr int kParts = 24;
  static constexpr int kGroups = 5;
  static constexpr int kSlots = 12;
  static constexpr int kThumbHighlightOffset = 3915;
  static constexpr int kPlayMode = 1;

  enum Part : int {
    kNone = 0,
    kFirstTab = 13,
    kFirstPage = 18,
    kClose = 21,
    kNoAction = 22,
    kSceneList = 23,
    kMusic = 24
  };
  enum State : int { kOpening = 0, kList = 1, kViewing = 2, kClosing = 3, kClosed = 4 };

  explicit CModeCg(ExtrasHost host);
  ~CModeCg() override;

  // False when already open. `fresh`: group 0, page 0; otherwise the group and page of the last visit.
  bool Open(bool fresh);
  bool IsOpen() const { return open_; }

  void Frame();
  void Draw();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int State() const { return state_; }
  int Group() const { return group_; }
  int Page() const { return page_; }
  int SelectedPart() const { return selected_; }
  // Whether entry slot `slot` (0 .. 11) of the shown page is open (and not empty).
  bool SlotUnlocked(int slot) const;
  // The picture being viewed ("" in the list).
  const std::string& ViewedPicture() const { return viewed_name_; }

  const LayoutPart& PartRecord(int part) const { return parts_[part]; }

 private:
  void BuildPage();
  void HandleClick();
  void Hover(int mx, int my);
  bool ShowPicture(int index);
  void Close();
  void LeaveTo(StoryScreen screen);
  bool PartActive(int part) const;
  int LookOf(int part) const;
  const ExtrasEntry* SlotEntry(int slot) const;

  ExtrasHost host_;
  bool open_ = false;
  int state_ = kOpening;
  int group_ = 0, page_ = 0;
  int selected_ = kNone;
  bool pressed_ = false, clicked_ = false, right_clicked_ = false;
  int viewed_entry_ = -1, viewed_index_ = 0;
  std::string viewed_name_;
  int view_x_ = 0, view_y_ = 0, speed_x_ = 0, speed_y_ = 0;
  std::vector<ExtrasPage> list_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface page_picture_, clean_, faces_, page_icons_, function_chip_, thumbs_, view_;
};
