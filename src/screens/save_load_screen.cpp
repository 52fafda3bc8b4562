/*
 * Lets the player pick a save slot and saves to it or loads from it. Open restores the last page
 * and cursor and starts the task; OnMessage records the buttons, InputStep settles an answered
 * question and finds the part under the mouse, and Frame acts on the click, draws and steps phase_
 * from opening to finishing. A question is not waited for: OnSlotClick notes the operation in
 * pending_, and a later InputStep performs it once the dialog has closed with yes.
 */
#include "screens/save_load_screen.h"

#include <vector>

#include "core/mouse.h"
#include "graphics/effects.h"
#include "graphics/pixel_format.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "screens/yes_no_dialog.h"
#include "story/game_main.h"
#include "story/save_file.h"

namespace {

// Counted from 0: this is the slot with file number 9 * 10 + 9 = 99, on the page displayed as 10.
constexpr int kQuickSavePage = 9;
constexpr int kQuickSaveSlot = 9;
constexpr int kInfoX = 156, kInfoY = 574;
constexpr int kFrameSourceY = 196, kFrameWidth = 192, kFrameHeight = 199;
constexpr int kEmptySourceY = 396;
constexpr int kDigitWidth = 24, kDigitHeight = 40, kDigitY = 42;
constexpr int kDigitX[2] = {538, 563};

// The thumbnail of a save file as a picture, and what the info line shows of it; false when there is none.
bool ReadThumbnail(const std::string& path, CDirectDrawSurface* out, story::SaveSummary* summary_out) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, &bytes, nullptr, story::kMaxSaveBytes)) return false;
  story::SaveSummary& summary = *summary_out;
  if (!story::DecodeSaveSummary(bytes.data(), bytes.size(), &summary)) return false;
  // The pixels are written straight into `out`, which must already have a surface of thumbnail
  // size; Open creates them before FillThumbnails runs.
  const int n = out->BytesPerPixel();
  for (int y = 0; y < story::kThumbnailHeight; ++y) {
    // The save stores its rows bottom up, so y = 0 reads the last stored row. Rows lie
    // kThumbnailRowBytes apart, and the three bytes of a pixel go to PackColour in reverse order.
    const uint8_t* in = summary.thumbnail.data() + (story::kThumbnailHeight - 1 - y) * story::kThumbnailRowBytes;
    uint8_t* row = out->PixelRow(y);
    for (int x = 0; x < story::kThumbnailWidth; ++x, in += 3, row += n)
      graphics::StorePixel(row, n, graphics::PackColour(out->Format(), in[2], in[1], in[0]));
  }
  return true;
}

}  // namespace

CSaveLoad::CSaveLoad(Host host) : host_(std::move(host)) {
  SetName("CSaveLoad");
  SetHandler(0, &CSaveLoad::InputStep);
  SetHandler(1, &CSaveLoad::Frame);
}

CSaveLoad::~CSaveLoad() = default;

// Slots are numbered through all the pages: page 3, slot 4 is number 34.
std::string CSaveLoad::SlotFile(int page, int slot) { return story::SaveSlotFileName(page * kSlots + slot); }

// The owner tells the two uses apart: over the game a load goes straight to the game and closing
// fades to its picture, over the title the chosen file is only recorded.
bool CSaveLoad::FromGame() const { return host_.game && GetOwner() == host_.game; }

bool CSaveLoad::Open(int mode, CGameTask* owner) {
  if (running_ || !host_.game) return false;
  mode_ = mode == kLoad ? kLoad : kSave;
  CSettingsBlock& settings = host_.game->Settings();
  page_ = settings.Int(CSettingsBlock::kSavePage);
  cursor_ = settings.Int(CSettingsBlock::kSaveCursor);
  // The option file may hold anything: a page or cursor outside the screen starts at the first slot.
  if (page_ < 0 || page_ >= kPages) page_ = 0;
  // -1 is let through as no slot selected; Perform does nothing with it.
  if (cursor_ < -1 || cursor_ >= kSlots) cursor_ = 0;
  pending_ = kNothing;
  pressed_ = released_ = false;
  hovered_ = 0;
  chosen_file_.clear();
  std::string text;
  parts_ = {};
  second_parts_ = {};
  if (host_.load_layout && host_.load_layout(kLayout, &text))
    ReadPartList(text.data(), text.size(), parts_.data(), kParts);
  if (host_.load_layout && host_.load_layout(kSecondLayout, &text))
    ReadPartList(text.data(), text.size(), second_parts_.data(), kParts);
  if (host_.load_picture) {
    host_.load_picture(mode_ == kSave ? "save_BG.bmp" : "load_BG.bmp", &background_);
    host_.load_picture(kChip, &chip_);
    host_.load_picture(kPageIcons, &page_icons_);
  }
  for (CDirectDrawSurface& t : thumbnails_)
    if (!t.HasSurface()) t.Create(story::kThumbnailWidth, story::kThumbnailHeight);
  FillThumbnails();
  SetOwner(owner);
  phase_ = kOpening;
  running_ = true;
  Start(kPriority);
  return true;
}

void CSaveLoad::Close() {
  if (!running_) return;
  running_ = false;
  // A running fade would otherwise put the task back on the list after it has finished.
  fade_.Cancel();
  Finish();
}

bool CSaveLoad::SlotExists(int slot) const { return filled_[static_cast<size_t>(slot)]; }

void CSaveLoad::FillThumbnails() {
  for (int s = 0; s < kSlots; ++s) {
    story::SaveSummary summary;
    const size_t k = static_cast<size_t>(s);
    // The file is read only if it exists, and one that cannot be read or decoded counts as an
    // empty slot.
    filled_[k] = host_.game->SaveExists(SlotFile(page_, s)) &&
                 ReadThumbnail(host_.game->SavePath(SlotFile(page_, s)), &thumbnails_[k], &summary);
    info_[k] =
        filled_[k] ? SlotInfo{story::FormatSaveTime(summary.time), summary.scene_title, summary.preview} : SlotInfo{};
  }
}

// The date at (x, y), the scene title 250 to the right, then at most four lines of the preview below.
void CSaveLoad::DrawSlotInfo(CDirectDrawSurface* target, const SlotInfo& info) {
  if (!host_.draw_text) return;
  constexpr int kSize = 24;
  host_.draw_text(target, info.time, kInfoX, kInfoY, kSize);
  host_.draw_text(target, info.title, kInfoX + 250, kInfoY, kSize);
  size_t start = 0;
  for (int line = 0; line < 4 && start <= info.preview.size(); ++line) {
    // Each pass takes the text up to the next line break and skips the break's two characters. For
    // "ab", a break and "cd", the lines start at 0 and 4; with no further break end becomes 6 and
    // start 8, past the size, which ends the loop.
    size_t end = info.preview.find("\r\n", start);
    if (end == std::string::npos) end = info.preview.size();
    host_.draw_text(target, std::string_view(info.preview).substr(start, end - start), kInfoX,
                    kInfoY + 48 + line * kSize, kSize);
    start = end + 2;
  }
}

void CSaveLoad::InputStep() {
  if (phase_ != kRunning) return;
  // The title button's question answered yes: the game is left from here, without closing the screen first.
  if (FromGame() && host_.title_return_check && host_.title_return_check()) return;
  CYesNoManager* dialog = host_.yes_no;
  const bool dialog_open = dialog && dialog->IsOpen();
  // An operation waits here until its question has closed. Both pending_ and the answer are
  // cleared whatever was answered, so one yes performs one operation.
  if (!dialog_open && pending_ != kNothing) {
    if (dialog && dialog->GetAnswer() == CYesNoManager::kYes) Perform(pending_);
    pending_ = kNothing;
    if (dialog) dialog->ClearAnswer();
  }
  // Reset before the dialog check, so no part stays highlighted behind an open question.
  hovered_ = 0;
  if (dialog_open) return;
  int x = 0, y = 0;
  Mouse().GetPosition(&x, &y);
  for (int p = 1; p <= kParts; ++p)
    if (PartContains(parts_[static_cast<size_t>(p)], x, y)) hovered_ = p;
}

void CSaveLoad::Perform(int operation) {
  if (cursor_ < 0) return;
  const std::string file = SlotFile(page_, cursor_);
  CSettingsBlock& settings = host_.game->Settings();
  settings.SetInt(CSettingsBlock::kSavePage, page_);
  settings.SetInt(CSettingsBlock::kSaveCursor, cursor_);
  if (operation == kLoadPending) {
    phase_ = kClosing;
    if (FromGame()) {
      host_.game->LoadSave(file);
    } else {
      chosen_file_ = file;
    }
  } else if (operation == kSavePending) {
    host_.game->WriteSave(file);
    FillThumbnails();
  } else if (operation == kDeletePending) {
    host_.game->DeleteSave(file);
    FillThumbnails();
  }
}

void CSaveLoad::OnSlotClick(int slot) {
  if (slot != cursor_) {
    cursor_ = slot;
    return;
  }
  if (page_ == kQuickSavePage && slot == kQuickSaveSlot) return;  // the quick save is only shown
  if (mode_ == kSave) {
    if (SlotExists(slot) && host_.yes_no) {
      // An answer left from an earlier question would otherwise be taken for this one.
      host_.yes_no->ClearAnswer();
      host_.yes_no->Ask(7);
      pending_ = kSavePending;
    } else {
      Perform(kSavePending);  // an empty slot is saved without a question
    }
  } else if (SlotExists(slot) && host_.yes_no) {
    host_.yes_no->ClearAnswer();
    host_.yes_no->Ask(5);
    pending_ = kLoadPending;
  }
}

void CSaveLoad::Frame() {
  CDirectDrawSurface* target = host_.screen ? host_.screen() : nullptr;
  switch (phase_) {
    case kOpening: {
      // The screen cross-fades in from the picture on screen.
      phase_ = kRunning;
      // With phase_ already moved on, the first Frame after the fade runs the screen normally.
      // Without a spare surface, or when the fade does not start, the screen is drawn at once.
      CDirectDrawSurface* spare = fade_.Spare();
      if (spare && target) {
        Draw(spare);
        if (fade_.Start(this, kPriority, target, spare)) break;
      }
      if (target) Draw(target);
      break;
    }
    case kRunning: {
      const bool dialog_open = host_.yes_no && host_.yes_no->IsOpen();
      if (released_ && !dialog_open) {
        if (hovered_ == kBack) {
          phase_ = kClosing;
        } else if (hovered_ == kTitle) {
          if (FromGame() && host_.ask_title_return) {
            // The game is not left here: InputStep polls title_return_check for the outcome.
            host_.ask_title_return();
          } else if (!FromGame()) {
            phase_ = kClosing;
          }
        } else if (hovered_ == kPreviousPage || hovered_ == kNextPage) {
          // Adding kPages - 1 steps back without going negative: page 0 goes to (0 + 9) % 10 = 9,
          // and page 9 forward to 0. The cursor keeps its slot number on the new page.
          page_ = (page_ + (hovered_ == kNextPage ? 1 : kPages - 1)) % kPages;
          FillThumbnails();
        } else if (hovered_ >= 1 && hovered_ <= kSlots) {
          OnSlotClick(hovered_ - 1);
        }
      }
      if (target) Draw(target);
      // A click lasts one frame, whether or not it hit a part.
      released_ = false;
      break;
    }
    case kClosing: {
      // Back to the game's picture over the same fade (from the title the title draws itself).
      phase_ = kFinishing;
      // phase_ is already kFinishing, so the next Frame ends the screen, after the fade if one
      // started.
      CDirectDrawSurface* spare = fade_.Spare();
      if (FromGame() && spare && target && host_.game->RedrawGameScreen(spare))
        fade_.Start(this, kPriority, target, spare);
      break;
    }
    default:
      host_.game->SetSaveRunFlag(0);
      running_ = false;
      Finish();
      background_.Release();
      chip_.Release();
      page_icons_.Release();
      break;
  }
}

void CSaveLoad::Draw(CDirectDrawSurface* target) {
  if (background_.HasSurface()) {
    target->Blt(0, 0, background_.Width(), background_.Height(), &background_, 0, 0, 0);
  } else {
    target->Clear(0, 0, 0);
  }
  for (int p = kBack; p <= kNextPage; ++p) {
    const int look = hovered_ == p ? (pressed_ ? 2 : 1) : 0;
    DrawPart(parts_[static_cast<size_t>(p)], look, p <= kTitle ? &chip_ : &page_icons_, target, 2);
  }
  for (int s = 0; s < kSlots; ++s) {
    const LayoutLook& r = parts_[static_cast<size_t>(s + 1)].looks[0];
    if (r.width <= 0 || r.height <= 0) continue;
    if (SlotExists(s)) {
      target->StretchBlt(r.x, r.y, r.width, r.height, &thumbnails_[s], 0, 0, story::kThumbnailWidth,
                         story::kThumbnailHeight);
    } else if (chip_.HasSurface()) {
      target->Blt(r.x, r.y, r.width, r.height, &chip_, 0, kEmptySourceY, 2);
    }
    // Slots neither selected nor under the mouse are tinted. The selection frame goes on
    // afterwards, so this slot's tint does not touch it.
    if (hovered_ != s + 1 && cursor_ != s)
      graphics::effects::TintRect(target, r.x, r.y, r.width, r.height, 128, 0, 0, 0);
    if (cursor_ == s && chip_.HasSurface())
      target->Blt(r.x - 6, r.y - 32, kFrameWidth, kFrameHeight, &chip_, 0, kFrameSourceY, 2);
  }
  if (hovered_ >= 1 && hovered_ <= kSlots && SlotExists(hovered_ - 1))
    DrawSlotInfo(target, info_[static_cast<size_t>(hovered_ - 1)]);
  const int number = page_ + 1;
  // page_ 3 gives the digits 0 and 4. In the chip's strip 1 to 9 come first and 0 last: 4 is at 24
  // * 3 = 72, 9 at 192 and 0 at 216.
  const int digits[2] = {number / 10, number % 10};
  for (int k = 0; k < 2; ++k) {
    const int d = digits[k];
    if (chip_.HasSurface())
      target->Blt(kDigitX[k], kDigitY, kDigitWidth, kDigitHeight, &chip_, d == 0 ? 216 : kDigitWidth * (d - 1), 0, 2);
  }
  target->MarkDirty(0, 0, target->Width(), target->Height());
}

int CSaveLoad::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM, platform::LPARAM) {
  using namespace platform;
  const bool dialog_open = host_.yes_no && host_.yes_no->IsOpen();
  switch (message) {
    // While the overwrite or load question is open, the left button goes on to the Yes/No dialog, which
    // comes after this screen among the receivers and answers with it.
    case WM_LBUTTONDOWN: pressed_ = true; return dialog_open ? 0 : 1;
    case WM_LBUTTONUP:
      // Frame handles the click later, with the part InputStep found.
      if (!dialog_open) released_ = true;
      pressed_ = false;
      return dialog_open ? 0 : 1;
    case WM_RBUTTONUP:
      if (!dialog_open && phase_ == kRunning) phase_ = kClosing;
      return 1;
    default: return 0;
  }
}
