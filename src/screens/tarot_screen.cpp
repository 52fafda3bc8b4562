/*
 * Lets the player pick one of six shuffled cards. LoadPictures deals the entries into slots_ and
 * loads the pictures by slot; each DrawScreen then finds the card under the mouse, advances the
 * fades and, on a click, asks for confirmation. The answer is picked up by a later DrawScreen,
 * which reports the choice through host_.chosen. Selection and picture arrays go by slot number,
 * and slots_ translates a slot into its entry.
 */
#include "screens/tarot_screen.h"

#include <cstdio>
#include <cstdlib>

#include "core/constants.h"

namespace {

constexpr int kSlotX[CTarot::kSlots] = {614, 637, 548, 348, 291, 396};
constexpr int kSlotY[CTarot::kSlots] = {44, 224, 391, 424, 224, 61};
// The hover box of a card whose face and back pictures are both missing, so that the reading can still
// be left.
constexpr int kCardWidth = 160, kCardHeight = 260;

// The number has at least two digits: kind "r" and value 7 give "tarot_r07.bmp".
std::string CardName(const char* kind, int32_t value) {
  char name[32];
  std::snprintf(name, sizeof name, "tarot_%s%02d.bmp", kind, static_cast<int>(value));
  return name;
}

}  // namespace

// The base is initialised before host_, so it reads host.screen before the move empties it.
CTarot::CTarot(Host host) : COverlayScreen(host.screen, kTaskName, "CTarot"), host_(std::move(host)) {}

void CTarot::SlotPosition(int slot, int* x, int* y) {
  *x = kSlotX[slot];
  *y = kSlotY[slot];
}

// -1 marks a free slot. Each entry draws until it meets one: if entry 0 took slot 4 and entry 1
// draws 4 too, entry 1 draws again, so no entry is lost or doubled.
void CTarot::Shuffle(std::array<int, kSlots>* slots) {
  slots->fill(-1);
  for (int i = 0; i < kSlots; ++i) {
    int k;
    do {
      k = std::rand() % kSlots;
    } while ((*slots)[static_cast<size_t>(k)] != -1);
    (*slots)[static_cast<size_t>(k)] = i;
  }
}

std::string CTarot::FaceName(int32_t value) { return value <= 0 ? kCardBack : CardName("r", value); }

std::string CTarot::DescriptionName(int32_t value) { return value <= 0 ? kBlankDescription : CardName("s", value); }

// Null when the host has no entries or the slot is out of range; callers treat that as a card that
// cannot be chosen.
const TarotEntry* CTarot::EntryOfSlot(int slot) const {
  const std::array<TarotEntry, kTarotEntries>* entries = host_.entries ? host_.entries() : nullptr;
  if (!entries || slot < 0 || slot >= kSlots) return nullptr;
  return &(*entries)[static_cast<size_t>(slots_[static_cast<size_t>(slot)])];
}

void CTarot::LoadPictures() {
  auto load = host_.screen.load_picture;
  if (load) {
    load(kBackground, &background_);
    load(kCardBack, &back_);
  }
  // The deal must come before the loop, as EntryOfSlot reads slots_. It is done even without a
  // picture loader.
  Shuffle(&slots_);
  for (int k = 0; k < kSlots; ++k) {
    const TarotEntry* e = EntryOfSlot(k);
    int32_t value = e ? e->value : 0;
    size_t i = static_cast<size_t>(k);
    if (!load) continue;
    load(FaceName(value), &faces_[i]);
    load(DescriptionName(value), &descriptions_[i]);
    // The name may fill its array with no terminating zero, hence the bounded length.
    if (value > 0 && e->name[0]) load(std::string(e->name, strnlen(e->name, sizeof e->name)), &pictures_[i]);
  }
  current_ = previous_ = -1;
  picture_fade_ = description_fade_ = 0;
}

void CTarot::FreePictures() {
  background_.Release();
  back_.Release();
  for (size_t i = 0; i < kSlots; ++i) {
    faces_[i].Release();
    descriptions_[i].Release();
    pictures_[i].Release();
  }
}

int CTarot::HoverSlot() const {
  int mx = -1, my = -1;
  MousePosition(&mx, &my);
  // Where boxes overlap, the lowest slot wins. With the fallback size, slot 0 covers x 614 to 774
  // and y 44 to 304, so (700, 250) gives slot 0 although slot 1 contains it too.
  for (int k = 0; k < kSlots; ++k) {
    const TarotEntry* e = EntryOfSlot(k);
    if (!e || e->value <= 0) continue;
    const CDirectDrawSurface& face = faces_[static_cast<size_t>(k)];
    // A missing face is pointed at by the card back's box, so the card can still be chosen.
    const CDirectDrawSurface& box = face.HasSurface() ? face : back_;
    int w = box.HasSurface() ? box.Width() : kCardWidth;
    int h = box.HasSurface() ? box.Height() : kCardHeight;
    if (mx >= kSlotX[k] && mx <= kSlotX[k] + w && my >= kSlotY[k] && my <= kSlotY[k] + h) return k;
  }
  return -1;
}

void CTarot::DrawFaded(CDirectDrawSurface* target, CDirectDrawSurface* picture, int x, int y, int opacity) {
  if (!picture->HasSurface()) return;
  if (opacity < 255) {
    target->BitBltAlpha(x, y, picture->Width(), picture->Height(), picture, 0, 0, opacity);
  } else {
    target->Blt(x, y, picture->Width(), picture->Height(), picture, 0, 0, 2);
  }
}

void CTarot::DrawScreen(CDirectDrawSurface* target) {
  if (background_.HasSurface()) target->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  bool show_picture = true;
  if (DialogOpen()) {
    // The card being confirmed stays selected and keeps fading in.
    show_picture = current_ != -1;
  } else {
    int selection = -1;
    int answer = host_.screen.screens ? host_.screen.screens->YesNoAnswer() : 0;
    // A yes is only a choice when a card is selected (a stale answer with nothing pointed at is not).
    if (answer == 1 && current_ != -1 && state_ == kShown) {
      // Leaving kShown keeps this branch from running again. The host is given the entry number,
      // not the slot.
      state_ = kClosing;
      if (host_.chosen) host_.chosen(slots_[static_cast<size_t>(current_)]);
    } else {
      selection = HoverSlot();
      // A cross-fade needs a direct move from card to card. A frame over no card sets current_ to
      // -1, which then becomes previous_ at the next card.
      if (selection != -1 && selection != current_) {
        previous_ = current_;
        current_ = selection;
        picture_fade_ = description_fade_ = 0;
      }
    }
    // Clearing the answer in each frame without a dialog keeps an old yes from confirming a card
    // selected later.
    if (host_.reset_answer) host_.reset_answer();
    if (selection == -1) {
      previous_ = current_;
      current_ = -1;
      picture_fade_ = description_fade_ = 0;
      show_picture = false;
    }
  }
  if (show_picture) {
    // show_picture implies that current_ is a valid slot. Steps of 15 reach 255 in the 17th frame;
    // at 120 the new picture is drawn with 120 and the old one with 135.
    picture_fade_ += kPictureFadeStep;
    if (picture_fade_ < 255) {
      DrawFaded(target, &pictures_[static_cast<size_t>(current_)], kEntryPictureX, kEntryPictureY, picture_fade_);
      if (previous_ != -1)
        DrawFaded(target, &pictures_[static_cast<size_t>(previous_)], kEntryPictureX, kEntryPictureY,
                  255 - picture_fade_);
    } else {
      picture_fade_ = 255;
      DrawFaded(target, &pictures_[static_cast<size_t>(current_)], kEntryPictureX, kEntryPictureY, 255);
    }
  }
  for (int k = 0; k < kSlots; ++k) {
    size_t i = static_cast<size_t>(k);
    if (k == current_) {
      // Steps of 10 give 250 after 25 frames, and the cap makes the 26th exactly 255.
      description_fade_ = std::min(description_fade_ + kDescriptionFadeStep, 255);
      DrawFaded(target, &descriptions_[i], kDescriptionX, kDescriptionY, description_fade_);
      DrawFaded(target, &faces_[i], kSlotX[k], kSlotY[k], 255);
    } else {
      DrawFaded(target, &back_, kSlotX[k], kSlotY[k], 255);
    }
  }
  if (clicked_ && current_ != -1 && state_ == kShown && host_.screen.screens)
    host_.screen.screens->AskYesNo(kConfirmKind);
  // A click that could not be used is dropped, not saved for a later frame.
  clicked_ = false;
}
