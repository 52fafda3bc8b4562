/*
 * Fills, clears and opens the tarot reading through three commands that share the caller's six
 * entries. TarotAdd writes one entry at a time, TarotDel empties them, and TarotRun opens the
 * screen only if a card can be chosen. The handlers keep references to the entries and the
 * interpreter, so both must outlive the table.
 */
#include "story/commands/tarot_commands.h"

#include <cstdint>
#include <string>

#include "core/log.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/text_util.h"

namespace story {

bool HasChoosableCard(const std::array<TarotEntry, kTarotEntries>& entries) {
  for (const TarotEntry& e : entries)
    if (e.value > 0) return true;
  return false;
}

void RegisterTarotCommands(script::CommandTable& table, std::array<TarotEntry, kTarotEntries>& entries,
                           script::CInterpreter& interpreter, TarotCommandHooks hooks) {
  using script::TagArguments;
  table.Register("TarotAdd", [&entries, &interpreter](const TagArguments& a) {
    int32_t slot = script::ArgValue(a[0], interpreter.Variables());
    if (slot < 0 || slot > 6) return script::kStepContinue;
    // Slot 6 is the reading's special card: it takes the last entry and is told apart by its slot number.
    TarotEntry& e = entries[static_cast<size_t>(slot == 6 ? 5 : slot)];
    // Reset first, so a jump file from an earlier TarotAdd does not survive when the new one names
    // just a label.
    e = TarotEntry();
    e.slot = slot;
    e.value = script::ArgValue(a[2], interpreter.Variables());
    script::CopyField(e.name, sizeof e.name, a[1]);
    // The fifth argument decides the form: "2,pic,5,end" stores label "end" and no file, while
    // "2,pic,5,part2,end" stores file "part2" and label "end".
    if (!a[4].empty()) {
      script::CopyField(e.jump_file, sizeof e.jump_file, a[3]);
      script::CopyField(e.jump_label, sizeof e.jump_label, a[4]);
    } else {
      script::CopyField(e.jump_label, sizeof e.jump_label, a[3]);
    }
    return script::kStepContinue;
  });
  table.Register("TarotDel", [&entries](const TagArguments&) {
    entries.fill(TarotEntry());
    return script::kStepContinue;
  });
  table.Register("TarotRun", [&entries, &interpreter, hooks](const TagArguments&) {
    if (!HasChoosableCard(entries)) {
      EngineLog().Write(std::string(interpreter.Script().Name()) +
                        ": TarotRun without a card above 0; the reading could never be left, so it is not opened");
      return script::kStepContinue;
    }
    // A missing hook or a screen that did not open lets the script go on instead of waiting for a
    // choice.
    if (!hooks.open_reading || !hooks.open_reading()) return script::kStepContinue;
    return script::kStepScreen;
  });
}

}  // namespace story
