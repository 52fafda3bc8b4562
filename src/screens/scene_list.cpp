/*
 * Shows a paged picture list whose unlocked slots replay a script, with buttons to turn pages or
 * go to other screens. OnMessage records presses and releases as flags, Frame finds the part under
 * the mouse and acts on the flags, and Draw paints the result. BuildPage composes a page once,
 * thumbnails included, so it has to run again whenever page_ changes. open_ changes together with
 * the task's Start and Finish, which lets Open refuse a second start.
 */
#include "screens/scene_list.h"

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "core/mouse.h"
#include "platform/messages.h"
#include "screens/title_screen.h"

using namespace platform;

namespace {

constexpr const char* kThumbs = "scene_thumb.bmp";
constexpr const char* kFunctionChip = "function_chip.bmp";
constexpr int kMusicChannel = 1;
constexpr uint32_t kFadeMs = 1000;

}  // namespace

CModeScene::CModeScene(ExtrasHost host) : host_(std::move(host)) {
  SetName(kTaskName);
  SetReceiverName("CModeScene");
  SetHandler(0, &CModeScene::Frame);
  SetHandler(1, &CModeScene::Draw);
}

CModeScene::~CModeScene() = default;

bool CModeScene::Open(bool fresh) {
  if (open_) return false;
  open_ = true;
  Start(kPriority);
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeScene::Open");
  if (fresh) page_ = 0;
  if (host_.load_picture) {
    host_.load_picture(kThumbs, &thumbs_);
    host_.load_picture(kFunctionChip, &function_chip_);
  }
  selected_ = kNone;
  pressed_ = clicked_ = right_clicked_ = false;
  if (host_.sound && !host_.sound->SystemIsPlaying(kMusicChannel))
    host_.sound->SystemPlay(kMusicChannel, CTitle::kMusic, 0, 0);
  // Comes last because it needs the part rectangles, page_ and the thumbnail sheet to be in place.
  BuildPage();
  return true;
}

// Null for a slot outside 0 to 9, or when the list has no such page, as after a failed load. The
// pointer goes into list_ and is dead once BuildPage has cleared it.
const ExtrasEntry* CModeScene::SlotEntry(int slot) const {
  if (slot < 0 || slot >= kSlots || page_ >= static_cast<int>(list_.size())) return nullptr;
  return &list_[static_cast<size_t>(page_)].entries[static_cast<size_t>(slot)];
}

bool CModeScene::SlotUnlocked(int slot) const {
  const ExtrasEntry* entry = SlotEntry(slot);
  return entry && ExtrasEntryUnlocked(*entry, host_.variable, host_.seen);
}

void CModeScene::BuildPage() {
  const std::string picture = "scene_page0" + std::to_string(page_ + 1) + ".bmp";
  if (!host_.load_picture || !host_.load_picture(picture, &page_picture_) || !page_picture_.HasSurface()) {
    page_picture_.Create(kScreenWidth, kScreenHeight);
  }
  // The copy is taken before thumbnails go in, so it holds the bare page.
  clean_.Create(page_picture_.Width(), page_picture_.Height());
  clean_.Blt(0, 0, page_picture_.Width(), page_picture_.Height(), &page_picture_, 0, 0, 0);
  list_.clear();
  std::string text;
  if (host_.load_list && host_.load_list(kList, &text)) {
    std::vector<std::string> problems;
    list_ = ParseExtrasList(text, kSceneListShape, &problems);
    for (const std::string& problem : problems) EngineLog().Write(std::string(kList) + ": " + problem);
  }
  for (int s = 0; s < kSlots; ++s) {
    const ExtrasEntry* entry = SlotEntry(s);
    if (!entry) continue;
    const LayoutLook& r = parts_[s + 1].looks[0];
    if (entry->kind == ExtrasEntry::Kind::kEmpty) {
      page_picture_.Blt(r.x, r.y, r.width, r.height, &clean_, r.x, r.y, 0);
    } else if (SlotUnlocked(s)) {
      // The sheet runs five thumbnails to a row through all pages: page_ 1, slot 3 gives f = 13,
      // so column 3, row 2. A locked slot is not painted, and the page picture shows through.
      const int f = page_ * kSlots + s;
      page_picture_.Blt(r.x, r.y, r.width, r.height, &thumbs_, (f % 5) * r.width, (f / 5) * r.height, 2);
    }
  }
}

int CModeScene::LookOf(int part) const {
  if (part != selected_) return 0;
  return pressed_ ? 2 : 1;
}

void CModeScene::Frame() {
  int mx = 0, my = 0;
  Mouse().GetPosition(&mx, &my);
  selected_ = kNone;
  // With the Yes/No dialog open selected_ stays kNone, so a click finds no part. The loop has no
  // break, so where parts overlap the highest number wins.
  if (!(host_.screens && host_.screens->IsYesNoOpen()))
    for (int p = 1; p <= kParts; ++p)
      if (PartContains(parts_[p], mx, my)) selected_ = p;
  if (right_clicked_) {
    Close();
  } else if (clicked_) {
    HandleClick();
  }
  // Cleared in each pass, so a release acts once at most; a right click wins over a left one.
  clicked_ = right_clicked_ = false;
}

void CModeScene::HandleClick() {
  switch (selected_) {
    case kPrevious:
    case kNext:
      // Going back adds kPages - 1 rather than subtracting 1, so the remainder does not go
      // negative: from page 0, (0 + 2) % 3 = 2.
      page_ = (page_ + (selected_ == kNext ? 1 : kPages - 1)) % kPages;
      BuildPage();
      return;
    case kClose: Close(); return;
    case kGallery: LeaveTo(StoryScreen::kGallery); return;
    case kMusic:
      if (host_.sound) {
        host_.sound->SystemStop(0, kFadeMs);
        host_.sound->SystemStop(kMusicChannel, kFadeMs);
      }
      LeaveTo(StoryScreen::kMusicRoom);
      return;
    default: break;
  }
  if (selected_ < 1 || selected_ > kSlots || !SlotUnlocked(selected_ - 1)) return;
  last_slot_ = selected_ - 1;
  if (host_.sound) {
    host_.sound->SystemStop(0, 0);
    host_.sound->SystemStop(kMusicChannel, kFadeMs);
  }
  if (host_.replay && host_.replay(SlotEntry(last_slot_)->script, kPlayMode)) {
    open_ = false;
    Finish();
  }
}

void CModeScene::LeaveTo(StoryScreen screen) {
  open_ = false;
  Finish();
  // This task has already finished when the next screen opens; if that fails, it starts again so
  // that the player is not left without a screen.
  if (!host_.screens || !host_.screens->OpenScreen(screen, this)) {
    open_ = true;
    Start(kPriority);
  }
}

void CModeScene::Close() {
  if (host_.sound) {
    host_.sound->SystemStop(0, 0);
    host_.sound->SystemStop(kMusicChannel, 0);
    host_.sound->SystemPlay(kMusicChannel, CTitle::kMusic, 0, 0);
  }
  open_ = false;
  Finish();
  if (host_.screens) host_.screens->OpenScreen(StoryScreen::kTitleWithoutIntro, nullptr);
}

void CModeScene::Draw() {
  CDirectDrawSurface* screen = host_.screen ? host_.screen() : nullptr;
  if (!screen || !screen->HasSurface()) return;
  if (page_picture_.HasSurface()) screen->Blt(0, 0, kScreenWidth, kScreenHeight, &page_picture_, 0, 0, 0);
  // Slot thumbnails are part of the page picture, so the loop starts at the first button after
  // them. A negative source_x marks a look that is not drawn.
  for (int p = kPrevious; p <= kParts; ++p) {
    const int look = LookOf(p);
    if (parts_[p].looks[look].source_x >= 0) DrawPart(parts_[p], look, &function_chip_, screen, 2);
  }
  if (selected_ >= 1 && selected_ <= kSlots && SlotUnlocked(selected_ - 1)) {
    const LayoutLook& r = parts_[selected_].looks[0];
    const int f = page_ * kSlots + selected_ - 1;
    screen->Blt(r.x, r.y, r.width, r.height, &thumbs_, (f % 5) * r.width, (f / 5) * r.height + kThumbHighlightOffset,
                2);
  }
}

int CModeScene::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  const bool dialog = host_.screens && host_.screens->IsYesNoOpen();
  switch (message) {
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
      // A release while the dialog is open is dropped, so answering it does not also click the
      // list.
      if (!dialog) {
        clicked_ = true;
        pressed_ = false;
      }
      break;
    case WM_RBUTTONUP:
      if (!dialog) right_clicked_ = true;
      break;
    default: break;
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}
