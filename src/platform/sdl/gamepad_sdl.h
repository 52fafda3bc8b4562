#pragma once
// Gamepads through SDL's game-controller layer. Every button is a key of its own (the gamepad virtual
// keys of messages.h, WM_KEYDOWN on press, WM_KEYUP on release; the triggers count as buttons once pulled
// half-way); the d-pad and the left stick are the arrow keys, held like a key: pressed, repeated after
// kRepeatDelayMs every kRepeatIntervalMs while held, released. The stick has a dead zone around its middle
// and a little slack before a direction lets go, so that a resting or wobbling stick sends nothing.
// Pads can come and go at any time; a pad that goes releases what it held.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/messages.h"

namespace platform {

class SdlPads {
 public:
  static constexpr uint32_t kRepeatDelayMs = 400;
  static constexpr uint32_t kRepeatIntervalMs = 100;
  // A stick or trigger counts as pushed from this far out of 32767 on, and as let go below kRelease.
  static constexpr int kPush = 16000;
  static constexpr int kRelease = 12000;

  SdlPads() = default;
  ~SdlPads() { CloseAll(); }
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  // Opens a pad that was plugged in, closes one that went, and posts the key messages of a pad's buttons
  // and axes to `window` (at time `now`, milliseconds). False for events that are none of a pad's.
  bool Handle(const SDL_Event& event, WindowHandle window, uint32_t now);
  // Judges where the sticks moved since the last call and posts the repeats of held directions that are
  // due by `now`. Called after the events of each pass.
  void Tick(WindowHandle window, uint32_t now);
  // Closes every pad (releasing nothing: the game is going).
  void CloseAll();
  size_t OpenCount() const { return pads_.size(); }

  // The virtual key of a game-controller button, 0 for buttons the game has no key for.
  static uint32_t VirtualKeyOfButton(int button);

 private:
  enum Direction { kLeft, kUp, kRight, kDown, kDirections, kNone = -1 };
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    uint32_t buttons = 0;  // VK_GAMEPAD_* held, bit (vk - VK_GAMEPAD_A)
    int dpad[kDirections] = {};
    int stick_x = 0, stick_y = 0;
    Direction stick = kNone;
    bool stick_moved = false;  // an axis changed since the last Tick
    bool trigger_left = false, trigger_right = false;
  };
  struct Held {
    int holders = 0;  // d-pad buttons and sticks of all pads holding the direction
    uint32_t next_repeat = 0;
  };

  Pad* Find(SDL_JoystickID id);
  void Open(int device_index);
  void Close(SDL_JoystickID id, WindowHandle window, uint32_t now);
  void Button(Pad& pad, uint32_t vk, bool down, WindowHandle window);
  void Hold(Direction d, bool down, WindowHandle window, uint32_t now);
  void Stick(Pad& pad, WindowHandle window, uint32_t now);

  std::vector<Pad> pads_;
  std::array<Held, kDirections> held_{};
};

}  // namespace platform
