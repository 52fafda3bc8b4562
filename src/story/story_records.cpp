/*
 * Reads the comma-separated highlight list into rows and looks up an image's glow picture in them.
 */
#include "story/story_records.h"

#include "resources/text_lines.h"
#include "script/text_util.h"

void CHighlightTable::Load(script::ScriptFiles& files) {
  // Cleared before the read, so that a failed load does not leave the rows of an earlier one.
  rows_.clear();
  std::vector<char> data;
  if (!files.LoadFile("highlight.csv", script::kDataSlot, &data)) return;
  Parse(std::string_view(data.data(), data.size()));
}

void CHighlightTable::Parse(std::string_view text) {
  rows_.clear();
  size_t at = 0;
  std::string line;
  while (at < text.size() && static_cast<int>(rows_.size()) < kMaxRows) {
    at += ReadLine(text.data() + at, text.size() - at, &line);
    if (line.empty()) break;
    char name[kFieldSize] = {}, image[kFieldSize] = {};
    GetField(line, name, sizeof name, ',', 0);
    GetField(line, image, sizeof image, ',', 1);
    rows_.push_back({name, image});
  }
}

// The first matching row wins over later duplicates. The view points into the table and ends with
// the next Load or Parse.
std::string_view CHighlightTable::Find(std::string_view image_name) const {
  for (const Row& row : rows_)
    if (script::NamesEqual(row.name, image_name, kFieldSize)) return row.image;
  return {};
}
