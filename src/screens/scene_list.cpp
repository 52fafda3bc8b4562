/*
 * Shows the replayable scenes page by page and starts the chosen one. BuildPage composes the page
 * into page_picture_, pasting in the thumbnails of unlocked scenes, and must run again whenever
 * page_ changes; DrawScreen copies that picture and adds the buttons and the highlight. Frame
 * picks the part under the mouse and hands a click to HandleClick, which turns the page, leaves
 * for another screen or replays a scene.
 */
#include "screens/scene_list.h"

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "screens/title_screen.h"

namespace {

constexpr const char* kThumbs = "scene_thumb.bmp";
constexpr const char* kFunctionChip = "function_chip.bmp";
constexpr int kMusicChannel = 1;
constexpr uint32_t kMusicFadeMs = 1000;

}  // namespace

CModeScene::CModeScene(ExtrasHost host) : CExtrasScreen(std::move(host), kTaskName, "CModeScene") {
  SetHandler(0, &CModeScene::Frame);
}

CModeScene::~CModeScene() = default;

bool CModeScene::Open(bool fresh) {
  if (IsOpen()) return false;
  fresh_ = fresh;
  return OpenScreen();
}

void CModeScene::LoadPictures() {
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeScene::Open");
  // Without fresh_ the page last shown is kept.
  if (fresh_) page_ = 0;
  if (host_.load_picture) {
    host_.load_picture(kThumbs, &thumbs_);
    host_.load_picture(kFunctionChip, &function_chip_);
  }
  selected_ = kNone;
  StartTitleMusicUnless(kMusicChannel);
  BuildPage();
}

void CModeScene::FreePictures() {
  for (CDirectDrawSurface* s : {&page_picture_, &clean_, &thumbs_, &function_chip_}) s->Release();
}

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
  // A missing page picture is replaced by a newly created surface, so the thumbnails still have
  // somewhere to go.
  if (!host_.load_picture || !host_.load_picture(picture, &page_picture_) || !page_picture_.HasSurface()) {
    page_picture_.Create(kScreenWidth, kScreenHeight);
  }
  // Copied before the loop pastes anything, so clean_ holds the page without thumbnails.
  clean_.Create(page_picture_.Width(), page_picture_.Height());
  clean_.Blt(0, 0, page_picture_.Width(), page_picture_.Height(), &page_picture_, 0, 0, 0);
  list_ = ReadList(kList, kSceneListShape);
  for (int s = 0; s < kSlots; ++s) {
    const ExtrasEntry* entry = SlotEntry(s);
    if (!entry) continue;
    const LayoutLook& r = parts_[s + 1].looks[0];
    if (entry->kind == ExtrasEntry::Kind::kEmpty) {
      page_picture_.Blt(r.x, r.y, r.width, r.height, &clean_, r.x, r.y, 0);
    } else if (SlotUnlocked(s)) {
      // Scenes are numbered through the pages, and the sheet holds five thumbnails a row: number 7
      // is column 2, row 1, both counted from 0. A locked scene gets none and leaves the page's
      // own picture visible.
      const int f = page_ * kSlots + s;
      page_picture_.Blt(r.x, r.y, r.width, r.height, &thumbs_, (f % 5) * r.width, (f / 5) * r.height, 2);
    }
  }
}

void CModeScene::Frame() {
  if (!IsOpen()) return;
  if (state_ == kShown) {
    selected_ = PartUnderMouse(parts_, kParts);
    // A right click wins over a left click in the same frame.
    if (right_clicked_) {
      state_ = kClosing;
    } else if (clicked_) {
      HandleClick();
    }
  }
  EndOfFrame();
}

void CModeScene::HandleClick() {
  switch (selected_) {
    case kPrevious:
    case kNext:
      page_ = (page_ + (selected_ == kNext ? 1 : kPages - 1)) % kPages;
      BuildPage();
      return;
    case kClose: state_ = kClosing; return;
    case kGallery: LeaveTo(StoryScreen::kGallery); return;
    case kMusic:
      if (host_.sound) {
        host_.sound->SystemStop(0, kMusicFadeMs);
        host_.sound->SystemStop(kMusicChannel, kMusicFadeMs);
      }
      LeaveTo(StoryScreen::kMusicRoom);
      return;
    default: break;
  }
  // Passing this check also means SlotEntry is not null for the replay below.
  if (selected_ < 1 || selected_ > kSlots || !SlotUnlocked(selected_ - 1)) return;
  last_slot_ = selected_ - 1;
  if (host_.sound) {
    host_.sound->SystemStop(0, 0);
    host_.sound->SystemStop(kMusicChannel, kMusicFadeMs);
  }
  // The story keeps the page and slot for the replay's scene variables.
  if (host_.scene_chosen) host_.scene_chosen(page_, last_slot_);
  Replay(SlotEntry(last_slot_)->script, kPlayMode);
}

void CModeScene::Closed() {
  if (host_.sound) {
    // Both channels are cut without a fade, and the title music is started before the title opens.
    host_.sound->SystemStop(0, 0);
    host_.sound->SystemStop(kMusicChannel, 0);
    host_.sound->SystemPlay(kMusicChannel, CTitle::kMusic, 0, 0);
  }
  OpenTitle();
}

void CModeScene::DrawScreen(CDirectDrawSurface* screen) {
  if (page_picture_.HasSurface()) screen->Blt(0, 0, kScreenWidth, kScreenHeight, &page_picture_, 0, 0, 0);
  for (int p = kPrevious; p <= kParts; ++p) {
    const int look = LookOf(p, selected_);
    // A look with a negative source_x is not drawn at all.
    if (parts_[p].looks[look].source_x >= 0) DrawPart(parts_[p], look, &function_chip_, screen, 2);
  }
  if (selected_ >= 1 && selected_ <= kSlots && SlotUnlocked(selected_ - 1)) {
    const LayoutLook& r = parts_[selected_].looks[0];
    // selected_ is a part number, one more than the slot. The highlight goes onto the screen and
    // not into page_picture_, so it is gone once the mouse moves off.
    const int f = page_ * kSlots + selected_ - 1;
    screen->Blt(r.x, r.y, r.width, r.height, &thumbs_, (f % 5) * r.width, (f / 5) * r.height + kThumbHighlightOffset,
                2);
  }
}
