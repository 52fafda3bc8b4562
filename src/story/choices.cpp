#include "story/choices.h"

#include <algorithm>

#include "graphics/picture_loader.h"
#include "presentation/message_text.h"
#include "script/text_util.h"

namespace story {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool ValidEntry(int n) { return n >= 0 && n < kChoiceEntries; }
bool ValidMask(int n) { return n >= 0 && n < kMaskEntries; }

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
  DrawRows(target, phase_ == 2 || phase_ == 4 ? selected_ : -1);
  if (now - phase_start_ < static_cast<uint32_t>(kBlinkPhaseMs)) return;
  ++phase_;
  phase_start_ = now;
  if (phase_ < kBlinkEndPhase) return;
  const ChoiceEntry* entry = EntryOfRow(selected_);
  ChoiceEntry chosen = entry ? *entry : ChoiceEntry();
  ClearBlink();
  cursor_ = -1;
  surface_.Release();
  if (entry && decided) decided(chosen);
}

// ---- the mask choice ----

bool CChoices::SetHitMask(std::string_view file) {
  hit_mask_.Release();
  script::CopyNameField(hit_mask_name_, sizeof hit_mask_name_, file);
  if (file.empty()) return true;
  return services_.pictures && services_.pictures->LoadDib(file, &hit_mask_) == 1;
}

bool CChoices::SetHover(int n, std::string_view file) {
  if (!ValidMask(n)) return false;
  MaskEntry& m = masks_[static_cast<size_t>(n)];
  script::CopyNameField(m.hover, sizeof m.hover, file);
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
  const uint8_t* p = hit_mask_.Row(y) + 3 * x;
  for (int k = 0; k < kMaskEntries; ++k) {
    const MaskEntry& m = masks_[static_cast<size_t>(k)];
    if (m.label[0] == '\0' && m.file[0] == '\0') continue;  // an entry never added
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
    if (hover == nullptr || p[2] != m.red || p[1] != m.green || p[0] != m.blue) continue;
    target->Blt(m.hover_x, m.hover_y, hover->Width(), hover->Height(), hover, 0, 0, 2);
    return;
  }
}

}  // namespace story
