/*
 * Turns the comma-separated lists of the extras screens into pages of entries, decides whether an
 * entry is open, and sorts music items by file extension. ParseExtrasList keeps each entry at its
 * position even when its line is damaged, and ExtrasEntryUnlocked later evaluates the result
 * through callbacks for variables and seen pictures. The parsers keep no state between calls, and
 * keywords are compared byte for byte with the text.
 */
#include "screens/extras_lists.h"

#include <cstdio>

#include "resources/text_lines.h"

namespace {

constexpr int kHeaderLines = 3;
constexpr int kFirstItemField = 3;
constexpr int kMaxItems = 64;

std::string ProblemAt(int line, std::string_view text) { return std::to_string(line) + "行目: " + std::string(text); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The comma-separated fields of a line (a two-byte character never holds a comma).
std::vector<std::string> Fields(const std::string& line) {
  // "a,,b" gives three fields and an empty line gives one empty field. A character cut off at the
  // end of the line is dropped, but the field before it is kept.
  std::vector<std::string> fields;
  const char* p = line.data();
  const char* end = p + line.size();
  std::string field;
  while (p < end) {
    const size_t n = SjisCharLength(p, end);
    if (n == 0) break;
    if (n == 1 && *p == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field.append(p, n);
    }
    p += n;
  }
  fields.push_back(field);
  return fields;
}

}  // namespace

std::vector<ExtrasPage> ParseExtrasList(std::string_view text, const ExtrasListShape& shape,
                                        std::vector<std::string>* problems) {
  auto report = [&](int line, std::string_view what) {
    if (problems) problems->push_back(ProblemAt(line, what));
  };
  // The first page exists before any marker is read, so a marker directly after the header lines
  // would leave page 1 empty and start page 2.
  std::vector<ExtrasPage> pages(1);
  pages[0].entries.resize(static_cast<size_t>(shape.per_page));
  int slot = 0;
  const char* data = text.data();
  const size_t length = text.size();
  size_t pos = SkipLines(data, length, kHeaderLines);
  int line_number = kHeaderLines;
  std::string line;
  while (pos < length) {
    pos += ReadLine(data + pos, length - pos, &line);
    ++line_number;
    if (StartsWith(line, "【")) {
      // With max_pages 6, five markers fill the pages and a sixth ends the reading; the pages so
      // far are returned.
      if (static_cast<int>(pages.size()) >= shape.max_pages) {
        report(line_number, "ページが多すぎます（以降は読みません）");
        break;
      }
      pages.emplace_back();
      pages.back().entries.resize(static_cast<size_t>(shape.per_page));
      slot = 0;
      continue;
    }
    if (line.empty()) continue;
    if (slot >= shape.per_page) continue;  // lines past the last slot of a page are ignored
    // The slot is taken before the line is checked, so a bad line leaves a gap and later entries
    // keep their places. Blank lines take no slot.
    ExtrasEntry& entry = pages.back().entries[static_cast<size_t>(slot++)];
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 2 || fields[1].empty()) {
      report(line_number, "項目がありません（空き枠にします）");
      continue;
    }
    if (fields[1] == "×") continue;
    if (fields.size() < 3) {
      report(line_number, "解放の種類がありません（鍵のままにします）");
      entry.kind = ExtrasEntry::Kind::kLocked;
      continue;
    }
    // Items are collected before the kind is known, so a locked entry may carry some too. Fields
    // beyond the 64th item are dropped without a report.
    for (size_t f = kFirstItemField; f < fields.size() && f < size_t{kFirstItemField + kMaxItems}; ++f) {
      if (fields[f].empty()) break;
      entry.items.push_back(fields[f]);
    }
    if (fields[2] == "フラグ") {
      entry.kind = ExtrasEntry::Kind::kScript;
      entry.script = fields[1];
    } else if (shape.pictures_allowed && fields[2] == "ＣＳＶ参照") {
      entry.kind = ExtrasEntry::Kind::kPictures;
      entry.all_pictures = fields[1] == "全部";
    } else {
      // A list without pictures locks every entry of another kind silently, including the picture
      // keyword.
      if (shape.pictures_allowed) report(line_number, "解放の種類が分かりません（鍵のままにします）: " + fields[2]);
      entry.kind = ExtrasEntry::Kind::kLocked;
    }
    // The kind is left as it is; ExtrasEntryUnlocked returns false for an entry without items, so
    // it stays closed.
    if (entry.items.empty() && entry.kind != ExtrasEntry::Kind::kLocked) {
      report(line_number, "解放の条件がありません（鍵のままにします）");
    }
  }
  return pages;
}

bool ExtrasEntryUnlocked(const ExtrasEntry& entry, const std::function<int(std::string_view)>& variable,
                         const std::function<bool(std::string_view)>& seen) {
  switch (entry.kind) {
    case ExtrasEntry::Kind::kScript:
      for (const std::string& name : entry.items) {
        // Only the value 1 opens the entry; 2 does not.
        if (variable && variable(name) == 1) return true;
      }
      return false;
    case ExtrasEntry::Kind::kPictures: {
      // Without this test an empty list marked all_pictures would open, since 0 seen equals 0
      // listed.
      if (entry.items.empty() || !seen) return false;
      size_t count = 0;
      for (const std::string& name : entry.items) count += seen(name) ? 1 : 0;
      // With two of three pictures seen, the entry is open normally but closed when all_pictures
      // is set.
      return entry.all_pictures ? count == entry.items.size() : count > 0;
    }
    default: return false;
  }
}

// Each non-empty line after the header adds one item, so blank lines do not shift the numbering.
std::vector<std::string> ParseMusicList(std::string_view text) {
  std::vector<std::string> items;
  const char* data = text.data();
  const size_t length = text.size();
  size_t pos = SkipLines(data, length, 2);
  std::string line, field;
  while (pos < length && static_cast<int>(items.size()) < kMusicListMax) {
    pos += ReadLine(data + pos, length - pos, &line);
    if (line.empty()) continue;
    GetField(line, &field, ',', 1);
    items.push_back(field);
  }
  return items;
}

MusicItemKind MusicItemKindOf(std::string_view file) {
  // The last dot counts, so "a.b.ogg" is music. Searching by byte works in Shift-JIS because the
  // second byte of a character is never a dot.
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return MusicItemKind::kNone;
  const std::string ext = SjisLowerAscii(file.substr(dot + 1));
  if (ext == "ogg") return MusicItemKind::kMusic;
  if (ext == "mpeg" || ext == "mpg") return MusicItemKind::kMovie;
  if (ext == "txt") return MusicItemKind::kScript;
  return MusicItemKind::kNone;
}
