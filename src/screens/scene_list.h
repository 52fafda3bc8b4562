#pragma once
// CModeScene, the scene replay list: three pages of ten scenes ("回想リストグループ1.csv"); a scene opens
// when one of its variables is 1, and a click replays its script. After the replay the list comes back on
// the page it was left on.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "screens/extras_lists.h"
#include "screens/extras_screen.h"
#include "screens/layout_parts.h"

class CModeScene : public CExtrasScreen {
 public:
  static constexpr const char* kTaskName = "CModeScene::【回想モード】";
  static constexpr const char* kLayout = "system6-2.lib";
  static constexpr const char* kList = "回想リストグループ1.csv";
  static constexpr int kParts = 16;
  static constexpr int kSlots = 10;
  static constexpr int kPages = 3;
  static constexpr int kThumbHighlightOffset = 675;
  static constexpr int kPlayMode = 2;
  enum Part : int { kNone = 0, kPrevious = 11, kNext = 12, kClose = 13, kGallery = 14, kNoAction = 15, kMusic = 16 };

  explicit CModeScene(ExtrasHost host);
  ~CModeScene() override;

  bool Open(bool fresh);
  void Frame();

  int Page() const { return page_; }
  int LastSlot() const { return last_slot_; }
  bool SlotUnlocked(int slot) const;

 private:
  void LoadPictures() override;
  void FreePictures() override;
  void DrawScreen(CDirectDrawSurface* target) override;
  void Closed() override;
  void BuildPage();
  void HandleClick();
  const ExtrasEntry* SlotEntry(int slot) const;

  bool fresh_ = true;
  int page_ = 0;
  int last_slot_ = -1;
  std::vector<ExtrasPage> list_;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface page_picture_, clean_, thumbs_, function_chip_;
};
