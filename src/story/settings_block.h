#pragma once
// The settings block: 264 bytes kept in the option file behind the global variables. The configuration
// screen edits it; the story reads its switches and keeps its runtime fields (skip and auto state, the
// pending requests) in it. Fields are little-endian 32-bit integers at fixed offsets, except the colour and
// opacity bytes at 4..13.

#include <array>
#include <cstdint>
#include <cstring>

class CSettingsBlock {
 public:
  static constexpr size_t kSize = 264;

  enum Offset : size_t {
    kReadTextColouring = 0,
    kWindowTint = 4,     // 3 bytes R, G, B
    kWindowOpacity = 7,  // byte, percent
    kTextColour = 8,     // 3 bytes
    kReadColour = 11,    // 3 bytes
    kSkipActive = 16,
    kAutoActive = 20,
    kAutoTimer = 24,
    kRightClickAction = 28,  // 0 skip on, 1 hide the window, 2 the save screen
    kSelfVoicing = 32,       // 1: pages and choices are read aloud (the block's spare word; off by default)
    kWindowed = 36,
    kFullscreenVariant = 40,
    kEffectSkip = 44,
    kSkipUnread = 48,
    kLowerMusicForVoices = 52,
    kMasterMute = 56,
    kBgmMute = 60,
    kVoiceMute = 64,
    kSeMute = 68,
    kTextSpeed = 72,
    kAutoSpeed = 76,
    kMasterVolume = 80,
    kBgmVolume = 84,
    kVoiceVolume = 88,
    kSeVolume = 92,
    kSavePage = 96,
    kSaveCursor = 100,
    kMouseWheel = 104,
    kConfirmations = 108,
    kLayerMovies = 112,
    kSkipRequest = 116,
    kAutoRequest = 120,
    kSpareSwitch = 124,
    kChoiceSwitch = 128,
    kCharacterVoiceVolume = 132,  // 15 ints
    kCharacterVoiceMute = 192,    // 15 ints
    kAutoSpeedCopy = 252,
    kStopVoiceOnAdvance = 256,
    kHoldToSkip = 260,
  };

  CSettingsBlock() { SetDefaults(); }

  void SetDefaults() {
    bytes_.fill(0);
    SetInt(kReadTextColouring, 1);
    bytes_[kWindowTint] = bytes_[kWindowTint + 1] = bytes_[kWindowTint + 2] = 255;
    bytes_[kWindowOpacity] = 80;
    bytes_[kReadColour] = 255;
    bytes_[kReadColour + 2] = 255;
    SetInt(kRightClickAction, 1);
    SetInt(kWindowed, 1);
    SetInt(kSkipUnread, 1);
    SetInt(kLowerMusicForVoices, 1);
    SetInt(kTextSpeed, 10);
    SetInt(kAutoSpeed, 10);
    SetInt(kMasterVolume, 9);
    SetInt(kBgmVolume, 5);
    SetInt(kVoiceVolume, 9);
    SetInt(kSeVolume, 8);
    SetInt(kMouseWheel, 1);
    SetInt(kConfirmations, 1);
    SetInt(kLayerMovies, 1);
    SetInt(kChoiceSwitch, 1);
    for (size_t k = 0; k < 15; ++k) SetInt(kCharacterVoiceVolume + 4 * k, 9);
    SetInt(kAutoSpeedCopy, 10);
    SetInt(kStopVoiceOnAdvance, 1);
    SetInt(kHoldToSkip, 1);
  }

  int32_t Int(size_t offset) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t{bytes_[offset + i]} << (8 * i);
    return static_cast<int32_t>(v);
  }
  void SetInt(size_t offset, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint8_t Byte(size_t offset) const { return bytes_[offset]; }
  void SetByte(size_t offset, uint8_t value) { bytes_[offset] = value; }

  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Data() { return bytes_.data(); }

 private:
  std::array<uint8_t, kSize> bytes_{};
};
