#pragma once
// The script commands of the tarot reading, bound to the game main task's six card entries:
//   TarotAdd n,picture,card,label        entry n (0..5) shows `card` with `picture`; choosing it jumps to
//   TarotAdd n,picture,card,file,label   the label of the current script, or of `file`
//                                        n = 6 fills entry 5 and remembers 6 (the reading's special card)
//   TarotDel                             clears all six entries
//   TarotRun                             opens the reading (step code 3); with no card above 0 nothing
//                                        could ever be chosen, so it says so in the log and goes on (0)

#include <array>
#include <functional>

#include "story/story_records.h"

namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

struct TarotCommandHooks {
  // Opens the tarot screen with the game main task as caller; false when it did not open.
  std::function<bool()> open_reading;
};

void RegisterTarotCommands(script::CommandTable& table, std::array<TarotEntry, kTarotEntries>& entries,
                           script::CInterpreter& interpreter, TarotCommandHooks hooks);

// True when at least one entry can be chosen (a card above 0).
bool HasChoosableCard(const std::array<TarotEntry, kTarotEntries>& entries);

}  // namespace story
