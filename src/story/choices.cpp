/*
 * Offers the player choices in two ways: a list of option rows, and regions told apart by their
 * colour in a mask picture. For the list, entries are added first, opening draws their texts onto
 * a surface and into the message record, deciding starts a blink, and drawing advances the blink
 * and finally hands a copy of the chosen entry to the callback. For masks, an entry is added
 * before its hover picture and the hover position is set last, as the earlier steps reset the
 * later ones. Both kinds are saved to and restored from fixed byte layouts.
 */
#include "story/choices.h"

#include <algorithm>
#include <cstring>

#include "graphics/picture_loader.h"
#include "presentation/message_text.h"
#include "script/text_util.h"
#include "story/save_file.h"

namespace story {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool ValidEntry(int n) { return n >= 0 && n < kChoiceEntries; }
bool ValidMask(int n) { return n >= 0 && n < kMaskEntries; }

// An entry is three 4-byte numbers, then the text at 12, the file at 76 and the label at 108.
constexpr size_t kEntryBytes = 172;
// Three colour bytes at 40 push the file name to 43 and the label to 75, so the fields are copied
// as bytes.
constexpr size_t kMaskEntryBytes = 140;

void PutI32(uint8_t* at, int32_t value) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}
int32_t GetI32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}
// A text field back from a file: at most its size, cut at the first NUL.
std::string_view StoredText(const uint8_t* at, size_t size) {
  return script::FieldText(reinterpret_cast<const char*>(at), size);
}

}  // namespace

CChoices::CChoices(Services services) : services_(services) {}

void CChoices::NewGame() {
  entries_.fill(ChoiceEntry());
  list_open_ = 0;
  cursor_ = -1;
  resume_skip = 0;
  ClearBlink();
  DeleteMask(-1);
  SetHitMask("");
  mask_open_ = 0;
  row_.Release();
  active_row_.Release();
  if (services_.pictures) {
    // The plain row's size is also the clickable area in HitTest; without this picture the mouse
    // hits nothing.
    services_.pictures->LoadSurface(kRowPicture, &row_);
    services_.pictures->LoadSurface(kActiveRowPicture, &active_row_);
  }
}

void CChoices::Release() {
  list_open_ = 0;
  mask_open_ = 0;
  ClearBlink();
  surface_.Release();
}

void CChoices::ClearBlink() {
  decided_ = 0;
  selected_ = -1;
  phase_ = 0;
  phase_start_ = 0;
}

// ---- the choice list ----

void CChoices::Add(int n, std::string_view file, std::string_view label, std::string_view text, int32_t number,
                   bool chosen_before) {
  if (!ValidEntry(n)) return;
  ChoiceEntry& e = entries_[static_cast<size_t>(n)];
  e = ChoiceEntry();
  e.active = 1;
  e.chosen_before = chosen_before ? 1 : 0;
  e.number = number;
  script::CopyField(e.text, sizeof e.text, text);
  script::CopyField(e.file, sizeof e.file, file);
  script::CopyField(e.label, sizeof e.label, label);
}

void CChoices::Delete(int n) {
  // A negative number empties the whole list. The message record, where there is one, is cleared
  // even when the number is out of range.
  if (n < 0) {
    entries_.fill(ChoiceEntry());
  } else if (ValidEntry(n)) {
    entries_[static_cast<size_t>(n)] = ChoiceEntry();
  }
  if (services_.record && services_.text) services_.text->Clear(services_.record);
}

int CChoices::ActiveCount() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const ChoiceEntry& e) { return e.active; }));
}

const ChoiceEntry* CChoices::EntryOfRow(int row) const {
  if (row < 0) return nullptr;
  // Rows count active entries alone: with entries 0, 2 and 3 active, row 1 is entry 2.
  for (const ChoiceEntry& e : entries_) {
    if (!e.active) continue;
    if (row-- == 0) return &e;
  }
  return nullptr;
}

bool CChoices::Open(int mouse_x, int mouse_y) {
  MessageText* text = services_.text;
  MessageRecord* record = services_.record;
  if (text && record) text->Clear(record);
  surface_.Release();
  surface_.Create(kScreenWidth, kScreenHeight);
  int row = 0;
  for (size_t n = 0; n < entries_.size(); ++n) {
    const ChoiceEntry& e = entries_[n];
    if (!e.active) continue;
    // An option of 20 bytes counts as 10 characters, 240 pixels, and starts at (1024 - 240) / 2 =
    // 392; an odd last byte adds nothing.
    std::string_view option = script::FieldText(e.text, sizeof e.text);
    // Centred as if every byte pair were one 24-pixel character.
    int x = std::max(0, (kScreenWidth - static_cast<int>(option.size() / 2) * kTextSize) / 2);
    const uint8_t* colour = e.chosen_before ? kChosenColour : kOptionColour;
    if (text) {
      text->DrawLabel(services_.renderer, option, kTextSize, &surface_, x, kTextY + kRowStep * row, colour[0],
                      colour[1], colour[2]);
    }
    if (text && record) {
      const int i = static_cast<int>(n);
      // The record marks options by entry number n, whereas the screen places them by row; the two
      // differ when an earlier entry is inactive.
      text->SetChoiceStart(record, i, -1);
      if (e.chosen_before) {
        text->AddText(record, option, static_cast<int>(option.size()), kTextSize, kChosenColour[0], kChosenColour[1],
                      kChosenColour[2]);
      } else {
        text->AddText(record, option);
      }
      text->AddText(record, "\r\n");
      text->SetChoiceEnd(record, i, -1);
      text->SetChoiceText(record, i, option);
    }
    ++row;
  }
  if (text && record) text->AddText(record, "\r\n");
  if (row == 0) return false;
  list_open_ = 1;
  // The row under the pointer is lit at once, without waiting for a mouse movement.
  cursor_ = HitTest(mouse_x, mouse_y);
  return true;
}

int CChoices::HitTest(int x, int y) const {
  const int width = row_.HasSurface() ? row_.Width() : 0;
  const int height = row_.HasSurface() ? row_.Height() : 0;
  const int rows = ActiveCount();
  for (int k = 0; k < rows; ++k) {
    const int top = kRowY + kRowStep * k;
    if (x >= kRowX && x < kRowX + width && y >= top && y < top + height) return k;
  }
  return -1;
}

void CChoices::MoveCursor(int direction) {
  if (ActiveCount() == 0) return;
  int k = cursor_;
  // Without a cursor, going up starts from 0 and wraps to the last entry; going down starts from
  // -1 and tries entry 0 first.
  if (direction < 0 && k < 0) k = 0;
  // At most one round over the five entries, so a list without an active entry never hangs the frame.
  for (int step = 0; step < kChoiceEntries; ++step) {
    k += direction < 0 ? -1 : 1;
    if (k < 0) k = kChoiceEntries - 1;
    if (k >= kChoiceEntries) k = 0;
    if (entries_[static_cast<size_t>(k)].active) {
      cursor_ = k;
      return;
    }
  }
}

bool CChoices::Decide(uint32_t now) {
  if (!list_open_ || cursor_ < 0 || EntryOfRow(cursor_) == nullptr) return false;
  // Closing the list here makes a second call fail while the blink runs. The entries stay, as the
  // blink still draws their rows.
  list_open_ = 0;
  decided_ = 1;
  selected_ = cursor_;
  phase_ = 1;
  phase_start_ = now;
  return true;
}

void CChoices::DrawRows(CDirectDrawSurface* target, int lit_row) {
  const int rows = ActiveCount();
  for (int k = 0; k < rows; ++k) {
    CDirectDrawSurface& picture = k == lit_row ? active_row_ : row_;
    if (picture.HasSurface())
      target->Blt(kRowX, kRowY + kRowStep * k, picture.Width(), picture.Height(), &picture, 0, 0, 2);
  }
  if (surface_.HasSurface()) target->Blt(0, 0, surface_.Width(), surface_.Height(), &surface_, 0, 0, 2);
}

void CChoices::Draw(CDirectDrawSurface* target, uint32_t now, const std::function<void(const ChoiceEntry&)>& decided) {
  if (target == nullptr) return;
  if (list_open_) {
    DrawRows(target, cursor_);
    return;
  }
  if (!decided_) return;
  // Phases 1 and 3 draw the chosen row plain, 2 and 4 draw it lit, which makes it blink.
  DrawRows(target, phase_ == 2 || phase_ == 4 ? selected_ : -1);
  // The unsigned difference stays right when the clock wraps: 5 - 0xFFFFFFFB is 10. However late
  // the call, it advances one phase at most.
  if (now - phase_start_ < static_cast<uint32_t>(kBlinkPhaseMs)) return;
  ++phase_;
  phase_start_ = now;
  if (phase_ < kBlinkEndPhase) return;
  const ChoiceEntry* entry = EntryOfRow(selected_);
  // The callback gets a copy, and the blink, cursor and surface are reset before it runs, so it
  // may delete entries or open a new list.
  ChoiceEntry chosen = entry ? *entry : ChoiceEntry();
  ClearBlink();
  cursor_ = -1;
  surface_.Release();
  if (entry && decided) decided(chosen);
}

// ---- the mask choice ----

bool CChoices::SetHitMask(std::string_view file) {
  hit_mask_.Release();
  // The name is kept even if loading fails, so it is still saved; MaskEntryAt then finds no mask
  // and gives -1.
  script::CopyNameField(hit_mask_name_, sizeof hit_mask_name_, file);
  if (file.empty()) return true;
  return services_.pictures && services_.pictures->LoadDib(file, &hit_mask_) == 1;
}

bool CChoices::SetHover(int n, std::string_view file) {
  if (!ValidMask(n)) return false;
  MaskEntry& m = masks_[static_cast<size_t>(n)];
  script::CopyNameField(m.hover, sizeof m.hover, file);
  // The position goes back to 0, 0, so a caller with another one must set it afterwards.
  m.hover_x = m.hover_y = 0;
  auto& hover = hovers_[static_cast<size_t>(n)];
  hover.reset();
  if (file.empty() || !services_.pictures) return false;
  hover = std::make_unique<CDirectDrawSurface>();
  if (services_.pictures->LoadSurface(file, hover.get()) == 1) return true;
  hover.reset();  // a missing picture leaves the region without hover picture
  return false;
}

void CChoices::DeleteMask(int n) {
  // A negative n clears all entries; entry and hover picture go together so that no picture
  // outlives its region.
  for (int k = 0; k < kMaskEntries; ++k) {
    if (n >= 0 && k != n) continue;
    masks_[static_cast<size_t>(k)] = MaskEntry();
    hovers_[static_cast<size_t>(k)].reset();
  }
}

void CChoices::AddMask(int n, std::string_view file, std::string_view label, int32_t red, int32_t green, int32_t blue) {
  if (!ValidMask(n)) return;
  DeleteMask(n);
  MaskEntry& m = masks_[static_cast<size_t>(n)];
  m.red = static_cast<uint8_t>(red);
  m.green = static_cast<uint8_t>(green);
  m.blue = static_cast<uint8_t>(blue);
  script::CopyNameField(m.file, sizeof m.file, file);
  script::CopyField(m.label, sizeof m.label, label);
}

int CChoices::MaskEntryAt(int x, int y) const {
  if (!hit_mask_.IsLoaded() || x < 0 || y < 0 || x >= hit_mask_.Width() || y >= hit_mask_.Height()) return -1;
  // Three bytes a pixel, blue first, so p[2] is red.
  const uint8_t* p = hit_mask_.Row(y) + 3 * x;
  for (int k = 0; k < kMaskEntries; ++k) {
    const MaskEntry& m = masks_[static_cast<size_t>(k)];
    if (m.label[0] == '\0' && m.file[0] == '\0') continue;  // an entry never added
    // The match is exact, and the lowest entry wins when two share a colour.
    if (p[2] == m.red && p[1] == m.green && p[0] == m.blue) return k;
  }
  return -1;
}

void CChoices::DrawHover(CDirectDrawSurface* target, int x, int y) {
  if (target == nullptr || !hit_mask_.IsLoaded() || x < 0 || y < 0 || x >= hit_mask_.Width() || y >= hit_mask_.Height())
    return;
  const uint8_t* p = hit_mask_.Row(y) + 3 * x;
  for (int k = 0; k < kMaskEntries; ++k) {
    const MaskEntry& m = masks_[static_cast<size_t>(k)];
    CDirectDrawSurface* hover = hovers_[static_cast<size_t>(k)].get();
    // An entry without a hover picture is passed over, so a later one with the same colour may
    // still be drawn.
    if (hover == nullptr || p[2] != m.red || p[1] != m.green || p[0] != m.blue) continue;
    target->Blt(m.hover_x, m.hover_y, hover->Width(), hover->Height(), hover, 0, 0, 2);
    return;
  }
}

// ---- saves ----

void CChoices::WriteState(SavedChoiceState* out) const {
  uint8_t* c = out->choices.data();
  std::fill(out->choices.begin(), out->choices.end(), 0);
  PutI32(c, list_open_);
  PutI32(c + 4, cursor_);
  for (size_t n = 0; n < entries_.size(); ++n) {
    const ChoiceEntry& e = entries_[n];
    uint8_t* at = c + 8 + kEntryBytes * n;
    PutI32(at, e.active);
    PutI32(at + 4, e.chosen_before);
    PutI32(at + 8, e.number);
    std::memcpy(at + 12, e.text, sizeof e.text);
    std::memcpy(at + 76, e.file, sizeof e.file);
    std::memcpy(at + 108, e.label, sizeof e.label);
  }
  uint8_t* m = out->masks.data();
  std::fill(out->masks.begin(), out->masks.end(), 0);
  std::memcpy(m, hit_mask_name_, sizeof hit_mask_name_);
  for (size_t n = 0; n < masks_.size(); ++n) {
    const MaskEntry& e = masks_[n];
    uint8_t* at = m + 32 + kMaskEntryBytes * n;
    std::memcpy(at, e.hover, sizeof e.hover);
    PutI32(at + 32, e.hover_x);
    PutI32(at + 36, e.hover_y);
    at[40] = e.red;
    at[41] = e.green;
    at[42] = e.blue;
    std::memcpy(at + 43, e.file, sizeof e.file);
    std::memcpy(at + 75, e.label, sizeof e.label);
  }
  PutI32(m + 32 + kMaskEntryBytes * kMaskEntries, mask_open_);
}

void CChoices::ReadState(const SavedChoiceState& in, int mouse_x, int mouse_y) {
  const uint8_t* c = in.choices.data();
  for (size_t n = 0; n < entries_.size(); ++n) {
    const uint8_t* at = c + 8 + kEntryBytes * n;
    ChoiceEntry& e = entries_[n];
    e = ChoiceEntry();
    e.active = GetI32(at) != 0;
    e.chosen_before = GetI32(at + 4) != 0;
    e.number = GetI32(at + 8);
    script::CopyField(e.text, sizeof e.text, StoredText(at + 12, sizeof e.text));
    script::CopyNameField(e.file, sizeof e.file, StoredText(at + 76, sizeof e.file));
    script::CopyField(e.label, sizeof e.label, StoredText(at + 108, sizeof e.label));
  }
  ClearBlink();
  list_open_ = 0;
  cursor_ = -1;
  // The entries must be filled in by now, as Open builds its texts from them.
  if (GetI32(c) != 0) Open(mouse_x, mouse_y);  // closed again when no option is active
  const int32_t cursor = GetI32(c + 4);
  // Open has set the cursor from the mouse; the saved one replaces it if it is -1 or below the
  // number of rows.
  if (list_open_ && cursor >= -1 && cursor < kChoiceEntries && cursor < ActiveCount()) cursor_ = cursor;

  const uint8_t* m = in.masks.data();
  SetHitMask(StoredText(m, sizeof hit_mask_name_));
  for (int n = 0; n < kMaskEntries; ++n) {
    const uint8_t* at = m + 32 + kMaskEntryBytes * static_cast<size_t>(n);
    // AddMask comes first, then SetHover, then the position, since each call resets what the next
    // step sets. Blank slots pass through too and stay blank, so MaskEntryAt skips them.
    AddMask(n, StoredText(at + 43, sizeof MaskEntry::file), StoredText(at + 75, sizeof MaskEntry::label), at[40],
            at[41], at[42]);
    MaskEntry& e = masks_[static_cast<size_t>(n)];
    std::string_view hover = StoredText(at, sizeof e.hover);
    if (!hover.empty()) SetHover(n, hover);
    e.hover_x = GetI32(at + 32);
    e.hover_y = GetI32(at + 36);
  }
  mask_open_ = GetI32(m + 32 + kMaskEntryBytes * kMaskEntries) != 0;
}

}  // namespace story
