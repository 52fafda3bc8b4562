#pragma once
// CModeCg, the CG gallery: five groups of thumbnail pages ("CGリストグループ%d.csv"), whose entries unlock
// through script variables or through the event-CG seen bits. Clicking an open picture entry shows its
// pictures one after another over the whole screen (a larger picture follows the mouse); a script entry
// replays its script. Right click goes back from a picture to the list, and from the list to the title. The
// Tab key opens the treasure screen, which no part of the gallery or the title offers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"
#include "screens/extras_lists.h"
#include "screens/extras_screen.h"
#include "screens/layout_parts.h"

class CModeCg : public CExtrasScreen {
 public:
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
  enum : int { kList = kShown, kViewing = 2 };  // beside the states of every overlay screen

  explicit CModeCg(ExtrasHost host);
  ~CModeCg() override;

  // False when already open. `fresh`: group 0, page 0; otherwise the group and page of the last visit.
  bool Open(bool fresh);

  void Frame();
  // The Tab key at the list opens the treasure screen; the rest as every extras screen.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int Group() const { return group_; }
  int Page() const { return page_; }
  // Whether entry slot `slot` (0 .. 11) of the shown page is open (and not empty).
  bool SlotUnlocked(int slot) const;
  // The picture being viewed ("" in the list).
  const std::string& ViewedPicture() const { return viewed_name_; }

  const LayoutPart& PartRecord(int part) const { return parts_[part]; }

 private:
  void LoadPictures() override;
  void FreePictures() override;
  void DrawScreen(CDirectDrawSurface* target) override;
  void Closed() override;
  void BuildPage();
  void HandleClick();
  bool ShowPicture(int index);
  void BackToList();
  bool PartActive(int part) const;
  const ExtrasEntry* SlotEntry(int slot) const;

  bool fresh_ = true;
  bool treasure_key_ = false;
  int group_ = 0, page_ = 0;
  int viewed_entry_ = -1, viewed_index_ = 0;
  std::string viewed_name_;
  int view_x_ = 0, view_y_ = 0, speed_x_ = 0, speed_y_ = 0;
  std::vector<ExtrasPage> list_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface page_picture_, clean_, faces_, page_icons_, function_chip_, thumbs_, view_;
};
