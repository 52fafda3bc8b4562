#pragma once
// The read-flag store: which pages of every script the player has already seen and which choice options
// were taken, across all plays, kept in "sys\kidoku.dat".
//
// A page is the n-th wait tag ("<KW>", "<TW ...>") of a script file, an option the n-th "<SltAdd" tag, both
// counted in file order over the script's segments. One record per script file of the script archive that
// has at least one of them, in the archive's name order; the file stores only the counts and the flags, so
// records are matched by their place.
//
// "kidoku.dat", little-endian:
//   u32 0 (reserved), u32 F (records), then per record: u32 p, p page flags, u32 c, c option flags.
//
// The file is replaced atomically (a crash leaves the old or the new one). A file that does not hold the
// layout (short, a count beyond its end, bytes after the last record) is set aside as "kidoku.dat.bad" and
// the store starts empty; a file of another number of records is logged and overwritten at the next write.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CGameErrorLog;

namespace story {

// Wait tags and "<SltAdd" tags of a script, counted over the segments that end before `end` (the segment
// that reaches `end` is not counted; the whole text by default).
struct ScriptTagCounts {
  uint32_t pages = 0;
  uint32_t options = 0;
};
ScriptTagCounts CountScriptTags(std::string_view text, uint32_t end = UINT32_MAX);

struct ReadFlagFile {
  uint32_t first_page = 0;  // pages of the records before this one
  std::vector<uint8_t> pages;
  std::vector<uint8_t> options;
  std::string name;
};

class CReadFlagStore {
 public:
  static constexpr const char* kFileName = "kidoku.dat";
  static constexpr const char* kFolder = "sys";
  static constexpr const char* kDamagedSuffix = ".bad";
  static constexpr const char* kMismatchMessage = "既読情報が一致しませんので、既読情報を初期化します";

  enum class ParseResult { kLoaded, kCountMismatch, kDamaged };

  // Builds one record per script with wait or SltAdd tags, in the order given; "ver.txt" and names with
  // an extension other than "txt" are passed over. `load` reads a script; scripts it cannot read count as
  // empty.
  void Build(const std::vector<std::string>& names,
             const std::function<bool(std::string_view name, std::vector<char>* text)>& load);
  void Clear();

  // Read flags are kept only when the game plays from its archives; otherwise every page counts as read.
  void SetTracking(bool on) { tracking_ = on; }
  bool Tracking() const { return tracking_; }

  // ---- the file ----
  std::vector<uint8_t> Serialise() const;
  // Fills the flags from the file's bytes. kDamaged and kCountMismatch leave every flag 0. A record whose
  // page or option count differs from the script's (a changed script) starts at 0; the others are kept.
  ParseResult Parse(const uint8_t* data, size_t size);
  // Reads `path`: missing is no error; a damaged file is renamed to path + ".bad" and logged; a file of
  // another record count reports the mismatch message through `log` (when given).
  ParseResult Load(const std::string& path, CGameErrorLog* log);
  // Writes `path` atomically, creating its folder; false (logged) when it cannot be written.
  bool Save(const std::string& path) const;

  // ---- the cursor ----
  // The script `name` is now read from `position` of `text`. A script without a record leaves the cursor.
  void EnterScript(std::string_view name, std::string_view text, uint32_t position);
  bool IsPageRead() const;
  // Marks the page at the cursor read and moves to the next page.
  void MarkPageRead();
  bool IsOptionChosen() const;
  void NextOption() { ++option_cursor_; }
  void MarkOptionChosen(uint32_t option);

  size_t FileCount() const { return files_.size(); }
  const std::vector<ReadFlagFile>& Files() const { return files_; }
  int CurrentFile() const { return current_; }
  uint32_t PageCursor() const { return page_cursor_; }
  uint32_t OptionCursor() const { return option_cursor_; }

 private:
  const ReadFlagFile* Current() const;
  void ZeroFlags();

  std::vector<ReadFlagFile> files_;
  bool tracking_ = false;
  int current_ = -1;
  uint32_t page_cursor_ = 0;
  uint32_t option_cursor_ = 0;
};

}  // namespace story
