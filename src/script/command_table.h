#pragma once
// The script commands by name. The table knows every command of the script language, in the order in which
// the dispatcher tests them; each subsystem registers the handlers of its own family. A name that is not in
// the table, or whose family has not registered, does nothing (step code 0).

#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/script_text.h"

namespace script {

// What StepScript does after a command.
enum StepCode : int {
  kStepContinue = 0,       // next segment
  kStepWait = 1,           // key wait, timed wait or a command waiting: render the window text, stop
  kStepStop = 2,           // stop for this frame
  kStepScreen = 3,         // a choice list, the tarot screen or the save screen opened: skip and auto off
  kStepMaskChoice = 4,     // a mask choice opened: skip and auto off
  kStepWindowSetting = 5,  // a message window setting changed: re-apply the settings, next segment
  kStepMovie = 6,          // an image movie started: movie flag on, stop
  kStepNoSlot = 7,         // ImageMove on a slot outside the table: next segment
};

using CommandHandler = std::function<int(const TagArguments& args)>;

class CommandTable {
 public:
  static constexpr size_t kCommandCount = 120;
  static const std::array<std::string_view, kCommandCount>& Names();

  CommandTable();

  // Index of the command (without regard to case), or -1 for a name that is not a command.
  int IndexOf(std::string_view name) const;
  bool IsCommand(std::string_view name) const { return IndexOf(name) >= 0; }
  // Sets the handler of a command; false when the name is not a command.
  bool Register(std::string_view name, CommandHandler handler);
  bool IsRegistered(std::string_view name) const;
  // Every command that has no handler yet becomes one that this build does not perform: running it calls
  // `report` with its name the first time and does nothing (step code 0).
  void FillUnavailable(std::function<void(std::string_view name)> report);
  // The command at `index` (of Names()) is performed by this build: registered and not filled as unavailable.
  bool Performs(size_t index) const { return index < kCommandCount && handlers_[index] && !unavailable_[index]; }
  // Runs the command named by the tag's name: its step code, or 0 when it is unknown or unregistered.
  int Execute(const TagArguments& args) const;

 private:
  static std::string Key(std::string_view name);
  std::unordered_map<std::string, int> index_;
  std::array<CommandHandler, kCommandCount> handlers_;
  std::bitset<kCommandCount> unavailable_;
};

}  // namespace script
