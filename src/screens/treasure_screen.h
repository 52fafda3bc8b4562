#pragma once
// CModeRemix, the treasure screen: the 100 treasures of the variables "g_ts001" .. "g_ts100" (1 =
// collected), 20 at a time in five columns and four rows that scroll by rows with the up and down buttons
// or the knob. A collected treasure shows its picture and label from "treasure_sum.bmp", a missing one the
// locked cell of "item_main01.bmp". The background changes with the number collected; at 50 and at 100
// treasures a bonus button replays "sp1.txt" or "sp2.txt", after which the screen comes back as it was left.
//
// Parts of "system6-4.lib": 1 up, 2 down, 3 close, 4 close (without the change of music), 5 the first bonus
// (drawn and active from 50), 6 the second (at 100).

#include <cstdint>
#include <string>

#include "graphics/surface.h"
#include "screens/extras_screen.h"
#include "screens/layout_parts.h"

class CModeRemix : public CExtrasScreen {
 public:
  static constexpr const char* kTaskName = "CModeRemix::【おまけギャラリー】";
  static constexpr const char* kLayout = "system6-4.lib";
  static constexpr int kParts = 6;
  static constexpr int kTreasures = 100;
  static constexpr int kColumns = 5;
  static constexpr int kCells = 20;
  static constexpr int kLastRow = (kTreasures - kCells) / kColumns;  // 16: treasures 81 .. 100
  static constexpr int kKnobRange = 470;
  static constexpr int kKnobStep = 29;  // knob pixels per row
  static constexpr int kKnobX = 484, kKnobTop = 76, kKnobWidth = 18, kKnobHeight = 26;
  static constexpr int kFirstBonusAt = 50;
  static constexpr int kPlayMode = 4;
  enum Part : int { kNone = 0, kUp = 1, kDown = 2, kClose = 3, kBack = 4, kBonus1 = 5, kBonus2 = 6 };

  explicit CModeRemix(ExtrasHost host);
  ~CModeRemix() override;

  // False when already open. `fresh`: from the first row; otherwise the row of the last visit.
  bool Open(bool fresh);
  void Frame();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int Collected() const { return collected_; }
  int Row() const { return row_; }
  int KnobPosition() const { return knob_; }
  bool Dragging() const { return dragging_; }
  // The background picture for `collected` treasures.
  static std::string BackgroundName(int collected);
  // The variable of treasure `number` (1 .. 100): "g_ts001" ...
  static std::string VariableName(int number);

 private:
  void LoadPictures() override;
  void FreePictures() override;
  void DrawScreen(CDirectDrawSurface* target) override;
  void Closed() override;
  bool PartShown(int part) const;
  void HandleClick();
  void ScrollTo(int row);
  bool OnKnob(int mx, int my) const;

  bool fresh_ = true;
  bool with_music_ = false;  // closing fades system channel 0 out and starts the title music
  int collected_ = 0;
  int row_ = 0;
  int knob_ = 0;
  bool dragging_ = false;
  int grab_ = 0;
  bool have_[kTreasures + 1] = {};
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_, items_, treasures_;
};
