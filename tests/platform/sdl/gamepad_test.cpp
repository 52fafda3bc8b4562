#include "platform/sdl/gamepad_sdl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window.h"

namespace {

using namespace platform;

LRESULT Proc(WindowHandle w, uint32_t message, WPARAM wp, LPARAM lp) { return DefWindowProc(w, message, wp, lp); }

// A key message as the test reads it: "down A", "repeat Left", "up Start".
std::string Describe(const Msg& m) {
  const char* what = m.message == WM_KEYUP ? "up" : (static_cast<uint32_t>(m.lparam) & 0x40000000u) ? "repeat" : "down";
  std::string key;
  switch (m.wparam) {
    case VK_GAMEPAD_A: key = "A"; break;
    case VK_GAMEPAD_B: key = "B"; break;
    case VK_GAMEPAD_Y: key = "Y"; break;
    case VK_GAMEPAD_MENU: key = "Start"; break;
    case VK_GAMEPAD_LEFT_SHOULDER: key = "LB"; break;
    case VK_GAMEPAD_RIGHT_TRIGGER: key = "RT"; break;
    case VK_LEFT: key = "Left"; break;
    case VK_RIGHT: key = "Right"; break;
    case VK_UP: key = "Up"; break;
    case VK_DOWN: key = "Down"; break;
    default: key = std::to_string(m.wparam);
  }
  return std::string(what) + " " + key;
}

// SDL's virtual joystick, plugged in and out as a game controller, drives the pads' translation as the
// window backend does: every SDL event through SdlPads::Handle at a clock the test sets, then Tick.
class Gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitBackend(HeadlessBackend()));
    WindowCreateParams p;
    p.proc = &Proc;
    window = CreateWindow(p);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override {
    pads.CloseAll();
    if (joystick) SDL_JoystickClose(joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_Quit();
    ShutdownBackend();
  }

  void Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
  }
  void Unplug() {
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
  }

  // Runs the pads over what SDL reports by `time` and returns the key messages they posted.
  std::vector<std::string> Run(uint32_t time) {
    now = time;
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads.Handle(e, window, now);
    pads.Tick(window, now);
    std::vector<std::string> out;
    Msg m;
    while (PeekMessage(&m, nullptr, 0, 0, true)) out.push_back(Describe(m));
    return out;
  }
  void Press(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void Axis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
  // A trigger pulled to `v` of 0..32767 (the controller layer maps the joystick's full range onto that).
  void Trigger(SDL_GameControllerAxis a, int v) {
    SDL_JoystickSetVirtualAxis(joystick, a, static_cast<int16_t>(2 * v - 32768));
  }

  using Keys = std::vector<std::string>;
  SdlPads pads;
  WindowHandle window = nullptr;
  SDL_Joystick* joystick = nullptr;
  int index = -1;
  uint32_t now = 0;
};

TEST_F(Gamepad, ButtonsAreKeysOfTheirOwnAndAPlugOutReleasesThem) {
  Plug();
  EXPECT_EQ(Run(0), Keys{});
  EXPECT_EQ(pads.OpenCount(), 1u);
  Press(SDL_CONTROLLER_BUTTON_A, true);
  Press(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(Run(10), (Keys{"down A", "down Start"}));
  Press(SDL_CONTROLLER_BUTTON_A, false);
  Press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  Press(SDL_CONTROLLER_BUTTON_GUIDE, true);  // no key of the game
  EXPECT_EQ(Run(20), (Keys{"up A", "down LB"}));
  // Held buttons do not repeat.
  EXPECT_EQ(Run(2000), Keys{});
  // The triggers count once pulled past the middle, and let go a little below it.
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 10000);
  EXPECT_EQ(Run(2010), Keys{});
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
  EXPECT_EQ(Run(2020), Keys{"down RT"});
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 14000);
  EXPECT_EQ(Run(2030), Keys{});
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_EQ(Run(2040), Keys{"up RT"});
  // Pulled out while Start and the shoulder are held: both come up; plugged in again, it works again.
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  Run(2050);
  Unplug();
  Keys released = Run(2060);
  EXPECT_EQ(released.size(), 3u);
  for (const char* key : {"up Start", "up LB", "up RT"})
    EXPECT_NE(std::find(released.begin(), released.end(), key), released.end()) << key;
  EXPECT_EQ(pads.OpenCount(), 0u);
  Plug();
  Run(3000);
  Press(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(Run(3010), Keys{"down B"});
}

TEST_F(Gamepad, TheDpadAndTheLeftStickAreArrowKeysHeldWithRepeats) {
  Plug();
  Run(0);
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  EXPECT_EQ(Run(1000), Keys{"down Down"});
  EXPECT_EQ(Run(1000 + SdlPads::kRepeatDelayMs - 1), Keys{});
  EXPECT_EQ(Run(1000 + SdlPads::kRepeatDelayMs), Keys{"repeat Down"});
  EXPECT_EQ(Run(1000 + SdlPads::kRepeatDelayMs + SdlPads::kRepeatIntervalMs), Keys{"repeat Down"});
  // After a stall one repeat comes, not a burst.
  EXPECT_EQ(Run(5000), Keys{"repeat Down"});
  EXPECT_EQ(Run(5050), Keys{});
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_EQ(Run(5060), Keys{"up Down"});
  EXPECT_EQ(Run(9000), Keys{});

  // The stick: nothing inside the dead zone; pushed, the way it leans most; slack before letting go.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 9000);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -5000);
  EXPECT_EQ(Run(10000), Keys{});
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -25000);
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
  EXPECT_EQ(Run(10010), Keys{"down Up"});
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 28000);  // leaning right now, but still well up
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -13000);
  EXPECT_EQ(Run(10020), Keys{});
  EXPECT_EQ(Run(10010 + SdlPads::kRepeatDelayMs), Keys{"repeat Up"});
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -3000);
  EXPECT_EQ(Run(10500), (Keys{"up Up", "down Right"}));
  // The d-pad and the stick holding the same arrow: it comes up when the last lets go.
  Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(Run(10510), Keys{});
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_EQ(Run(10520), Keys{});
  Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_EQ(Run(10530), Keys{"up Right"});
  // Pulled out with the stick pushed left: the arrow comes up.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_EQ(Run(11000), Keys{"down Left"});
  Unplug();
  EXPECT_EQ(Run(11010), Keys{"up Left"});
}

TEST(GamepadKeys, EveryButtonTheGameKnowsHasANameForTheKeyMap) {
  // The key names the key map binds pad buttons with give the keys the pads send.
  struct Case {
    SDL_GameControllerButton button;
    const char* name;
  };
  for (const Case& c :
       {Case{SDL_CONTROLLER_BUTTON_A, "PAD_A"}, Case{SDL_CONTROLLER_BUTTON_B, "PAD_B"},
        Case{SDL_CONTROLLER_BUTTON_X, "PAD_X"}, Case{SDL_CONTROLLER_BUTTON_Y, "PAD_Y"},
        Case{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "PAD_LEFTSHOULDER"},
        Case{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "PAD_RIGHTSHOULDER"}, Case{SDL_CONTROLLER_BUTTON_START, "PAD_START"},
        Case{SDL_CONTROLLER_BUTTON_BACK, "PAD_BACK"}, Case{SDL_CONTROLLER_BUTTON_LEFTSTICK, "PAD_LEFTSTICK"},
        Case{SDL_CONTROLLER_BUTTON_RIGHTSTICK, "PAD_RIGHTSTICK"}}) {
    EXPECT_EQ(SdlPads::VirtualKeyOfButton(c.button), VirtualKeyFromName(c.name)) << c.name;
    EXPECT_NE(VirtualKeyFromName(c.name), 0u) << c.name;
  }
  EXPECT_EQ(VirtualKeyFromName("PAD_LEFTTRIGGER"), VK_GAMEPAD_LEFT_TRIGGER);
  EXPECT_EQ(VirtualKeyFromName("PAD_RIGHTTRIGGER"), VK_GAMEPAD_RIGHT_TRIGGER);
  EXPECT_EQ(SdlPads::VirtualKeyOfButton(SDL_CONTROLLER_BUTTON_GUIDE), 0u);
}

}  // namespace
