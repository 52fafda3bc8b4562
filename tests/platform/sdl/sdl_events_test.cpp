/*
 * Feeds hand-built SDL events to TranslateSdlEvent and checks the window messages that land in the
 * platform's queue. The fixture starts the headless backend and makes two windows, known to the
 * context by the SDL window ids 7 and 8; its Translate runs one event and then empties the queue,
 * so each call sees only its own messages. What an event does not carry itself, such as modifiers,
 * screen size or the scaling of the picture, a test puts into the context before translating.
 * Render resets come back as a return value instead, and the last test compares key names without
 * the fixture.
 */
#include "platform/sdl/sdl_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

using namespace platform;

LRESULT Proc(WindowHandle w, uint32_t message, WPARAM wp, LPARAM lp) { return DefWindowProc(w, message, wp, lp); }

class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitBackend(HeadlessBackend()));
    WindowCreateParams p;
    p.proc = &Proc;
    p.class_style = CS_DBLCLKS;
    window = CreateWindow(p);
    // The parameters are reused, so the second window differs from the first only in not asking
    // for double clicks.
    p.class_style = 0;
    plain = CreateWindow(p);
    context.windows = {{7, window}, {8, plain}};
  }
  void TearDown() override { ShutdownBackend(); }

  std::vector<Msg> Translate(const SDL_Event& e) {
    // No event sent through this helper may be a render reset; the test for those calls
    // TranslateSdlEvent directly.
    EXPECT_EQ(TranslateSdlEvent(e, context), RenderReset::kNone);
    std::vector<Msg> out;
    Msg m;
    while (PeekMessage(&m, nullptr, 0, 0, true)) out.push_back(m);
    return out;
  }

  WindowHandle window = nullptr;
  WindowHandle plain = nullptr;
  SdlEventContext context;
};

SDL_Event Key(uint32_t type, SDL_Keycode sym, uint16_t mod = 0, uint8_t repeat = 0, uint32_t id = 7) {
  SDL_Event e{};
  // SDL_Event is a union, so it is zeroed first: fields a test does not set then read as 0.
  e.type = type;
  e.key.type = type;
  e.key.windowID = id;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  // The same scancode whatever the key, so that the test can look for one known value in lparam
  // while the virtual key must come from the keycode.
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  return e;
}

// SDL counts quick successive clicks in `clicks`: 1 is a single press, 2 the second of a double
// click.
SDL_Event Button(uint32_t type, uint8_t button, uint8_t clicks, int x, int y, uint32_t id = 7) {
  SDL_Event e{};
  e.type = type;
  e.button.type = type;
  e.button.windowID = id;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event WindowEvent(uint8_t event, uint32_t id = 7) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = event;
  return e;
}

TEST_F(SdlEvents, KeysBecomeVirtualKeysWithTheirFlags) {
  struct Case {
    SDL_Event event;
    uint32_t message;
    WPARAM vk;
    uint32_t high_flags;  // bits 30 and 31 of lparam
  };
  // Bit 30 says the key was down before and bit 31 that it is let go, so a repeat has 0x40000000
  // and a release both, 0xC0000000. Alt, held or pressed itself, turns WM_KEYDOWN into
  // WM_SYSKEYDOWN.
  const Case cases[] = {
      {Key(SDL_KEYDOWN, SDLK_RETURN), WM_KEYDOWN, VK_RETURN, 0},
      {Key(SDL_KEYDOWN, SDLK_KP_ENTER, 0, 1), WM_KEYDOWN, VK_RETURN, 0x40000000u},
      {Key(SDL_KEYUP, SDLK_SPACE), WM_KEYUP, VK_SPACE, 0xC0000000u},
      {Key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT), WM_SYSKEYDOWN, VK_F1 + 3, 0},
      {Key(SDL_KEYDOWN, SDLK_LALT), WM_SYSKEYDOWN, VK_MENU, 0},
      {Key(SDL_KEYDOWN, SDLK_s), WM_KEYDOWN, 'S', 0},
      {Key(SDL_KEYDOWN, SDLK_7), WM_KEYDOWN, '7', 0},
      {Key(SDL_KEYUP, SDLK_PAGEDOWN), WM_KEYUP, VK_NEXT, 0xC0000000u},
  };
  for (const Case& c : cases) {
    std::vector<Msg> got = Translate(c.event);
    // Stops the test before got[0] is read from an empty vector.
    ASSERT_EQ(got.size(), 1u) << c.vk;
    EXPECT_EQ(got[0].window, window);
    EXPECT_EQ(got[0].message, c.message) << c.vk;
    EXPECT_EQ(got[0].wparam, c.vk);
    uint32_t lp = static_cast<uint32_t>(got[0].lparam);
    EXPECT_EQ(lp & 0xC0000000u, c.high_flags) << c.vk;
    EXPECT_EQ(lp & 0xFFFF, 1u);  // repeat count
    // Bits 16 to 23 hold SDL's own scancode.
    EXPECT_EQ((lp >> 16) & 0xFF, static_cast<uint32_t>(SDL_SCANCODE_RETURN));
  }
  // Keys the game has no name for, and keys of windows that are not ours, post nothing.
  EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_CAPSLOCK)).empty());
  // Window id 99 is not in the context's list.
  EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_RETURN, 0, 0, 99)).empty());
}

TEST_F(SdlEvents, ButtonsClicksAndDoubleClicksOnlyForWindowsThatAskForThem) {
  context.mouse_buttons = SDL_BUTTON_LMASK;
  context.modifiers = KMOD_LSHIFT;
  std::vector<Msg> got = Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  // The flags come from the context, not from the event: the left button from mouse_buttons, Shift
  // from modifiers.
  EXPECT_EQ(got[0].wparam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(GetXLParam(got[0].lparam), 10);
  EXPECT_EQ(GetYLParam(got[0].lparam), 20);
  EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20))[0].message, WM_LBUTTONDBLCLK);
  // Only the second click counts as double; a third is an ordinary press again.
  EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 10, 20))[0].message, WM_LBUTTONDOWN);
  // Window 8 was made without CS_DBLCLKS, so its second click stays a plain press.
  EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 0, 0, 8))[0].message, WM_RBUTTONDOWN);
  EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 2, 0, 0))[0].message, WM_MBUTTONUP);
  EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 0, 0)).empty());
}

TEST_F(SdlEvents, MotionWheelWindowAndDisplayEvents) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 7;
  // A negative position must survive being packed into 16 bits of lparam: -3 is stored as 0xFFFD
  // and has to be read back with its sign.
  motion.motion.x = -3;
  motion.motion.y = 40;
  std::vector<Msg> got = Translate(motion);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(GetXLParam(got[0].lparam), -3);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = 7;
  wheel.wheel.y = -1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // A wheel message carries the pointer's place on the screen, which the wheel event here does not
  // give, so it is taken from the context.
  context.mouse_screen_x = 300;
  context.mouse_screen_y = 200;
  got = Translate(wheel);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
  EXPECT_EQ(GetWheelDelta(got[0].wparam), WHEEL_DELTA);  // flipped: away from the player
  EXPECT_EQ(GetXLParam(got[0].lparam), 300);

  struct Case {
    uint8_t event;
    uint32_t message;
    WPARAM wparam;
  };
  // The close box posts SC_CLOSE, which the window can still answer in its own way, unlike the
  // WM_QUIT further down.
  for (const Case& c :
       {Case{SDL_WINDOWEVENT_CLOSE, WM_SYSCOMMAND, SC_CLOSE}, Case{SDL_WINDOWEVENT_FOCUS_LOST, WM_ACTIVATEAPP, 0},
        Case{SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATEAPP, 1}, Case{SDL_WINDOWEVENT_EXPOSED, WM_PAINT, 0},
        // A resized window shows the same picture scaled anew.
        Case{SDL_WINDOWEVENT_SIZE_CHANGED, WM_PAINT, 0}}) {
    got = Translate(WindowEvent(c.event));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.message);
    EXPECT_EQ(got[0].wparam, c.wparam);
  }

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  got = Translate(quit);
  // A signal or the end of the session ends the game without a question: no close box, the quit itself.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_QUIT);

  SDL_Event display{};
  display.type = SDL_DISPLAYEVENT;
  display.display.event = SDL_DISPLAYEVENT_CONNECTED;
  context.screen_width = 1024;
  context.screen_height = 768;
  got = Translate(display);
  // There are two windows in the context and two messages come; the first carries the new size,
  // width in the low half of lparam and height in the high half.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_DISPLAYCHANGE);
  EXPECT_EQ(GetXLParam(got[0].lparam), 1024);
  EXPECT_EQ(GetYLParam(got[0].lparam), 768);
}

TEST_F(SdlEvents, PointerPositionsOfAScaledPictureAreItsPixels) {
  // A full-HD window showing the 1024 x 768 picture at 1.40625 with bars of 240 points.
  context.pointer_maps = {{7, MakePointMapping(1920, 1080, 1920, 1080, 1024, 768, ScaleFilter::kLinear)}};
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 7;
  motion.motion.x = 960;
  motion.motion.y = 1079;
  std::vector<Msg> got = Translate(motion);
  ASSERT_EQ(got.size(), 1u);
  // (960 - 240) / 1.40625 = 512 across, and 1079 / 1.40625 = 767.3 down, cut to 767, the last row.
  EXPECT_EQ(GetXLParam(got[0].lparam), 512);
  EXPECT_EQ(GetYLParam(got[0].lparam), 767);
  // On the bar the pointer is beside the picture.
  motion.motion.x = 100;
  got = Translate(motion);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LT(GetXLParam(got[0].lparam), 0);

  got = Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1679, 0));
  ASSERT_EQ(got.size(), 1u);
  // The last window column on the picture: (1679 - 240) / 1.40625 = 1023.3, cut to 1023. Column
  // 1680 would already be on the bar.
  EXPECT_EQ(GetXLParam(got[0].lparam), 1023);
  EXPECT_EQ(GetYLParam(got[0].lparam), 0);
  // A press or release on a bar is nobody's; a release there after a press on the picture (the game holds
  // the mouse) is the game's, beside the picture.
  EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1700, 500)).empty());
  EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1700, 500)).empty());
  SetCapture(window);
  got = Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1700, 500));
  // Let go before the checks, so that a failing ASSERT does not leave the mouse captured.
  ReleaseCapture();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_LBUTTONUP);
  // (1700 - 240) / 1.40625 is about 1038: the position is not clamped to the picture, so the game
  // can tell that the release was beside it.
  EXPECT_GE(GetXLParam(got[0].lparam), 1024);
  // The other window has no picture: its points are its own.
  got = Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1700, 500, 8));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(GetXLParam(got[0].lparam), 1700);
}

TEST_F(SdlEvents, RenderResetsAreReportedNotPosted) {
  SDL_Event e{};
  e.type = SDL_RENDER_TARGETS_RESET;
  EXPECT_EQ(TranslateSdlEvent(e, context), RenderReset::kTargets);
  e.type = SDL_RENDER_DEVICE_RESET;
  EXPECT_EQ(TranslateSdlEvent(e, context), RenderReset::kDevice);
  // Nothing may be left in the queue, since the caller learns of a reset from the return value
  // alone.
  EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST(SdlKeys, NamesOfTheInputScriptMatchTheKeysOfTheDesktop) {
  // The headless runner's key names give the same virtual key as the desktop's key of that name.
  for (SDL_Keycode key :
       {SDLK_RETURN, SDLK_SPACE,  SDLK_ESCAPE, SDLK_F1,       SDLK_F12,       SDLK_a,    SDLK_s,
        SDLK_0,      SDLK_LEFT,   SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_BACKSPACE, SDLK_TAB,  SDLK_HOME,
        SDLK_END,    SDLK_INSERT, SDLK_DELETE, SDLK_LCTRL,    SDLK_RSHIFT,    SDLK_LALT, SDLK_PAUSE}) {
    const char* name = SDL_GetKeyName(key);
    EXPECT_EQ(VirtualKeyFromName(name), VirtualKeyOfSdlKey(key)) << name;
    // Two unknown keys would both give 0 and pass the comparison above, so the key must also be a
    // known one.
    EXPECT_NE(VirtualKeyOfSdlKey(key), 0u) << name;
  }
}

}  // namespace
