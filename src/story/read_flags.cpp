/*
 * Remembers which pages and choice options of each script the player has already met. Build counts
 * the wait and option tags of every story script and makes one flag for each; Load then fills
 * these flags from disk, and Save writes them back. During play EnterScript places a cursor by
 * counting the same tags up to the reading position, and the queries and marks work on the script
 * it selected. The file holds counts and flags but no names, so Build has to run before Load, and
 * with the scripts in the same order as when the file was written.
 */
#include "story/read_flags.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "script/script_text.h"
#include "script/text_util.h"

namespace story {
namespace {

constexpr char kSltAdd[] = "<sltadd";
constexpr size_t kSltAddLength = sizeof kSltAdd - 1;

// Compares only the start of the tag, so its arguments do not matter. The pattern is in lower case
// because each character of the tag is folded before the comparison.
bool IsSltAddTag(std::string_view tag) {
  if (tag.size() < kSltAddLength) return false;
  for (size_t i = 0; i < kSltAddLength; ++i)
    if (script::FoldAscii(tag[i]) != kSltAdd[i]) return false;
  return true;
}

// A script name the store keeps: extension "txt" or none, and not "ver.txt".
bool IsStoryScript(std::string_view name) {
  // The whole name is compared, folder included, and the size test keeps a longer name from
  // matching.
  if (script::NamesEqual(name, "ver.txt", script::kNameSize) && name.size() == 7) return false;
  size_t slash = name.find_last_of("\\/");
  // The dot is looked for after the last slash only: in "a.b/start" it belongs to the folder, and
  // the script counts as having no extension.
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return true;
  std::string_view extension = base.substr(dot + 1);
  return extension.size() == 3 && script::NamesEqual(extension, "txt", 3);
}

// Lowest byte first, whatever the machine's own order: 258 becomes 2, 1, 0, 0. Reader::U32 expects
// the same.
void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Reads the file's records against the store without changing it: the byte offsets of each record's
// flags, or false when the bytes do not hold the layout.
struct StoredRecord {
  size_t pages_at = 0;
  uint32_t pages = 0;
  size_t options_at = 0;
  uint32_t options = 0;
};

// Walks the bytes with at_ never beyond size_. The checks compare n with what is left instead of
// adding it to at_, so a huge count from the file cannot overflow. A failed call leaves the
// position where it was.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U32(uint32_t* value) {
    if (size_ - at_ < 4) return false;
    *value = static_cast<uint32_t>(data_[at_]) | static_cast<uint32_t>(data_[at_ + 1]) << 8 |
             static_cast<uint32_t>(data_[at_ + 2]) << 16 | static_cast<uint32_t>(data_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // Skips n bytes, giving their offset; false when they are not all there.
  bool Skip(uint32_t n, size_t* offset) {
    if (size_ - at_ < n) return false;
    *offset = at_;
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

// Counts the tags of the segments that finish before end. Build and EnterScript both count through
// here, which is what keeps a cursor in step with the flags.
ScriptTagCounts CountScriptTags(std::string_view text, uint32_t end) {
  ScriptTagCounts counts;
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  char segment[script::kArgumentSize + script::kRunSize];
  uint32_t position = 0;
  while (position < size) {
    script::SegmentInfo info;
    uint32_t next = script::NextSegment(text.data(), size, position, segment, sizeof segment, false, &info);
    // A segment ending exactly at end is left out: with end 100, a wait tag that ends at 99 is
    // counted and one that ends at 100 is not, so its page is still the current one. The second
    // test stops the loop if the scan makes no progress.
    if (next >= end || next <= position) break;
    if (info.is_tag) {
      if (script::IsWaitTag(segment)) ++counts.pages;
      if (IsSltAddTag(segment)) ++counts.options;
    }
    position = next;
  }
  return counts;
}

void CReadFlagStore::Clear() {
  files_.clear();
  current_ = -1;
  page_cursor_ = option_cursor_ = 0;
}

void CReadFlagStore::Build(const std::vector<std::string>& names,
                           const std::function<bool(std::string_view, std::vector<char>*)>& load) {
  Clear();
  uint32_t total = 0;
  std::vector<char> text;
  for (const std::string& name : names) {
    if (!IsStoryScript(name)) continue;
    text.clear();
    if (!load(name, &text)) continue;
    ScriptTagCounts counts = CountScriptTags(std::string_view(text.data(), text.size()));
    // A script without pages or options gets no entry, and so no record in the file either.
    if (counts.pages == 0 && counts.options == 0) continue;
    ReadFlagFile file;
    // The number of pages in all the entries before this one: scripts with 3, 5 and 2 pages start
    // at 0, 3 and 8.
    file.first_page = total;
    file.pages.assign(counts.pages, 0);
    file.options.assign(counts.options, 0);
    file.name = name;
    total += counts.pages;
    files_.push_back(std::move(file));
  }
}

void CReadFlagStore::ZeroFlags() {
  for (ReadFlagFile& file : files_) {
    std::fill(file.pages.begin(), file.pages.end(), 0);
    std::fill(file.options.begin(), file.options.end(), 0);
  }
}

std::vector<uint8_t> CReadFlagStore::Serialise() const {
  std::vector<uint8_t> out;
  // A leading word that Parse reads and ignores. One script with 2 pages and 1 option makes a file
  // of 8 + 4 + 2 + 4 + 1 = 19 bytes.
  PutU32(&out, 0);
  PutU32(&out, static_cast<uint32_t>(files_.size()));
  for (const ReadFlagFile& file : files_) {
    PutU32(&out, static_cast<uint32_t>(file.pages.size()));
    out.insert(out.end(), file.pages.begin(), file.pages.end());
    PutU32(&out, static_cast<uint32_t>(file.options.size()));
    out.insert(out.end(), file.options.begin(), file.options.end());
  }
  return out;
}

CReadFlagStore::ParseResult CReadFlagStore::Parse(const uint8_t* data, size_t size) {
  // Cleared first, so that any result other than kLoaded leaves every flag at zero. The records
  // are then measured in a first pass and applied in a second, which keeps a file damaged near its
  // end from being half applied.
  ZeroFlags();
  Reader reader(data, size);
  uint32_t reserved = 0, count = 0;
  if (!reader.U32(&reserved) || !reader.U32(&count)) return ParseResult::kDamaged;
  // Every record takes at least its two counts: a larger count cannot be in the file.
  if (count > (size - 8) / 8) return ParseResult::kDamaged;
  // The bound above also limits this allocation: a 24-byte file can ask for 2 records at most.
  std::vector<StoredRecord> records(count);
  for (StoredRecord& record : records) {
    if (!reader.U32(&record.pages) || !reader.Skip(record.pages, &record.pages_at) || !reader.U32(&record.options) ||
        !reader.Skip(record.options, &record.options_at))
      return ParseResult::kDamaged;
  }
  // Bytes left over mean that the counts were wrong, even if each record fitted.
  if (!reader.AtEnd()) return ParseResult::kDamaged;
  // The layout is sound but the set of scripts differs. Without names in the file, records can
  // only be matched by position, so none is used.
  if (count != files_.size()) return ParseResult::kCountMismatch;
  for (size_t i = 0; i < files_.size(); ++i) {
    ReadFlagFile& file = files_[i];
    const StoredRecord& record = records[i];
    // A script that changed keeps nothing: its flags would belong to other pages.
    if (record.pages != file.pages.size() || record.options != file.options.size()) continue;
    // Any nonzero byte is stored as 1.
    for (uint32_t k = 0; k < record.pages; ++k) file.pages[k] = data[record.pages_at + k] != 0;
    for (uint32_t k = 0; k < record.options; ++k) file.options[k] = data[record.options_at + k] != 0;
  }
  return ParseResult::kLoaded;
}

CReadFlagStore::ParseResult CReadFlagStore::Load(const std::string& path, CGameErrorLog* log) {
  ZeroFlags();
  // No file is the normal state before the first save and counts as loaded, with all flags at
  // zero.
  if (!platform::PathExists(path)) return ParseResult::kLoaded;
  std::vector<uint8_t> bytes;
  std::string error;
  // Stays kDamaged when the file cannot be read, so that case is set aside in the same way as a
  // bad layout.
  ParseResult result = ParseResult::kDamaged;
  if (platform::ReadWholeFile(path, &bytes, &error)) {
    result = Parse(bytes.data(), bytes.size());
  } else {
    EngineLog().Printf("%s: %s", kFileName, error.c_str());
  }
  switch (result) {
    case ParseResult::kLoaded: break;
    case ParseResult::kCountMismatch:
      // The file is not renamed here; it stays in place until the next Save replaces it.
      if (log) log->Report(kMismatchMessage, 1);
      EngineLog().Write(std::string(kFileName) + ": " + kMismatchMessage);
      break;
    case ParseResult::kDamaged: {
      // Kept for a look, out of the way of the next write; the game goes on with no page read.
      const std::string aside = path + kDamagedSuffix;
      bool moved = platform::RenameFile(path, aside);
      EngineLog().Write(
          std::string(kFileName) + " is damaged; " +
          (moved ? "set aside as " + std::string(kFileName) + kDamagedSuffix : "it could not be set aside") +
          ", the read flags start empty");
      if (log) log->Append(std::string("[×]既読情報が壊れています [") + path + "]", 1);
      break;
    }
  }
  return result;
}

bool CReadFlagStore::Save(const std::string& path) const {
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) platform::MakeDirectory(path.substr(0, slash));
  std::vector<uint8_t> bytes = Serialise();
  if (platform::WriteFileAtomically(path, bytes.data(), bytes.size())) return true;
  EngineLog().Write(std::string(kFileName) + " could not be written; the read flags of this play are not kept");
  return false;
}

// ---- the cursor ----

void CReadFlagStore::EnterScript(std::string_view name, std::string_view text, uint32_t position) {
  for (size_t i = 0; i < files_.size(); ++i) {
    // The sizes are compared first because NamesEqual looks at no more than name.size()
    // characters, and a longer stored name could match by its beginning. A name without an entry
    // leaves the cursor as it was.
    if (files_[i].name.size() != name.size() || !script::NamesEqual(files_[i].name, name, name.size())) continue;
    current_ = static_cast<int>(i);
    ScriptTagCounts before = CountScriptTags(text, position);
    page_cursor_ = before.pages;
    option_cursor_ = before.options;
    return;
  }
}

const ReadFlagFile* CReadFlagStore::Current() const {
  // Guards against the -1 that Clear sets and against an index past the list. The pointer is
  // const, so the marking methods write through files_ instead.
  return current_ >= 0 && static_cast<size_t>(current_) < files_.size() ? &files_[static_cast<size_t>(current_)]
                                                                        : nullptr;
}

bool CReadFlagStore::IsPageRead() const {
  // With tracking off every page passes as read. With it on, a page without a flag, for lack of a
  // script or past its last page, is unread.
  if (!tracking_) return true;
  const ReadFlagFile* file = Current();
  return file && page_cursor_ < file->pages.size() && file->pages[page_cursor_] != 0;
}

void CReadFlagStore::MarkPageRead() {
  if (const ReadFlagFile* file = Current(); file && page_cursor_ < file->pages.size())
    files_[static_cast<size_t>(current_)].pages[page_cursor_] = 1;
  // Moves on even when there was no flag to set, so the cursor keeps counting pages passed.
  ++page_cursor_;
}

bool CReadFlagStore::IsOptionChosen() const {
  const ReadFlagFile* file = Current();
  return file && option_cursor_ < file->options.size() && file->options[option_cursor_] != 0;
}

// Takes the option's index within the script from the caller and does not move option_cursor_,
// which IsOptionChosen reads. An index beyond the script's options is ignored.
void CReadFlagStore::MarkOptionChosen(uint32_t option) {
  if (const ReadFlagFile* file = Current(); file && option < file->options.size())
    files_[static_cast<size_t>(current_)].options[option] = 1;
}

}  // namespace story
