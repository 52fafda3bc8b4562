/*
 * Converts a SaveFile to the byte image of a save and back, and derives the short texts that
 * describe a slot. EncodeSave appends fields through Writer, and DecodeSave takes them through
 * Reader in the same order. That order is the whole format, as nothing in the image names a field:
 * a change on one side needs the same change on the other, in kSaveFixedBytes and in the tail
 * sizes DecodeSave computes.
 */
#include "story/save_file.h"

#include <cstdio>
#include <cstring>

#include "presentation/record_bytes.h"
#include "script/text_util.h"

namespace story {

namespace {

using presentation::bytes::GetI32;
using presentation::bytes::PutI32;

// Appends fields to the file image.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}
  void I32(int32_t v) {
    uint8_t b[4];
    PutI32(b, v);
    Bytes(b, 4);
  }
  void Bytes(const void* p, size_t n) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    out_->insert(out_->end(), q, q + n);
  }
  // A text field of `n` bytes whose last byte is always NUL.
  void Text(const char* s, size_t n) {
    // The whole field is copied, so `s` must have `n` readable bytes and `n` must be at least 1. A
    // text that fills the field loses its last byte.
    size_t at = out_->size();
    Bytes(s, n);
    (*out_)[at + n - 1] = 0;
  }
  // The pointer leads into the vector and holds only until the next append, which may move the
  // storage.
  uint8_t* Reserve(size_t n) {
    size_t at = out_->size();
    out_->resize(at + n);
    return out_->data() + at;
  }

 private:
  std::vector<uint8_t>* out_;
};

// Takes fields from the file image; every read is checked against what is left.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - at_; }
  bool Has(size_t n) const { return n <= Left(); }
  // Moves on without a check of its own: the caller must already know that `n` bytes are left,
  // from a minimum size or a checked count.
  const uint8_t* Take(size_t n) {
    const uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }
  int32_t I32() { return GetI32(Take(4)); }
  void Text(char* s, size_t n) {
    std::memcpy(s, Take(n), n);
    s[n - 1] = 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void WriteChannel(Writer& w, const SoundChannelRecord& r) {
  w.Text(r.name, sizeof(r.name));
  // These eight integers take 32 bytes and with the name must come to kChannelRecordBytes, 64, on
  // which the size checks rely. ReadChannel uses the same order.
  for (int32_t v : {r.playing, r.paused, r.loop, r.mute, r.fading_out, r.loop_position, r.volume, r.pan}) w.I32(v);
}

SoundChannelRecord ReadChannel(Reader& r) {
  SoundChannelRecord c{};
  r.Text(c.name, sizeof(c.name));
  for (int32_t* v : {&c.playing, &c.paused, &c.loop, &c.mute, &c.fading_out, &c.loop_position, &c.volume, &c.pan})
    *v = r.I32();
  return c;
}

// Returns false so that a check can report and leave in one statement; a null `error` drops the
// reason.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

// The state is read in place: bytes 0..3 of `choices` hold list open, 4..7 the cursor, and the
// last four of `masks` mask open.
int32_t SavedChoiceState::ListOpen() const { return GetI32(choices.data()); }
int32_t SavedChoiceState::Cursor() const { return GetI32(choices.data() + 4); }
int32_t SavedChoiceState::MaskOpen() const { return GetI32(masks.data() + kMaskStateBytes - 4); }
void SavedChoiceState::SetCursor(int32_t cursor) { PutI32(choices.data() + 4, cursor); }

std::vector<uint8_t> EncodeSave(const SaveFile& s) {
  std::vector<uint8_t> out;
  // Sizing up front avoids repeated moves of a large image. Two image slots and one zoom view
  // without variables need 165840 + 2 * 1156 + 328 = 168480 bytes.
  out.reserve(kSaveFixedBytes + s.image_slots.size() * kImageSlotBytes + s.zoom_views.size() * kZoomViewBytes +
              s.ints.size() * script::kIntRecordSize + s.strs.size() * script::kStrRecordSize);
  Writer w(&out);
  w.Bytes(s.thumbnail.data(), kThumbnailBytes);
  for (int32_t v : s.time) w.I32(v);
  w.Text(s.preview, kPreviewSize);
  w.Text(s.script, kSaveScriptNameSize);
  w.Text(s.scene_title, kSaveSceneTitleSize);
  w.I32(s.tarot_result);
  w.I32(static_cast<int32_t>(s.read_position));
  w.I32(s.reserved[0]);
  w.I32(s.reserved[1]);
  w.I32(s.call_stack.depth);
  // The full tables are written whatever the depth, so that the fields behind them keep their
  // fixed offsets.
  for (uint32_t p : s.call_stack.positions) w.I32(static_cast<int32_t>(p));
  for (const auto& name : s.call_stack.names) w.Text(name, script::kNameSize);
  w.Bytes(s.choice_state.choices.data(), kChoiceStateBytes);
  w.Bytes(s.choice_state.masks.data(), kMaskStateBytes);
  w.I32(s.current_window);
  for (const MessageRecord& record : s.windows) WriteMessageRecord(record, w.Reserve(MessageRecord::kStoredSize));
  WriteMessageRecord(s.choice_record, w.Reserve(MessageRecord::kStoredSize));
  w.I32(static_cast<int32_t>(s.image_slots.size()));
  for (const auto& slot : s.image_slots) w.Bytes(slot.data(), kImageSlotBytes);
  w.I32(static_cast<int32_t>(s.zoom_views.size()));
  for (const auto& view : s.zoom_views) w.Bytes(view.data(), kZoomViewBytes);
  w.I32(kSaveChannels);
  for (const SoundChannelRecord& c : s.channels) WriteChannel(w, c);
  for (int32_t v : s.weather) w.I32(v);
  w.I32(static_cast<int32_t>(s.ints.size()));
  w.I32(static_cast<int32_t>(s.strs.size()));
  for (const script::IntVariable& v : s.ints) {
    uint8_t record[script::kIntRecordSize];
    script::StoreRecord(v, record);
    w.Bytes(record, sizeof(record));
  }
  for (const script::StrVariable& v : s.strs) {
    uint8_t record[script::kStrRecordSize];
    script::StoreRecord(v, record);
    w.Bytes(record, sizeof(record));
  }
  w.I32(s.system_icon);
  w.I32(s.save_run);
  w.I32(s.movie.loop);
  w.I32(s.movie.paused);
  w.Text(s.movie.path, sizeof(s.movie.path));
  w.Text(s.movie.still, sizeof(s.movie.still));
  return out;
}

bool DecodeSave(const uint8_t* data, size_t size, SaveFile* s, std::string* error) {
  // The minimum covers every field with the variable counts at zero, so everything up to the image
  // slot count can be taken without further size checks.
  if (size < kSaveFixedBytes)
    return Fail(error, "the file is too short for a save (" + std::to_string(size) + " bytes, at least " +
                           std::to_string(kSaveFixedBytes) + ")");
  if (size > kMaxSaveBytes) return Fail(error, "the file is too large for a save");
  Reader r(data, size);
  std::memcpy(s->thumbnail.data(), r.Take(kThumbnailBytes), kThumbnailBytes);
  for (int32_t& v : s->time) v = r.I32();
  r.Text(s->preview, kPreviewSize);
  r.Text(s->script, kSaveScriptNameSize);
  r.Text(s->scene_title, kSaveSceneTitleSize);
  s->tarot_result = r.I32();
  s->read_position = static_cast<uint32_t>(r.I32());
  s->reserved[0] = r.I32();
  s->reserved[1] = r.I32();
  s->call_stack.depth = r.I32();
  // A depth equal to the table size passes. The reason spells the limit as text, as do those for
  // windows and channels, and must follow the constants.
  if (s->call_stack.depth < 0 || s->call_stack.depth > static_cast<int32_t>(script::kCallStackSize))
    return Fail(error, "call stack depth " + std::to_string(s->call_stack.depth) + " is outside 0..100");
  for (uint32_t& p : s->call_stack.positions) p = static_cast<uint32_t>(r.I32());
  for (auto& name : s->call_stack.names) r.Text(name, script::kNameSize);
  std::memcpy(s->choice_state.choices.data(), r.Take(kChoiceStateBytes), kChoiceStateBytes);
  std::memcpy(s->choice_state.masks.data(), r.Take(kMaskStateBytes), kMaskStateBytes);
  int32_t cursor = s->choice_state.Cursor();
  // Five choice entries give 0..4, and -1 is the cursor of a new state. The all-zero state reads
  // as 0 and passes too.
  if (cursor < -1 || cursor > 4) return Fail(error, "choice cursor " + std::to_string(cursor) + " is outside -1..4");
  s->current_window = r.I32();
  if (s->current_window < 0 || s->current_window >= kSaveWindows)
    return Fail(error, "current window " + std::to_string(s->current_window) + " is outside 0..2");
  for (MessageRecord& record : s->windows)
    ReadMessageRecord(r.Take(MessageRecord::kStoredSize), MessageRecord::kStoredSize, &record);
  ReadMessageRecord(r.Take(MessageRecord::kStoredSize), MessageRecord::kStoredSize, &s->choice_record);

  // The variable parts: each count is checked against the bytes left behind it (64-bit arithmetic).
  const size_t tail_after_images =
      4 + 4 + kSaveChannels * kChannelRecordBytes + 4 * kWeatherValues + 8 + 8 + kMovieRecordBytes;
  int32_t n = r.I32();
  // The tail is the least that must follow the slots, 1436 bytes from the zoom view count to the
  // movie record. Two slots thus need 2312 + 1436 = 3748 bytes left. Testing before the resize
  // keeps a wild count from allocating memory.
  if (n < 0 || static_cast<uint64_t>(n) * kImageSlotBytes + tail_after_images > r.Left())
    return Fail(error, "image slot count " + std::to_string(n) + " does not fit the file");
  s->image_slots.resize(static_cast<size_t>(n));
  for (auto& slot : s->image_slots) std::memcpy(slot.data(), r.Take(kImageSlotBytes), kImageSlotBytes);
  int32_t z = r.I32();
  // The zoom view count itself has now been taken, hence 4 bytes less. More may be left, since the
  // variables come later.
  if (z < 0 || static_cast<uint64_t>(z) * kZoomViewBytes + tail_after_images - 4 > r.Left())
    return Fail(error, "zoom view count " + std::to_string(z) + " does not fit the file");
  s->zoom_views.resize(static_cast<size_t>(z));
  for (auto& view : s->zoom_views) std::memcpy(view.data(), r.Take(kZoomViewBytes), kZoomViewBytes);
  int32_t c = r.I32();
  if (c != kSaveChannels) return Fail(error, "sound channel count " + std::to_string(c) + " is not 20");
  for (SoundChannelRecord& channel : s->channels) channel = ReadChannel(r);
  for (int32_t& v : s->weather) v = r.I32();
  int32_t i = r.I32();
  int32_t k = r.I32();
  const uint64_t tail = 8 + kMovieRecordBytes;
  // Nothing of variable length follows the variables, so the size must match exactly; one byte too
  // few or too many refuses the file.
  if (i < 0 || k < 0 ||
      static_cast<uint64_t>(i) * script::kIntRecordSize + static_cast<uint64_t>(k) * script::kStrRecordSize + tail !=
          r.Left())
    return Fail(error, "variable counts " + std::to_string(i) + " and " + std::to_string(k) + " do not fit the file");
  s->ints.resize(static_cast<size_t>(i));
  for (script::IntVariable& v : s->ints) v = script::ParseIntRecord(r.Take(script::kIntRecordSize));
  s->strs.resize(static_cast<size_t>(k));
  for (script::StrVariable& v : s->strs) v = script::ParseStrRecord(r.Take(script::kStrRecordSize));
  s->system_icon = r.I32();
  s->save_run = r.I32();
  s->movie.loop = r.I32();
  s->movie.paused = r.I32();
  r.Text(s->movie.path, sizeof(s->movie.path));
  r.Text(s->movie.still, sizeof(s->movie.still));
  return true;
}

// Needs only the first 73432 bytes and looks at nothing behind them, so true does not mean that
// DecodeSave will accept the file.
bool DecodeSaveSummary(const uint8_t* data, size_t size, SaveSummary* out) {
  if (size < kOffsetSceneTitle + kSaveSceneTitleSize) return false;
  Reader r(data, size);
  std::memcpy(out->thumbnail.data(), r.Take(kThumbnailBytes), kThumbnailBytes);
  for (int32_t& v : out->time) v = r.I32();
  char preview[kPreviewSize];
  r.Text(preview, kPreviewSize);
  out->preview = preview;
  char script_name[kSaveScriptNameSize];
  r.Text(script_name, kSaveScriptNameSize);
  char title[kSaveSceneTitleSize];
  r.Text(title, kSaveSceneTitleSize);
  out->scene_title = title;
  return true;
}

std::string SaveSlotFileName(int number) { return "save" + std::to_string(number) + ".sav"; }

std::string FormatSaveTime(const std::array<int32_t, kSaveTimeFields>& t) {
  char text[96];
  // The array runs from seconds up to years, so it is printed backwards; month 0 becomes 01 and
  // year 100 becomes 2000.
  std::snprintf(text, sizeof(text), "%d/%02d/%02d %02d:%02d:%02d", t[5] + 1900, t[4] + 1, t[3], t[2], t[1], t[0]);
  return text;
}

std::string PreviewText(const MessageRecord& record) {
  std::string text;
  if (record.speaker[0]) {
    text += "【";
    text.append(record.speaker, strnlen(record.speaker, sizeof(record.speaker)));
    text += "】\r\n";
  }
  // A negative count gives no cells, and one beyond the array is cut to its size.
  int count = record.count < 0 ? 0 : record.count > kMessageCells ? kMessageCells : record.count;
  for (int k = 0; k < count; ++k) {
    const MessageCell& cell = record.cells[k];
    if (cell.kind == kCellLineBreak) {
      text += "\r\n";
    } else if (cell.kind == kCellDoubleByte || cell.kind == kCellSingleByte) {
      text.append(cell.bytes, strnlen(cell.bytes, sizeof(cell.bytes)));
    }
  }
  // Cut to 399 bytes, never between the two bytes of a character.
  const size_t limit = kPreviewSize - 1;
  if (text.size() > limit) {
    size_t at = 0;
    // The walk starts at the front because in Shift-JIS a trail byte can have the value of a lead
    // byte, so the cut cannot be judged at its end. For a two-byte character at 398, 398 + 2
    // exceeds 399 and the text ends at 398.
    while (at < limit) {
      size_t step = script::IsLead(text[at]) ? 2 : 1;
      if (at + step > limit) break;
      at += step;
    }
    text.resize(at);
  }
  return text;
}

}  // namespace story
