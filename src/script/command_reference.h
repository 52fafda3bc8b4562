#pragma once
// The reference of every script command: its family, its argument forms and the step codes it gives. The
// script checker holds tags to it (argument counts and kinds) and ferro-lint --commands prints it.
//
// Argument kinds, one letter per position (a position past the list takes the last letter when the command
// is variadic):
//   n  integer: a decimal number or the name of an integer variable
//   m  integer or "-" (keep the current value)
//   s  a slot or index: an integer
//   f  a file name
//   t  free text (a title, a name, a label, a variable name, an address)
//   o  a switch: "ON" (any case) or anything else for off
//   p  a placement: "左", "中", "右" or an integer or "-"
//   k  a keyword from the command's own list (Update types, SoundRun actions, ...)
//   c  a condition or connector of If

#include <array>
#include <string_view>

namespace script {

struct CommandInfo {
  std::string_view name;
  std::string_view family;
  int min_args;
  int max_args;            // -1: any number
  std::string_view kinds;  // one letter per position, see above
  std::string_view codes;  // the step codes it gives
  std::string_view form;   // the argument forms as an author reads them
};

inline constexpr size_t kCommandReferenceSize = 120;

// In the order of CommandTable::Names().
const std::array<CommandInfo, kCommandReferenceSize>& CommandReference();

// Checks one tag's arguments against the reference; an empty result when they fit, else what is wrong.
// `count` is the number of arguments, `arg(i)` gives argument i.
struct ArgumentProblem {
  bool error = false;
  std::string_view what;  // "too few", "too many", "not a number", ...
  int position = -1;
};
template <class Args>
ArgumentProblem CheckArguments(const CommandInfo& info, int count, const Args& arg);

// The words a keyword argument ('k') may take, separated by '|'; empty when any word is taken (the others
// mean "none" or "off" to the command).
std::string_view KeywordsOf(std::string_view command, int position);
// Whether `word` is one of `keywords` ("A|B|C"), ASCII letters compared without regard to case.
bool IsKeyword(std::string_view word, std::string_view keywords);

// Whether `text` reads as an integer the way ArgValue reads a number (optional sign, digits only).
bool IsDecimal(std::string_view text);
// Whether `text` may be a variable name (no blank, no operator, no separator characters).
bool MayBeVariableName(std::string_view text);

template <class Args>
ArgumentProblem CheckArguments(const CommandInfo& info, int count, const Args& arg) {
  if (count < info.min_args) return {true, "too few arguments", count};
  if (info.max_args >= 0 && count > info.max_args) return {true, "too many arguments", info.max_args};
  for (int i = 0; i < count && !info.kinds.empty(); ++i) {
    char kind = info.kinds[static_cast<size_t>(i) < info.kinds.size() ? static_cast<size_t>(i) : info.kinds.size() - 1];
    std::string_view a = arg(i);
    bool optional_empty = a.empty() && i >= info.min_args;
    switch (kind) {
      case 'n':
      case 's':
        if (!optional_empty && !IsDecimal(a) && !MayBeVariableName(a)) return {true, "is not a number", i};
        break;
      case 'm':
        if (!optional_empty && a != "-" && !IsDecimal(a) && !MayBeVariableName(a))
          return {true, "is neither a number nor \"-\"", i};
        break;
      case 'k': {
        std::string_view words = KeywordsOf(info.name, i);
        if (!a.empty() && !words.empty() && !IsKeyword(a, words)) return {false, "is not one of", i};
        break;
      }
      default: break;
    }
  }
  return {};
}

}  // namespace script
