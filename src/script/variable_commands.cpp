/*
 * Carries out the script commands that change variables and registers them with the command table.
 * A handler passes its tag arguments to a Command function, which resolves the source to a number
 * or a text and stores the result in the destination. Integer arithmetic shares one helper, while
 * Mov and Add first ask whether the destination is a string.
 */
#include "script/variable_commands.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "script/text_util.h"

namespace script {
namespace {

// Keeps the low 32 bits, so 2^31 becomes -2^31.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

using Result = std::optional<int64_t>;

// dst := op(dst, src) for an integer destination, worked out in 64 bits and wrapped to 32; no result leaves
// the destination unchanged.
template <class Op>
void Arithmetic(VariableTable& variables, std::string_view dst, std::string_view src, Op op) {
  IntVariable* v = variables.FindInt(dst);
  // An unknown destination ends the command before the source is resolved.
  if (!v) return;
  Result result = op(int64_t{v->value}, int64_t{ArgValue(src, variables)});
  if (result) SetClamped(*v, Wrap(*result));
}

}  // namespace

// A string variable wins over an integer of the same name; a source naming neither stands for its
// own text.
std::string SourceText(const VariableTable& variables, std::string_view source) {
  if (const StrVariable* s = variables.FindStr(source)) return std::string(FieldText(s->value, kStrValueSize));
  if (const IntVariable* i = variables.FindInt(source)) return std::to_string(i->value);
  return std::string(source);
}

bool CommandMov(VariableTable& variables, std::string_view dst, std::string_view src) {
  if (variables.FindStr(dst)) {
    variables.SetStr(dst, SourceText(variables, src));
    return true;
  }
  variables.SetInt(dst, ArgValue(src, variables));
  return false;
}

bool CommandAdd(VariableTable& variables, std::string_view dst, std::string_view src) {
  if (StrVariable* s = variables.FindStr(dst)) {
    // The old text is copied before the store, so adding a variable to itself turns "ab" into
    // "abab".
    std::string text(FieldText(s->value, kStrValueSize));
    text += SourceText(variables, src);
    variables.SetStr(dst, text);
    return true;
  }
  Arithmetic(variables, dst, src, [](int64_t a, int64_t b) -> Result { return a + b; });
  return false;
}

void CommandSub(VariableTable& variables, std::string_view dst, std::string_view src) {
  Arithmetic(variables, dst, src, [](int64_t a, int64_t b) -> Result { return a - b; });
}

void CommandMul(VariableTable& variables, std::string_view dst, std::string_view src) {
  Arithmetic(variables, dst, src, [](int64_t a, int64_t b) -> Result { return a * b; });
}

void CommandDiv(VariableTable& variables, std::string_view dst, std::string_view src) {
  // In 64 bits INT_MIN / -1 is 2^31, which wraps back to INT_MIN.
  Arithmetic(variables, dst, src, [](int64_t a, int64_t b) -> Result {
    if (b == 0) return std::nullopt;
    return a / b;
  });
}

void CommandMod(VariableTable& variables, std::string_view dst, std::string_view src) {
  Arithmetic(variables, dst, src, [](int64_t a, int64_t b) -> Result {
    if (b == 0) return std::nullopt;
    // The remainder takes the dividend's sign: -7 by 3 gives -1.
    return a % b;
  });
}

void CommandInc(VariableTable& variables, std::string_view dst) {
  Arithmetic(variables, dst, "1", [](int64_t a, int64_t b) -> Result { return a + b; });
}

void CommandDec(VariableTable& variables, std::string_view dst) {
  Arithmetic(variables, dst, "1", [](int64_t a, int64_t b) -> Result { return a - b; });
}

void CommandRnd(VariableTable& variables, std::string_view dst, std::string_view low, std::string_view high, int r) {
  int64_t lo = ArgValue(low, variables);
  int64_t hi = ArgValue(high, variables);
  // Leaves the destination unchanged, and keeps span from reaching 0, which the modulo below could
  // not divide by.
  if (hi < lo) return;
  int64_t span = hi - lo + 1;
  // The unsigned cast keeps the offset within 0 to span - 1 for a negative r too: for 1 to 6, r =
  // 13 gives 1 + 1 = 2 and r = -1 gives 1 + 3 = 4.
  variables.SetInt(dst, Wrap(lo + static_cast<int64_t>(static_cast<uint32_t>(r)) % span));
}

void RegisterVariableCommands(CommandTable& table, VariableTable& variables, std::function<void()> after_string_mov,
                              std::function<int()> random) {
  // The registered handlers keep this pointer, so the variable table must outlive them.
  VariableTable* v = &variables;
  using Binary = void (*)(VariableTable&, std::string_view, std::string_view);
  auto binary = [&](std::string_view name, Binary command) {
    table.Register(name, [v, command](const TagArguments& a) {
      command(*v, a[0], a[1]);
      return kStepContinue;
    });
  };
  table.Register("Mov", [v, after_string_mov](const TagArguments& a) {
    // The hook runs after the string is stored, and not for an integer destination.
    if (CommandMov(*v, a[0], a[1]) && after_string_mov) after_string_mov();
    return kStepContinue;
  });
  table.Register("Add", [v](const TagArguments& a) {
    CommandAdd(*v, a[0], a[1]);
    return kStepContinue;
  });
  binary("Sub", CommandSub);
  binary("Mul", CommandMul);
  binary("Div", CommandDiv);
  binary("Mod", CommandMod);
  table.Register("Inc", [v](const TagArguments& a) {
    CommandInc(*v, a[0]);
    return kStepContinue;
  });
  table.Register("Dec", [v](const TagArguments& a) {
    CommandDec(*v, a[0]);
    return kStepContinue;
  });
  table.Register("Rnd", [v, random](const TagArguments& a) {
    // Without a generator the draw is 0, which picks the low end; a draw is taken even when the
    // range is reversed.
    CommandRnd(*v, a[0], a[1], a[2], random ? random() : 0);
    return kStepContinue;
  });
}

}  // namespace script
