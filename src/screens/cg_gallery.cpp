/*
 * Runs a paged thumbnail list and a full-screen picture view as one state machine. Opening, or
 * choosing another tab or page, goes through BuildPage, which composes the open thumbnails into
 * the page picture once, so that DrawScreen only blits the result and adds the buttons and the
 * highlight. Frame reads the input once per frame: in the list it passes clicks to HandleClick,
 * and in the view it scrolls the picture and steps through the entry with ShowPicture. The current
 * page, list and viewed entry are shared by these steps, and SlotEntry is the one bounds-checked
 * way from a slot to its entry.
 */
#include "screens/cg_gallery.h"

#include <algorithm>
#include <cstdio>

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "platform/messages.h"
#include "screens/title_screen.h"

namespace {

constexpr const char* kGroupNames[CModeCg::kGroups] = {"akane", "shizuku", "hinata", "tsubame", "other"};
constexpr const char* kFaces = "album_faceicon.bmp";
constexpr const char* kPageIcons = "album_pageicon.bmp";
constexpr const char* kFunctionChip = "function_chip.bmp";
constexpr const char* kThumbs = "album_thumb.bmp";
constexpr int kFaceSize = 56;
constexpr int kFaceX = 776, kFaceY = 12;
constexpr int kMusicChannel = 1;
constexpr int kMaxScrollStep = 20;

// The gallery's state survives closing: a replay returns to the same group and page.
int g_last_group = 0;
int g_last_page = 0;

std::string ListName(int group) {
  char name[64];
  std::snprintf(name, sizeof name, "CGリストグループ%d.csv", group + 1);
  return name;
}

// Both numbers count from 0 and the file name from 1: group 1, page 0 gives "album_shizuku01.bmp".
// The "0" is fixed text, so the name has two digits only for pages 0 to 8.
std::string PageName(int group, int page) {
  return std::string("album_") + kGroupNames[group] + "0" + std::to_string(page + 1) + ".bmp";
}

// One step of the large-picture scroll: the speed grows by one a frame up to the limit and falls back to
// zero at the target.
void ScrollTowards(int target, int* shown, int* speed) {
  if (*shown == target) {
    *speed = 0;
    return;
  }
  *speed = std::min(*speed + 1, kMaxScrollStep);
  // Clamping to the target lets the equality test above end the scroll. From rest at 0 towards 5
  // the position goes 1, 3, 5, the last step being cut from 3 to 2.
  if (*shown < target) {
    *shown = std::min(*shown + *speed, target);
  } else {
    *shown = std::max(*shown - *speed, target);
  }
}

}  // namespace

CModeCg::CModeCg(ExtrasHost host) : CExtrasScreen(std::move(host), kTaskName, "CModeCg") {
  SetHandler(0, &CModeCg::Frame);
}

CModeCg::~CModeCg() = default;

bool CModeCg::Open(bool fresh) {
  if (IsOpen()) return false;
  // Stored before OpenScreen, since LoadPictures reads it to choose between group 0, page 0 and
  // the remembered place.
  fresh_ = fresh;
  return OpenScreen();
}

void CModeCg::LoadPictures() {
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeCg::Open");
  group_ = fresh_ ? 0 : g_last_group;
  page_ = fresh_ ? 0 : g_last_page;
  if (host_.load_picture) {
    host_.load_picture(kFaces, &faces_);
    host_.load_picture(kPageIcons, &page_icons_);
    host_.load_picture(kFunctionChip, &function_chip_);
    host_.load_picture(kThumbs, &thumbs_);
  }
  selected_ = kNone;
  treasure_key_ = false;
  viewed_entry_ = -1;
  viewed_name_.clear();
  StartTitleMusicUnless(kMusicChannel);
  // Comes last because it needs the part rectangles, the thumbnail sheet and the group and page
  // set above.
  BuildPage();
}

void CModeCg::FreePictures() {
  for (CDirectDrawSurface* s : {&page_picture_, &clean_, &faces_, &page_icons_, &function_chip_, &thumbs_, &view_})
    s->Release();
}

// The entry of a slot on the current page, or nullptr for a slot outside 0..11 or a page the list
// lacks. The pointer leads into list_, so it must not be kept across BuildPage, which replaces the
// list.
const ExtrasEntry* CModeCg::SlotEntry(int slot) const {
  if (slot < 0 || slot >= kSlots || page_ >= static_cast<int>(list_.size())) return nullptr;
  return &list_[static_cast<size_t>(page_)].entries[static_cast<size_t>(slot)];
}

bool CModeCg::SlotUnlocked(int slot) const {
  const ExtrasEntry* entry = SlotEntry(slot);
  return entry && ExtrasEntryUnlocked(*entry, host_.variable, host_.seen);
}

void CModeCg::BuildPage() {
  g_last_group = group_;
  g_last_page = page_;
  const std::string picture = PageName(group_, page_);
  if (!host_.load_picture || !host_.load_picture(picture, &page_picture_))
    page_picture_.Create(kScreenWidth, kScreenHeight);
  if (!page_picture_.HasSurface()) page_picture_.Create(kScreenWidth, kScreenHeight);
  // Copied before a thumbnail is drawn, so clean_ keeps the bare page.
  clean_.Create(page_picture_.Width(), page_picture_.Height());
  clean_.Blt(0, 0, page_picture_.Width(), page_picture_.Height(), &page_picture_, 0, 0, 0);
  list_ = ReadList(ListName(group_), kGalleryShape);
  for (int s = 0; s < kSlots; ++s) {
    const ExtrasEntry* entry = SlotEntry(s);
    if (!entry) continue;
    // Part 0 means no part, so slot s is part s + 1.
    const LayoutLook& r = parts_[s + 1].looks[0];
    if (entry->kind == ExtrasEntry::Kind::kEmpty) {
      page_picture_.Blt(r.x, r.y, r.width, r.height, &clean_, r.x, r.y, 0);
    } else if (ExtrasEntryUnlocked(*entry, host_.variable, host_.seen)) {
      // The sheet has four thumbnails to a row and numbers them through the pages: page 1, slot 6
      // is e = 18, column 2 of row 4. A locked entry gets no blit and keeps what the page picture
      // shows there.
      const int e = page_ * kSlots + s;
      page_picture_.Blt(r.x, r.y, r.width, r.height, &thumbs_, (e % 4) * r.width, (e / 4) * r.height, 0);
    }
  }
}

bool CModeCg::PartActive(int part) const {
  // The third page button exists only in the last group; elsewhere it is neither selectable nor
  // drawn.
  if (part == kFirstPage + 2) return group_ == kGroups - 1;
  return part >= 1 && part <= kParts;
}

void CModeCg::Frame() {
  if (!IsOpen()) return;
  int mx = 0, my = 0;
  MousePosition(&mx, &my);
  switch (state_) {
    case kList:
      selected_ = PartUnderMouse(parts_, kParts, [this](int p) { return PartActive(p); });
      if (right_clicked_) {
        state_ = kClosing;
      } else if (treasure_key_) {
        LeaveTo(StoryScreen::kTreasure);
      } else if (clicked_) {
        HandleClick();
      }
      break;
    case kViewing: {
      const int w = view_.Width(), h = view_.Height();
      // The mouse position is scaled to the part of the picture that overhangs the screen: halfway
      // across the screen shows the middle. The clamp covers a mouse outside the window, and a
      // picture that fits stays at 0.
      const int tx = w > kScreenWidth ? std::clamp(mx * (w - kScreenWidth) / kScreenWidth, 0, w - kScreenWidth) : 0;
      const int ty = h > kScreenHeight ? std::clamp(my * (h - kScreenHeight) / kScreenHeight, 0, h - kScreenHeight) : 0;
      ScrollTowards(tx, &view_x_, &speed_x_);
      ScrollTowards(ty, &view_y_, &speed_y_);
      // A left click tries the next picture; when none is left to show, or it fails to load, the
      // view returns to the list.
      if (right_clicked_ || (clicked_ && !ShowPicture(viewed_index_ + 1))) BackToList();
      break;
    }
    default: break;
  }
  // Dropped each frame, so a Tab released while a picture is shown does not act later in the list.
  treasure_key_ = false;
  EndOfFrame();
}

int CModeCg::OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                       platform::LPARAM lparam) {
  if (message == platform::WM_KEYUP && wparam == platform::VK_TAB && !DialogOpen()) treasure_key_ = true;
  return CExtrasScreen::OnMessage(window, message, wparam, lparam);
}

void CModeCg::BackToList() {
  // Back on the list with the cross-fade of the opening.
  state_ = kList;
  viewed_name_.clear();
  FadeToNewLook();
}

void CModeCg::HandleClick() {
  const int part = selected_;
  if (part >= kFirstTab && part < kFirstTab + kGroups) {
    if (part - kFirstTab != group_) {
      group_ = part - kFirstTab;
      // Back to the first page, as the new group may not have the page that was open.
      page_ = 0;
      BuildPage();
    }
    return;
  }
  if (part >= kFirstPage && part < kFirstPage + 3) {
    if (part - kFirstPage != page_) {
      page_ = part - kFirstPage;
      BuildPage();
    }
    return;
  }
  switch (part) {
    case kClose: state_ = kClosing; return;
    case kSceneList: LeaveTo(StoryScreen::kSceneList); return;
    case kMusic:
      if (host_.sound) {
        host_.sound->SystemStop(0, 1000);
        host_.sound->SystemStop(kMusicChannel, 1000);
      }
      LeaveTo(StoryScreen::kMusicRoom);
      return;
    default: break;
  }
  // Also ends clicks on no part and on kNoAction. An unlocked slot has an entry, so the
  // dereference below cannot meet nullptr.
  if (part < 1 || part > kSlots || !SlotUnlocked(part - 1)) return;
  const ExtrasEntry& entry = *SlotEntry(part - 1);
  if (entry.kind == ExtrasEntry::Kind::kScript) {
    Replay(entry.script, kPlayMode);
    return;
  }
  viewed_entry_ = part - 1;
  ShowPicture(0);
}

// Shows the first permitted picture at or after `index`. With only items 0 and 3 seen, a click on
// item 0 asks for 1 and gets 3. On false the state is unchanged, and the caller decides where to
// go.
bool CModeCg::ShowPicture(int index) {
  const ExtrasEntry* entry = SlotEntry(viewed_entry_);
  if (!entry) return false;
  const size_t count = entry->items.size();
  size_t i = static_cast<size_t>(std::max(index, 0));
  // One seen picture opens the entry, and only the seen ones are shown.
  if (!entry->all_pictures)
    while (i < count && !(host_.seen && host_.seen(entry->items[i]))) ++i;
  if (i >= count) return false;
  if (!host_.load_picture || !host_.load_picture(entry->items[i], &view_)) {
    EngineLog().Write("CModeCg : " + entry->items[i] + " を読み込めません");
    return false;
  }
  viewed_index_ = static_cast<int>(i);
  viewed_name_ = entry->items[i];
  view_x_ = view_y_ = speed_x_ = speed_y_ = 0;
  state_ = kViewing;
  FadeToNewLook();  // the gallery waits for the fade
  return true;
}

void CModeCg::Closed() {
  if (host_.sound) {
    host_.sound->SystemStop(0, 0);
    host_.sound->SystemStop(kMusicChannel, 0);
    host_.sound->SystemPlay(kMusicChannel, CTitle::kMusic, 0, 0);
    host_.sound->SystemStop(5, 500);
  }
  OpenTitle();
}

void CModeCg::DrawScreen(CDirectDrawSurface* screen) {
  if (state_ == kViewing && view_.HasSurface()) {
    screen->Clear(0, 0, 0);
    // A picture smaller than the screen is drawn at the top left, and the clear above leaves the
    // rest black.
    screen->Blt(0, 0, std::min(view_.Width(), kScreenWidth), std::min(view_.Height(), kScreenHeight), &view_, view_x_,
                view_y_, 0);
    return;
  }
  if (page_picture_.HasSurface()) screen->Blt(0, 0, kScreenWidth, kScreenHeight, &page_picture_, 0, 0, 0);
  if (faces_.HasSurface()) screen->Blt(kFaceX, kFaceY, kFaceSize, kFaceSize, &faces_, kFaceSize * group_, 0, 2);
  for (int p = kFirstTab; p <= kParts; ++p) {
    if (!PartActive(p)) continue;
    const int look = LookOf(p, selected_);
    // A negative source_x marks a look without a picture.
    if (parts_[p].looks[look].source_x < 0) continue;
    if (p < kFirstPage) {
      DrawPart(parts_[p], look, &faces_, screen, 1);
    } else if (p < kClose) {
      DrawPart(parts_[p], look, &page_icons_, screen, 1);
    } else {
      DrawPart(parts_[p], look, &function_chip_, screen, 2);
    }
  }
  if (selected_ >= 1 && selected_ <= kSlots && SlotUnlocked(selected_ - 1)) {
    const LayoutLook& r = parts_[selected_].looks[0];
    const int e = page_ * kSlots + selected_ - 1;
    // The highlighted thumbnails repeat the same grid further down the sheet: page 0, slot 5 reads
    // column 1, one row height plus 3915 down.
    screen->Blt(r.x, r.y, r.width, r.height, &thumbs_, (e % 4) * r.width, (e / 4) * r.height + kThumbHighlightOffset,
                0);
  }
}
