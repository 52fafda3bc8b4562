/*
 * Carries a read position from a script's old text over to its new text by trying ever looser
 * matches: an unchanged beginning, the nearest label, then a line start.
 */
#include "story/live_reload.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "script/text_util.h"

namespace story {

uint32_t MapScriptPosition(const script::LoadedScript& old, const script::LoadedScript& fresh, uint32_t position) {
  const std::string_view before = old.View();
  const std::string_view after = fresh.View();
  position = std::min<uint32_t>(position, old.Size());
  if (position <= after.size() && before.substr(0, position) == after.substr(0, position)) return position;

  // The last label at or before the position (the table is in file order).
  const script::LabelEntry* label = nullptr;
  for (const script::LabelEntry& entry : old.Labels()) {
    if (entry.position < 0 || static_cast<uint32_t>(entry.position) > position) break;
    label = &entry;
  }
  if (label != nullptr) {
    const int32_t found = fresh.FindLabel(script::FieldText(label->name, sizeof label->name));
    if (found >= 0) {
      const uint32_t from = static_cast<uint32_t>(label->position);
      const uint32_t to = static_cast<uint32_t>(found);
      // With the label at 100 and the position at 130 the distance is 30. If the label now stands
      // at 120 and those 30 bytes are unchanged, the result is 150.
      const uint32_t distance = position - from;
      if (to + distance <= after.size() && before.substr(from, distance) == after.substr(to, distance))
        return to + distance;
      return to;
    }
  }
  // Position 500 in a new text of 300 bytes starts at 300 and walks back to just behind a newline,
  // or to 0.
  uint32_t line = std::min<uint32_t>(position, static_cast<uint32_t>(after.size()));
  while (line > 0 && after[line - 1] != '\n') --line;
  return line;
}

}  // namespace story
