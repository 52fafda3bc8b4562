#pragma once
// CLoveStatus, the affection screen: one gauge for each of the four heroines, showing the affection
// variable "g_好感度_<name>" (0..4) as a picture of "好感度チップセット.bmp" at a height by level over
// "好感度画面_bg.bmp", and a close button. A right click closes it too.

#include <array>
#include <string>

#include "screens/overlay_screen.h"

namespace script {
class VariableTable;
}

class CLoveStatus final : public COverlayScreen {
 public:
  static constexpr const char* kTaskName = "CLoveStatus::【好感度】";
  static constexpr const char* kBackground = "好感度画面_bg.bmp";
  static constexpr const char* kChip = "好感度チップセット.bmp";
  static constexpr const char* kVariablePrefix = "g_好感度_";
  static constexpr int kHeroines = 4;
  static constexpr int kGaugeWidth = 128, kGaugeHeight = 192;
  static constexpr int kCloseX = 660, kCloseY = 562, kCloseWidth = 128, kCloseHeight = 32;

  struct Host {
    OverlayScreenHost screen;
    script::VariableTable* variables = nullptr;
    // The title-return check of the game main task (its request answered while the screen is up).
    std::function<void()> title_return_check;
  };

  explicit CLoveStatus(Host host);

  template <class T>
  int Open(T* owner, void (T::*callback)()) {
    return OpenWith(owner, callback);
  }

  // The four affection variables, from the first four integer variables declared with the prefix.
  const std::array<std::string, kHeroines>& VariableNames();
  // Where the gauge of a level is drawn and read from: false for a level that shows no gauge.
  static bool GaugePlace(int heroine, int level, int* x, int* y, int* source_x, int* source_y);

  void Frame();

 private:
  void DrawScreen(CDirectDrawSurface* target) override;
  void LoadPictures() override;
  void FreePictures() override;

  Host host_;
  std::array<std::string, kHeroines> names_;
  bool names_read_ = false;
  CDirectDrawSurface background_;
  CDirectDrawSurface chip_;
};
