/*
 * Turns SDL controller events into key messages for one window. Handle looks up the pad by its
 * instance id and updates its state: buttons and triggers post through Button at once, d-pad
 * changes go through Hold, and stick axes are only stored until Tick has Stick judge them. held_
 * is shared by the pads and counts the holders of each direction, so an arrow key goes down with
 * the first and up with the last. Tick has to follow each batch of events, as stick directions and
 * repeats come from it.
 */
#include "platform/sdl/gamepad_sdl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window.h"

namespace platform {
namespace {

// Indexed by Direction, so the order has to match the enum's kLeft, kUp, kRight, kDown.
constexpr uint32_t kArrowKeys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};

// lparam of a key message: a repeat count of 1, bit 30 for a key that was already down, bits 30 and 31 for
// a release.
LPARAM KeyFlags(bool down, bool repeat) {
  uint32_t lp = 1u;
  if (!down)
    lp |= 0xC0000000u;
  else if (repeat)
    lp |= 0x40000000u;
  // The step through int32_t sign-extends a release (0xC0000001) where LPARAM is 64 bits wide.
  return static_cast<LPARAM>(static_cast<int32_t>(lp));
}

void PostKey(WindowHandle window, uint32_t vk, bool down, bool repeat = false) {
  if (window) PostMessage(window, down ? WM_KEYDOWN : WM_KEYUP, vk, KeyFlags(down, repeat));
}

}  // namespace

// D-pad buttons also give 0 here; Handle picks them out before it asks.
uint32_t SdlPads::VirtualKeyOfButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return VK_GAMEPAD_A;
    case SDL_CONTROLLER_BUTTON_B: return VK_GAMEPAD_B;
    case SDL_CONTROLLER_BUTTON_X: return VK_GAMEPAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return VK_GAMEPAD_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return VK_GAMEPAD_VIEW;
    case SDL_CONTROLLER_BUTTON_START: return VK_GAMEPAD_MENU;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return VK_GAMEPAD_LEFT_THUMBSTICK_BUTTON;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return VK_GAMEPAD_RIGHT_THUMBSTICK_BUTTON;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return VK_GAMEPAD_LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return VK_GAMEPAD_RIGHT_SHOULDER;
    default: return 0;
  }
}

// The result points into pads_ and is invalid once Open adds a pad or Close erases one.
SdlPads::Pad* SdlPads::Find(SDL_JoystickID id) {
  for (Pad& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

void SdlPads::Open(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  // A pad present at start is announced once more; SDL counts the second opening, which goes again.
  if (Find(id)) {
    SDL_GameControllerClose(controller);
    return;
  }
  Pad pad;
  pad.id = id;
  pad.controller = controller;
  pads_.push_back(pad);
}

void SdlPads::Close(SDL_JoystickID id, WindowHandle window, uint32_t now) {
  Pad* pad = Find(id);
  if (!pad) return;
  // What the pad held is let go, so that nothing stays pressed (a held skip ends).
  for (uint32_t bit = 0; bit < 32; ++bit)
    if (pad->buttons & (1u << bit)) Button(*pad, VK_GAMEPAD_A + bit, false, window);
  for (int d = 0; d < kDirections; ++d)
    if (pad->dpad[d]) {
      pad->dpad[d] = 0;
      Hold(static_cast<Direction>(d), false, window, now);
    }
  // The stick is a holder apart from the d-pad: a direction held by both takes two releases to
  // reach zero.
  if (pad->stick != kNone) Hold(pad->stick, false, window, now);
  SDL_GameControllerClose(pad->controller);
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
}

// The counts in held_ go with the pads that made them. A second call, such as the destructor's,
// finds nothing left to close.
void SdlPads::CloseAll() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  held_ = {};
}

void SdlPads::Button(Pad& pad, uint32_t vk, bool down, WindowHandle window) {
  // vk has to lie within 32 keys from VK_GAMEPAD_A; Close turns the bit back into the key the same
  // way.
  uint32_t bit = 1u << (vk - VK_GAMEPAD_A);
  if (down == ((pad.buttons & bit) != 0)) return;
  pad.buttons = down ? (pad.buttons | bit) : (pad.buttons & ~bit);
  PostKey(window, vk, down);
}

void SdlPads::Hold(Direction d, bool down, WindowHandle window, uint32_t now) {
  // With left held on the d-pad and the stick, holders is 2; letting one go leaves 1 and posts
  // nothing.
  Held& h = held_[static_cast<size_t>(d)];
  if (down) {
    if (++h.holders == 1) {
      PostKey(window, kArrowKeys[d], true);
      h.next_repeat = now + kRepeatDelayMs;
    }
  } else if (h.holders > 0 && --h.holders == 0) {
    PostKey(window, kArrowKeys[d], false);
  }
}

void SdlPads::Stick(Pad& pad, WindowHandle window, uint32_t now) {
  // How far the stick is pushed toward d, negative when it points away. SDL's y axis grows
  // downward, so a stick_y of -20000 is 20000 toward kUp.
  auto along = [&pad](Direction d) {
    switch (d) {
      case kLeft: return -pad.stick_x;
      case kRight: return pad.stick_x;
      case kUp: return -pad.stick_y;
      default: return pad.stick_y;
    }
  };
  Direction next = kNone;
  // With kRight held, x 13000 and y 20000 stay kRight; once x drops to 11000, below kRelease, the
  // larger axis decides and kDown takes over.
  if (pad.stick != kNone && along(pad.stick) >= kRelease) {
    next = pad.stick;  // still pushed that way: a wobble toward another side changes nothing
  } else {
    int ax = std::abs(pad.stick_x), ay = std::abs(pad.stick_y);
    if (std::max(ax, ay) >= kPush)
      next = ax >= ay ? (pad.stick_x < 0 ? kLeft : kRight) : (pad.stick_y < 0 ? kUp : kDown);
  }
  if (next == pad.stick) return;
  // The old arrow is let go before the new one is pressed, so one stick never holds two
  // directions.
  if (pad.stick != kNone) Hold(pad.stick, false, window, now);
  pad.stick = next;
  if (next != kNone) Hold(next, true, window, now);
}

bool SdlPads::Handle(const SDL_Event& e, WindowHandle window, uint32_t now) {
  switch (e.type) {
    // On arrival `which` is a device index, on removal an instance id.
    case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Close(e.cdevice.which, window, now); return true;
    case SDL_CONTROLLERDEVICEREMAPPED: return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(e.cbutton.which);
      if (!pad) return true;
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      Direction d = kNone;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: d = kLeft; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: d = kUp; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: d = kRight; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: d = kDown; break;
        default: break;
      }
      if (d != kNone) {
        // Only a change reaches Hold: a press counted twice would leave the arrow down after its
        // single release.
        if (pad->dpad[d] != static_cast<int>(down)) {
          pad->dpad[d] = down ? 1 : 0;
          Hold(d, down, window, now);
        }
      } else if (uint32_t vk = VirtualKeyOfButton(e.cbutton.button)) {
        Button(*pad, vk, down, window);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(e.caxis.which);
      if (!pad) return true;
      int value = e.caxis.value;
      switch (e.caxis.axis) {
        // Both axes of one report come as events of their own: the stick's way is judged in Tick, once
        // they are all in.
        case SDL_CONTROLLER_AXIS_LEFTX:
          pad->stick_x = value;
          pad->stick_moved = true;
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          pad->stick_y = value;
          pad->stick_moved = true;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
          bool& pulled = left ? pad->trigger_left : pad->trigger_right;
          // A value of 14000 keeps a pulled trigger pulled but does not pull a released one.
          bool now_pulled = pulled ? value >= kRelease : value >= kPush;
          if (now_pulled != pulled) {
            pulled = now_pulled;
            Button(*pad, left ? VK_GAMEPAD_LEFT_TRIGGER : VK_GAMEPAD_RIGHT_TRIGGER, now_pulled, window);
          }
          break;
        }
        default: break;
      }
      return true;
    }
    default: return false;
  }
}

void SdlPads::Tick(WindowHandle window, uint32_t now) {
  for (Pad& pad : pads_)
    if (pad.stick_moved) {
      pad.stick_moved = false;
      Stick(pad, window, now);
    }
  // Runs after the sticks are judged, so a direction just let go is not repeated.
  for (int d = 0; d < kDirections; ++d) {
    Held& h = held_[static_cast<size_t>(d)];
    // The signed difference survives the wrap of the 32-bit clock: now 5 against next_repeat
    // 0xFFFFFFF0 is 21 ms past due. For a repeat due at 1000, a tick at 1030 sets the next to
    // 1100, one at 1250 sets it to 1350.
    if (h.holders == 0 || static_cast<int32_t>(now - h.next_repeat) < 0) continue;
    PostKey(window, kArrowKeys[d], true, true);
    // One repeat per tick: after a stall the repeats go on from now instead of coming in a burst.
    h.next_repeat = static_cast<int32_t>(now - h.next_repeat) >= static_cast<int32_t>(kRepeatIntervalMs)
                        ? now + kRepeatIntervalMs
                        : h.next_repeat + kRepeatIntervalMs;
  }
}

}  // namespace platform
