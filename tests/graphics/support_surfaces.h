#pragma once
// Helpers shared by the graphics tests.

#include "graphics/pixel_format.h"

namespace testsupport {

// Sets the display's format code for the life of the object (surfaces created meanwhile take it).
class ScopedDisplayFormat {
 public:
  explicit ScopedDisplayFormat(int format) : previous_(graphics::DisplayFormat()) { graphics::SetDisplayFormat(format); }
  ~ScopedDisplayFormat() { graphics::SetDisplayFormat(previous_); }
  ScopedDisplayFormat(const ScopedDisplayFormat&) = delete;
  ScopedDisplayFormat& operator=(const ScopedDisplayFormat&) = delete;

 private:
  int previous_;
};

}  // namespace testsupport
