#pragma once
// CTarot, the tarot reading: the six entries of the game main task lie face down in a ring, in a new order
// at every opening. Pointing at a card turns it over, fades its description in on the left and its entry
// picture in at the top, cross-fading from the card pointed at before; clicking it and confirming chooses
// it, and the story goes on at the file and label the script attached to that card. A card of value 0 or
// less stays face down and cannot be chosen; a right click does not leave the reading.

#include <array>
#include <string>

#include "screens/overlay_screen.h"
#include "story/story_records.h"

class CTarot final : public COverlayScreen {
 public:
  static constexpr const char* kTaskName = "CTarot::【コンフィグ】";
  static constexpr const char* kBackground = "sys_trtbg.bmp";
  static constexpr const char* kCardBack = "tarot_r99.bmp";
  static constexpr const char* kBlankDescription = "tarot_s99.bmp";
  static constexpr int kSlots = kTarotEntries;
  static constexpr int kConfirmKind = 9;
  static constexpr int kEntryPictureX = 200, kEntryPictureY = 0;
  static constexpr int kDescriptionX = 12, kDescriptionY = 172;
  static constexpr int kPictureFadeStep = 15, kDescriptionFadeStep = 10;

  struct Host {
    OverlayScreenHost screen;
    // The game main task's six entries.
    std::function<const std::array<TarotEntry, kTarotEntries>*()> entries;
    // The player chose entry `entry`: the story jumps to it and records the result.
    std::function<void(int entry)> chosen;
    // Sets the dialog's answer back to 0.
    std::function<void()> reset_answer;
  };

  explicit CTarot(Host host);

  template <class T>
  int Open(T* owner, void (T::*callback)()) {
    return OpenWith(owner, callback);
  }

  static void SlotPosition(int slot, int* x, int* y);
  // Fills `slots` with a permutation of 0..5: slot k shows entry slots[k].
  static void Shuffle(std::array<int, kSlots>* slots);
  // The face and description names of a card value (the card back for 0 or less).
  static std::string FaceName(int32_t value);
  static std::string DescriptionName(int32_t value);

  const std::array<int, kSlots>& SlotTable() const { return slots_; }
  int CurrentSlot() const { return current_; }
  int PreviousSlot() const { return previous_; }
  int PictureFade() const { return picture_fade_; }
  int DescriptionFade() const { return description_fade_; }
  // The slot under the mouse whose card can be chosen, -1 for none.
  int HoverSlot() const;

 private:
  void DrawScreen(CDirectDrawSurface* target) override;
  void LoadPictures() override;
  void FreePictures() override;
  // The reading is left only by choosing a card.
  void RightClicked() override {}
  const TarotEntry* EntryOfSlot(int slot) const;
  void DrawFaded(CDirectDrawSurface* target, CDirectDrawSurface* picture, int x, int y, int opacity);

  Host host_;
  std::array<int, kSlots> slots_{};
  int current_ = -1, previous_ = -1;
  int picture_fade_ = 0, description_fade_ = 0;
  CDirectDrawSurface background_;
  CDirectDrawSurface back_;
  std::array<CDirectDrawSurface, kSlots> faces_;
  std::array<CDirectDrawSurface, kSlots> descriptions_;
  std::array<CDirectDrawSurface, kSlots> pictures_;
};
