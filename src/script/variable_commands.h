#pragma once
// The variable commands of the scripts: Mov, Add, Sub, Mul, Div, Mod, Inc, Dec, Rnd.
//
// Arithmetic is 32-bit two's complement: results wrap on overflow, and only then is the destination's range
// applied. Division and remainder by 0 leave the destination unchanged; INT_MIN / -1 gives INT_MIN and its
// remainder 0. Mov and Add also have string forms when the destination is a string variable.

#include <functional>
#include <string_view>

#include "script/command_table.h"
#include "script/variables.h"

namespace script {

// The text a string form takes from its source: a string variable's text, an integer variable's decimal
// value, or the argument text itself.
std::string SourceText(const VariableTable& variables, std::string_view source);

// Each returns true when it ran its string form.
bool CommandMov(VariableTable& variables, std::string_view dst, std::string_view src);
bool CommandAdd(VariableTable& variables, std::string_view dst, std::string_view src);
void CommandSub(VariableTable& variables, std::string_view dst, std::string_view src);
void CommandMul(VariableTable& variables, std::string_view dst, std::string_view src);
void CommandDiv(VariableTable& variables, std::string_view dst, std::string_view src);
void CommandMod(VariableTable& variables, std::string_view dst, std::string_view src);
void CommandInc(VariableTable& variables, std::string_view dst);
void CommandDec(VariableTable& variables, std::string_view dst);
// dst := low + r mod (high - low + 1), computed in 64 bits; high < low leaves dst unchanged. `r` is the next
// value of the game's random generator (0..32767).
void CommandRnd(VariableTable& variables, std::string_view dst, std::string_view low, std::string_view high, int r);

// Registers the nine commands. `after_string_mov` runs after every Mov into a string variable (the scene
// title and date are shown again); `random` gives the next random value (0..32767).
void RegisterVariableCommands(CommandTable& table, VariableTable& variables, std::function<void()> after_string_mov,
                              std::function<int()> random);

}  // namespace script
