#pragma once
// Puts finished pictures on screen: a 32-bit picture (X8R8G8B8 in memory order B, G, R, X) of a fixed
// size, scaled to the window. On the headless backend the last presented picture is kept in memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/messages.h"

namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

class Presenter {
 public:
  Presenter();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Prepares presentation of width x height pictures in the window; false (LastError()) on failure.
  bool Open(WindowHandle window, int width, int height);
  void Close();
  bool IsOpen() const;

  // Presents `pixels` (pitch in bytes); only `dirty` needs to have changed since the last call.
  void Present(const uint8_t* pixels, int pitch, const Rect& dirty);

  int Width() const;
  int Height() const;
  // The last presented picture, width x height pixels, tightly packed.
  const std::vector<uint32_t>& LastFrame() const;
  uint64_t PresentCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
