#pragma once
// The save file: a snapshot of the story state, preceded by what the save/load screen shows of it (a
// thumbnail, the save time and a preview text). The file has no header, version or checksum; its fields
// follow each other at fixed sizes, little-endian, and are written and read one by one, never as memory.
//
// DecodeSave checks the whole file before anything is taken from it: every count against the bytes that
// are there, every index against its table, and every text field ends in a NUL. A file that does not hold
// exactly one whole save is refused with the reason, so a damaged save never reaches the running game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_channels.h"
#include "presentation/message_record.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "story/story_records.h"

namespace story {

inline constexpr int kThumbnailWidth = 180;
inline constexpr int kThumbnailHeight = 135;
inline constexpr size_t kThumbnailRowBytes = 540;
inline constexpr size_t kThumbnailBytes = kThumbnailRowBytes * kThumbnailHeight;  // 72900
inline constexpr int kSaveTimeFields = 9;
inline constexpr size_t kPreviewSize = 400;
inline constexpr size_t kSaveScriptNameSize = 32;
inline constexpr size_t kSaveSceneTitleSize = 64;
inline constexpr size_t kCallStackBytes = 4 + script::kCallStackSize * 4 + script::kCallStackSize * 32;  // 3604
inline constexpr size_t kChoiceStateBytes = 868;
inline constexpr size_t kMaskStateBytes = 1436;
inline constexpr int kSaveWindows = 3;
inline constexpr size_t kImageSlotBytes = 1156;
inline constexpr size_t kZoomViewBytes = 328;
inline constexpr int kSaveChannels = 20;
inline constexpr size_t kChannelRecordBytes = 64;
inline constexpr int kWeatherValues = 15;
inline constexpr size_t kMovieRecordBytes = 72;

// Offsets of the fixed part.
inline constexpr size_t kOffsetTime = kThumbnailBytes;                                              // 72900
inline constexpr size_t kOffsetPreview = kOffsetTime + 4 * kSaveTimeFields;                         // 72936
inline constexpr size_t kOffsetScript = kOffsetPreview + kPreviewSize;                              // 73336
inline constexpr size_t kOffsetSceneTitle = kOffsetScript + kSaveScriptNameSize;                    // 73368
inline constexpr size_t kOffsetCallStack = kOffsetSceneTitle + kSaveSceneTitleSize + 16;            // 73448
inline constexpr size_t kOffsetChoices = kOffsetCallStack + kCallStackBytes;                        // 77052
inline constexpr size_t kOffsetWindows = kOffsetChoices + kChoiceStateBytes + kMaskStateBytes + 4;  // 79360
inline constexpr size_t kOffsetImageCount = kOffsetWindows + 4 * MessageRecord::kStoredSize;        // 164400
// The bytes of a save with no image slot, zoom view or variable.
inline constexpr size_t kSaveFixedBytes = kOffsetImageCount + 4 + 4 + 4 + kSaveChannels * kChannelRecordBytes +
                                          4 * kWeatherValues + 8 + 8 + kMovieRecordBytes;

// The largest save read (a few thousand image slots and variables fit many times over).
inline constexpr size_t kMaxSaveBytes = 64u << 20;

// The choice list's and the mask choice's saved state, kept as the stored bytes: the choice display
// reads and writes them (all zero while no choice has been shown).
struct SavedChoiceState {
  std::array<uint8_t, kChoiceStateBytes> choices{};  // list open, cursor, five choice entries
  std::array<uint8_t, kMaskStateBytes> masks{};      // hit-mask name, ten mask entries, mask choice open
  int32_t ListOpen() const;
  int32_t Cursor() const;
  int32_t MaskOpen() const;
  void SetCursor(int32_t cursor);  // a new state has cursor -1
};

struct SaveFile {
  std::array<uint8_t, kThumbnailBytes> thumbnail{};  // bottom-up rows of blue, green, red
  std::array<int32_t, kSaveTimeFields> time{};  // sec, min, hour, mday, mon (0..11), year - 1900, wday, yday, isdst
  char preview[kPreviewSize] = {};
  char script[kSaveScriptNameSize] = {};
  char scene_title[kSaveSceneTitleSize] = {};
  int32_t tarot_result = 0;
  uint32_t read_position = 0;
  std::array<int32_t, 2> reserved{};
  script::CallStack call_stack;
  SavedChoiceState choice_state;
  int32_t current_window = 0;
  MessageRecord windows[kSaveWindows];
  MessageRecord choice_record;
  std::vector<std::array<uint8_t, kImageSlotBytes>> image_slots;  // as the scene writes and reads them
  std::vector<std::array<uint8_t, kZoomViewBytes>> zoom_views;
  std::array<SoundChannelRecord, kSaveChannels> channels{};
  std::array<int32_t, kWeatherValues> weather{};  // rain, snow, leaves: on, power, speed, angle, random
  std::vector<script::IntVariable> ints;
  std::vector<script::StrVariable> strs;
  int32_t system_icon = 0;
  int32_t save_run = 0;
  MovieRecord movie;
};

// The file's bytes.
std::vector<uint8_t> EncodeSave(const SaveFile& save);
// Reads a whole file; false with the reason in `error` (`out` then partly filled and to be dropped).
bool DecodeSave(const uint8_t* data, size_t size, SaveFile* out, std::string* error);

// Only the parts the save/load screen shows: the thumbnail, the time, the preview text and the scene
// title (a file too short for them is refused).
struct SaveSummary {
  std::array<uint8_t, kThumbnailBytes> thumbnail{};
  std::array<int32_t, kSaveTimeFields> time{};
  std::string preview;
  std::string scene_title;
};
bool DecodeSaveSummary(const uint8_t* data, size_t size, SaveSummary* out);

// "save%d.sav"; the quick save is number 99.
std::string SaveSlotFileName(int number);
inline constexpr int kQuickSaveNumber = 99;
inline constexpr const char* kQuickSaveFile = "save99.sav";
inline constexpr const char* kChoiceSaveFile = "save_sel.sav";

// The save time as "%d/%02d/%02d %02d:%02d:%02d".
std::string FormatSaveTime(const std::array<int32_t, kSaveTimeFields>& time);

// The preview text of a page: "【name】" CR LF when there is a speaker, then every character cell's
// text, a CR LF for each explicit line break; cut (never inside a two-byte character) to leave room
// for the NUL.
std::string PreviewText(const MessageRecord& record);

}  // namespace story
