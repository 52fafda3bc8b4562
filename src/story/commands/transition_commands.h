#pragma once
// The script command Update bound to the scene and the transition tasks.
//
// Update type, duration, [file], [p3], [p4], [p5]: every timed object change ends, the cached scene becomes
// the previous scene and the current objects are composed into the cache; then, unless the story is
// skipping or effects are off, the transition named by type starts from the previous scene to the new one
// on the display and the story waits for it (`wait`). An unknown type, a mask or pattern picture that
// cannot be loaded or pattern numbers out of range are logged and start nothing: the new scene shows at
// the next frame. Update always gives step code 2 (the interpreter stops for this frame).

#include <functional>

class CDirectDrawSurface;
class CPictureLoader;

namespace presentation {
class CScene;
class CTransition;
struct CTransitions;
}  // namespace presentation
namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

struct TransitionTargets {
  presentation::CScene& scene;
  presentation::CTransitions& transitions;
  // The surface the transitions draw on (the display's secondary surface).
  std::function<CDirectDrawSurface*()> display;
  // Mask and pattern pictures; none: the effects that need one start nothing.
  CPictureLoader* pictures = nullptr;
  // Skip mode or effects off: the new scene shows without a transition.
  std::function<bool()> instant;
  // Called with the transition just started: the story makes itself its owner and waits for its call back.
  std::function<void(presentation::CTransition&)> wait;
};

void RegisterTransitionCommands(script::CommandTable& table, script::CInterpreter& interpreter,
                                TransitionTargets targets);

}  // namespace story
