/*
 * Binds the "Slt" script tags to the choice state. A handler turns the tag's arguments into
 * numbers and names, passes them to CChoices and returns a step code: continue, or a screen code
 * once a choice has opened. The handlers hold the choices, the read flags and the interpreter by
 * reference, so these must outlive the table's handlers.
 */
#include "story/commands/choice_commands.h"

#include <cstdint>

#include "resources/game_files.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "story/choices.h"
#include "story/read_flags.h"

namespace story {

void RegisterChoiceCommands(script::CommandTable& table, CChoices& choices, CReadFlagStore& read_flags,
                            script::CInterpreter& interpreter, ChoiceCommandHooks hooks) {
  using script::TagArguments;
  auto value = [&interpreter](std::string_view a) { return script::ArgValue(a, interpreter.Variables()); };
  // An omitted entry argument means every entry.
  // An omitted entry argument means every entry (-1); a negative one is outside the tables.
  auto entry_or_all = [value](const TagArguments& a) {
    if (a[0].empty()) return -1;
    // "SltDel -1" must not read as "SltDel": its -1 becomes INT32_MIN, which fails the n >= -1
    // test of the callers, while the omitted argument gives -1 and passes.
    int32_t n = value(a[0]);
    return n < 0 ? INT32_MIN : n;
  };

  table.Register("SltAdd", [&, value](const TagArguments& a) {
    const bool file_form = !a[3].empty();
    const script::LoadedScript& script = interpreter.Script();
    // The option's number: the "<SltAdd" tags before this one (the read position is already behind it).
    ScriptTagCounts before =
        CountScriptTags(std::string_view(script.Text(), script.Size()), interpreter.ReadPosition());
    bool chosen = read_flags.IsOptionChosen();
    // Runs after the flag is read and for every SltAdd, even one whose entry number Add ignores.
    read_flags.NextOption();
    choices.Add(value(a[0]), file_form ? a[1] : std::string_view(), file_form ? a[2] : a[1], file_form ? a[3] : a[2],
                static_cast<int32_t>(before.options), chosen);
    return script::kStepContinue;
  });
  table.Register("SltDel", [&, entry_or_all](const TagArguments& a) {
    int n = entry_or_all(a);
    if (n >= -1) choices.Delete(n);
    return script::kStepContinue;
  });
  auto run = [&choices, hooks](const TagArguments&) {
    // Without a mouse hook the list opens as if the mouse were at (0, 0).
    int x = 0, y = 0;
    if (hooks.mouse) hooks.mouse(&x, &y);
    if (!choices.Open(x, y)) return script::kStepContinue;
    if (hooks.list_opened) hooks.list_opened();
    return script::kStepScreen;
  };
  for (const char* name : {"SltRun", "SltRunCD3", "SltRunCD5"}) table.Register(name, run);

  table.Register("SltMaskHitSet", [&choices](const TagArguments& a) {
    choices.SetHitMask(a[0]);
    return script::kStepContinue;
  });
  table.Register("SltMaskOverSet", [&choices, value](const TagArguments& a) {
    choices.SetHover(value(a[0]), a[1]);
    return script::kStepContinue;
  });
  table.Register("SltMaskDel", [&choices, entry_or_all](const TagArguments& a) {
    int n = entry_or_all(a);
    if (n >= -1) choices.DeleteMask(n);
    return script::kStepContinue;
  });
  table.Register("SltMaskAdd", [&choices, value](const TagArguments& a) {
    // The colours make the argument count a poor guide, so the extension decides:
    // "2,next.txt,start,255,0,0" takes red from argument 3, "2,start,255,0,0" from argument 2.
    const bool file_form = HasExtension(a[1], "txt") != 0;
    const int c = file_form ? 3 : 2;
    choices.AddMask(value(a[0]), file_form ? a[1] : std::string_view(), file_form ? a[2] : a[1], value(a[c]),
                    value(a[c + 1]), value(a[c + 2]));
    return script::kStepContinue;
  });
  table.Register("SltMaskRun", [&choices](const TagArguments&) {
    choices.OpenMask();
    return script::kStepMaskChoice;
  });
}

}  // namespace story
