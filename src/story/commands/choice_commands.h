#pragma once
// The script commands of choices, bound to the choice state and the read-flag store:
//   SltAdd n,[file,]label,text   an option (the file form when argument 3 is given)
//   SltDel [n]                   one option or all
//   SltRun, SltRunCD3, SltRunCD5 show the list (step code 3 with an option, else 0)
//   SltMaskHitSet file, SltMaskOverSet n,file, SltMaskDel [n], SltMaskAdd n,[file.txt,]label,R,G,B
//   SltMaskRun                   open the mask choice (step code 4)
// Entry numbers outside the tables are ignored.

#include <functional>

namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

class CChoices;
class CReadFlagStore;

struct ChoiceCommandHooks {
  // The mouse position on the logical screen.
  std::function<void(int* x, int* y)> mouse;
  // The list has just opened (the resume-skip flag is decided there).
  std::function<void()> list_opened;
};

void RegisterChoiceCommands(script::CommandTable& table, CChoices& choices, CReadFlagStore& read_flags,
                            script::CInterpreter& interpreter, ChoiceCommandHooks hooks = {});

}  // namespace story
