#pragma once
// The script commands of the image objects, their timed changes and the zoom views, bound to the scene.
//
// Numbers resolve through the interpreter's variables (an integer variable's name or a decimal number). A
// slot or view outside its table is reported to the engine log and the command does nothing (ImageMove then
// returns kStepNoSlot). In skip mode or with effects turned off (`instant`), moves, rates and fades take their
// end state at once and never wait, and shakes do nothing.

#include <functional>

namespace presentation {
class CScene;
}
namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

// Registers ImageCreate … ImageMoveRotate and ZoomCreate … ZoomFade into `table`. `instant` tells whether
// timed changes are to be finished at once (skip mode, effect skip, effects off); none: never.
void RegisterImageCommands(script::CommandTable& table, presentation::CScene& scene, script::CInterpreter& interpreter,
                           std::function<bool()> instant = {});

}  // namespace story
