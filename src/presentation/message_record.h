#pragma once
// The laid-out page of one message window as the game stores it: character cells, lines, ruby and choice
// spans, the speaker name, the typing position, the window position and the window settings. Save files
// hold these records and the backlog keeps copies, so their byte layout is fixed (21260 bytes,
// little-endian) and they are written and read field by field.

#include <cstddef>
#include <cstdint>

inline constexpr int kMessageCells = 400;
inline constexpr int kMessageLines = 20;
inline constexpr int kRubySpans = 20;
inline constexpr int kChoiceSpans = 20;
inline constexpr size_t kRubyTextSize = 32;
inline constexpr size_t kChoiceTextSize = 260;
inline constexpr size_t kSpeakerNameSize = 32;
inline constexpr size_t kWindowImageNameSize = 32;

enum CellKind : int32_t {
  kCellDoubleByte = 0,
  kCellSingleByte = 1,
  kCellLineBreak = 2,
  kCellSwallowedLineEnd = 3,
  kCellIcon = 4,
};

// Fade counter of a cell: 0 not started, 1..9 fading in, 10 and above shown.
inline constexpr int32_t kCellShown = 10;

struct MessageCell {   // 36 bytes
  char bytes[4] = {};  // one or two Shift-JIS bytes, NUL-terminated
  int32_t kind = kCellDoubleByte;
  int32_t size = 0;
  int32_t x = 0;  // inside the text block (layout)
  int32_t y = 0;
  uint8_t red = 0, green = 0, blue = 0, unused = 0;
  int32_t line = 0;  // line index (layout)
  int32_t icon = 0;  // icon index (kind 4)
  int32_t fade = 0;
};

struct RubySpan {  // 56 bytes
  int32_t active = 0;
  int32_t first = 0;  // first and last base cell
  int32_t last = 0;
  char text[kRubyTextSize] = {};
  int32_t x = 0;  // of the first base cell (layout)
  int32_t y = 0;
  int32_t fade = 0;  // mirrors the first base cell once it starts
};

struct ChoiceSpan {  // 272 bytes
  int32_t active = 0;
  int32_t first = 0;
  int32_t end = 0;
  char text[kChoiceTextSize] = {};
};

struct WindowSettings {  // 80 bytes
  char image[kWindowImageNameSize] = {};
  int32_t hidden = 0;
  int32_t fade = 0;
  uint8_t colour[3] = {};
  uint8_t default_colour[3] = {};
  uint8_t unused[2] = {};
  int32_t font_size = 0;
  int32_t font_size2 = 0;  // always set together with font_size
  int32_t default_size = 0;
  int32_t default_size2 = 0;
  int32_t home_x = 0;
  int32_t home_y = 0;
  int32_t vertical = 0;
  int32_t align = 0;
};

struct MessageRecord {
  static constexpr size_t kStoredSize = 21260;
  // Clear zeroes the first kClearedBytes of the stored form: everything but window position and settings.
  static constexpr size_t kClearedBytes = 21172;

  MessageCell cells[kMessageCells];
  int32_t count = 0;
  float column = 0.0f;  // column counter of AddText
  int32_t line_height[kMessageLines] = {};
  int32_t line_end[kMessageLines] = {};  // index of the first cell after line j
  RubySpan ruby[kRubySpans];
  int32_t ruby_count = 0;
  ChoiceSpan choices[kChoiceSpans];
  int32_t vertical = 0;
  char speaker[kSpeakerNameSize] = {};
  int32_t typing = 0;  // next cell to start fading in
  int32_t window_x = 0;
  int32_t window_y = 0;
  WindowSettings settings;

  // Everything but window position and settings back to zero.
  void Clear();
};

// The stored form: exactly MessageRecord::kStoredSize bytes at `out`.
void WriteMessageRecord(const MessageRecord& record, uint8_t* out);
// Reads a stored record. Values that would index outside the record are brought inside it (count 0..400,
// typing 0..count, ruby count 0..20, ruby spans over cells that do not exist switched off, choice spans
// kept within the cells) and every text field ends in a NUL; a valid record reads back unchanged. The
// caller lays the page out again. False (nothing read) when `size` is short.
bool ReadMessageRecord(const uint8_t* in, size_t size, MessageRecord* record);
