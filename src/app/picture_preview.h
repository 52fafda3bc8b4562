#pragma once
// For authors: shows one picture of the game's picture archive as the game would present it, every frame,
// centred over black (with its alpha plane when it has one). Started by `ferrowind --show NAME`.

#include <string>

#include "core/task.h"
#include "graphics/surface.h"

class CGameApp;

class CPicturePreview : public CTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;

  explicit CPicturePreview(CGameApp* app, std::string name);
  // Loads the picture; false (reported in the game error log) when it cannot be loaded.
  bool Load();

 private:
  void Draw();

  CGameApp* app_;
  std::string name_;  // Shift-JIS
  CDirectDrawSurface picture_;
};
