#pragma once
// The two ways the player chooses a branch of the story.
//
// The choice list: up to five text options in rows in the middle of the screen, picked with the mouse or the
// arrow keys. The row under the cursor shows "select_active.bmp", the others "select_no_active.bmp"; options
// taken in an earlier play are written in the read colour. A decision blinks the row four times 200 ms and
// then jumps to the option's label.
//
// The mask choice: a picture on screen with a hidden hit mask of the same size; the colour of the mask under
// the mouse names one of up to ten regions, whose hover picture is drawn while the mouse is over it and whose
// label a click jumps to.
//
// CChoices holds the state (saved with a game as the entry records below) and the pictures; the game main task
// feeds it the input and the jumps, the message display task draws the list after the windows.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "graphics/surface.h"
#include "resources/dib.h"

class CPictureLoader;
class MessageText;
class TextRenderer;
struct MessageRecord;

namespace story {

struct SavedChoiceState;

inline constexpr int kChoiceEntries = 5;
inline constexpr int kMaskEntries = 10;

struct ChoiceEntry {          // 172 bytes saved
  int32_t active = 0;         // the entry is used
  int32_t chosen_before = 0;  // the option was taken in an earlier play
  int32_t number = 0;         // its "<SltAdd" tag's number in the script: the key of its read flag
  char text[64] = {};         // Shift-JIS, NUL-terminated
  char file[32] = {};         // jump file (empty: the current script)
  char label[64] = {};        // jump label
};

struct MaskEntry {  // 140 bytes saved
  char hover[32] = {};
  int32_t hover_x = 0;
  int32_t hover_y = 0;
  uint8_t red = 0, green = 0, blue = 0;
  char file[32] = {};
  char label[64] = {};
  uint8_t unused = 0;
};

class CChoices {
 public:
  static constexpr int kRowX = 103;
  static constexpr int kRowY = 122;
  static constexpr int kRowStep = 64;
  static constexpr int kTextY = 136;
  static constexpr int kTextSize = 24;
  static constexpr int kBlinkPhaseMs = 200;
  static constexpr int kBlinkEndPhase = 5;
  // Options are written in white over the dark row pictures, those taken before in cyan.
  static constexpr uint8_t kOptionColour[3] = {255, 255, 255};
  static constexpr uint8_t kChosenColour[3] = {0, 255, 255};
  static constexpr const char* kRowPicture = "select_no_active.bmp";
  static constexpr const char* kActiveRowPicture = "select_active.bmp";

  // What the list needs around it: pictures (none: no pictures, nothing is hit), the text engine, and the
  // choice record of the message display (the options as the backlog shows them).
  struct Services {
    CPictureLoader* pictures = nullptr;
    MessageText* text = nullptr;
    TextRenderer* renderer = nullptr;
    MessageRecord* record = nullptr;
  };

  explicit CChoices(Services services);

  // A new game: every entry, mask entry and the hit mask cleared; the row pictures loaded.
  void NewGame();
  void Release();

  // ---- the choice list ----
  // SltAdd: entry n (0..4; others ignored) active with its jump, text, number and whether it was taken before.
  void Add(int n, std::string_view file, std::string_view label, std::string_view text, int32_t number,
           bool chosen_before);
  // SltDel: entry n, or all five for n < 0 (other numbers are ignored); the choice record is cleared.
  void Delete(int n);
  // SltRun: builds the choice surface and the record and opens the list with the cursor on the row under the
  // mouse; false (nothing opens) without an active entry.
  bool Open(int mouse_x, int mouse_y);
  bool ListOpen() const { return list_open_ != 0; }
  bool Blinking() const { return decided_ != 0; }
  // A list or its blink is on screen.
  bool Shown() const { return ListOpen() || Blinking(); }
  int Cursor() const { return cursor_; }
  int ActiveCount() const;
  // The row (0 .. active count - 1) whose picture holds the point, or -1.
  int HitTest(int x, int y) const;
  void MouseMoved(int x, int y) { cursor_ = HitTest(x, y); }
  // Arrow up (-1) or down (+1): to the previous or next active entry, wrapping over 0..4.
  void MoveCursor(int direction);
  // An advance request: with a row under the cursor the list closes and the row starts blinking (true).
  bool Decide(uint32_t now);
  // The entry of a row (the k-th active one), or null.
  const ChoiceEntry* EntryOfRow(int row) const;
  const ChoiceEntry& Entry(int n) const { return entries_[static_cast<size_t>(n)]; }

  // Draws the list or the blink onto the target. When the blink ends, `decided` is called with the chosen
  // entry (the jump, the read flag and the backlog are the caller's) and the blink state is cleared.
  void Draw(CDirectDrawSurface* target, uint32_t now, const std::function<void(const ChoiceEntry&)>& decided);

  // The option texts as they are laid over the whole screen (the surface viewer shows them).
  CDirectDrawSurface& TextSurface() { return surface_; }

  // Skip mode comes back after the decision (it was on as the list opened and the choice switch is 0).
  int resume_skip = 0;

  // ---- the mask choice ----
  // SltMaskHitSet: the hit mask (an empty name clears it); false when the picture cannot be loaded.
  bool SetHitMask(std::string_view file);
  // SltMaskOverSet: the hover picture of entry n at (0, 0).
  bool SetHover(int n, std::string_view file);
  // SltMaskDel: entry n with its hover picture, or all ten for n < 0.
  void DeleteMask(int n);
  // SltMaskAdd: entry n cleared, then its key colour and jump.
  void AddMask(int n, std::string_view file, std::string_view label, int32_t red, int32_t green, int32_t blue);
  void OpenMask() { mask_open_ = 1; }
  void CloseMask() { mask_open_ = 0; }
  bool MaskOpen() const { return mask_open_ != 0; }
  // The first entry whose key colour is the mask's colour at (x, y), -1 for none or outside the mask.
  int MaskEntryAt(int x, int y) const;
  const MaskEntry& Mask(int n) const { return masks_[static_cast<size_t>(n)]; }
  // Draws the hover picture of the region under (x, y), if it has one.
  void DrawHover(CDirectDrawSurface* target, int x, int y);

  // ---- saves ----
  // The list (open flag, cursor, five entries) and the mask choice (hit-mask name, ten entries, open flag)
  // as a save stores them.
  void WriteState(SavedChoiceState* out) const;
  // Back from a save: the pictures are loaded again from their names and an open list is built again (the
  // cursor on the row under the mouse); a cursor outside -1..4 becomes -1, a list without options closes.
  void ReadState(const SavedChoiceState& in, int mouse_x, int mouse_y);

 private:
  void ClearBlink();
  void DrawRows(CDirectDrawSurface* target, int lit_row);

  Services services_;
  std::array<ChoiceEntry, kChoiceEntries> entries_{};
  int32_t list_open_ = 0;
  int32_t cursor_ = -1;
  // The blink after a decision (not saved).
  int decided_ = 0;
  int selected_ = -1;
  int phase_ = 0;
  uint32_t phase_start_ = 0;
  CDirectDrawSurface row_;
  CDirectDrawSurface active_row_;
  CDirectDrawSurface surface_;  // the option texts over the whole screen

  char hit_mask_name_[32] = {};
  std::array<MaskEntry, kMaskEntries> masks_{};
  int32_t mask_open_ = 0;
  CDIB hit_mask_;
  std::array<std::unique_ptr<CDirectDrawSurface>, kMaskEntries> hovers_;
};

}  // namespace story
