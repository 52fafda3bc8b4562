/*
 * Keeps the ordered list of picture names and the bit operations on the seen field. Load reads the
 * file and passes its text to Parse, and Find turns a name into the index that IsSeen and MarkSeen
 * use. The order of the lines is therefore part of the saved data: moving one gives its bit to
 * another picture.
 */
#include "story/event_cg_list.h"

#include "core/constants.h"
#include "core/log.h"
#include "resources/game_files.h"
#include "resources/text_lines.h"

bool CEventCgList::Load(CGameFiles& files) {
  names_.clear();
  CFileBuffer file;
  if (!files.FileExists(kFileName, kSlotData) || !files.LoadFile(kFileName, kSlotData, &file)) {
    EngineLog().Printf("CEventCgList::Load : %s がありません（既読CGは記録されません）", kFileName);
    return false;
  }
  Parse(file.Text());
  return true;
}

void CEventCgList::Parse(std::string_view text) {
  names_.clear();
  const char* data = text.data();
  const size_t length = text.size();
  size_t pos = SkipLines(data, length, 3);
  std::string line, name;
  while (pos < length && names_.size() < static_cast<size_t>(kMaxNames)) {
    pos += ReadLine(data + pos, length - pos, &line);
    if (line.empty()) break;
    GetField(line, &name, ',', 0);
    name.resize(SjisPrefixLength(name, kMaxNameBytes));
    // Lowered here once, so Find only has to lower the name it looks for.
    names_.push_back(SjisLowerAscii(name));
  }
}

int CEventCgList::Find(std::string_view name) const {
  if (name.empty()) return -1;
  const std::string lowered = SjisLowerAscii(name);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == lowered) return static_cast<int>(i);
  }
  return -1;
}

bool IsSeen(const SeenImageBits& seen, int index) {
  if (index < 0 || static_cast<size_t>(index) >= seen.size() * 8) return false;
  // Index 10 is bit 2 of byte 1.
  return (seen[static_cast<size_t>(index) / 8] >> (index % 8)) & 1u;
}

void MarkSeen(SeenImageBits& seen, int index) {
  // Find's -1 ends here, so callers may pass its result unchecked.
  if (index < 0 || static_cast<size_t>(index) >= seen.size() * 8) return;
  seen[static_cast<size_t>(index) / 8] |= static_cast<uint8_t>(1u << (index % 8));
}
