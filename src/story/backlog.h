#pragma once
// The backlog: the last pages of the story with their speakers and voices (CBacklogRing, kept by the game
// main task, not saved), and CHistory, the screen that lists them over a dimmed picture of the game, scrolls
// them by wheel, keys, buttons and the bar, and plays a page's voices again from its icon.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "audio/sound_channels.h"
#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/message_record.h"
#include "presentation/screen_fade.h"

class MessageText;

class CBacklogRing {
 public:
  static constexpr int kSlots = 100;
  static constexpr int kMaxEntries = 99;  // the write slot is never shown once the ring is full
  static constexpr int kVoices = SoundSettings::kCharacters;
  static constexpr size_t kVoiceNameSize = 32;
  using VoiceNames = std::array<std::string, kVoices>;

  CBacklogRing();
  ~CBacklogRing();

  void Clear();
  // A cleared window page (or a decided choice) becomes the newest entry. It is laid out again
  // horizontally at 18 pixels, at the window position (0, 0), with `text`'s layout rules.
  void Add(const MessageRecord& record, MessageText& text);
  // The voice of character k (voice channel 5 + k) heard with the page shown now; a name that does not fit
  // in 31 bytes is not kept.
  void RegisterVoice(int k, std::string_view name);
  const VoiceNames& CurrentVoices() const { return voices_[static_cast<size_t>(write_)]; }

  int Count() const { return count_; }
  int WriteSlot() const { return write_; }
  // Entry i, 0 the oldest .. Count() - 1 the newest.
  const MessageRecord& Entry(int i) const { return records_[static_cast<size_t>(SlotOf(i))]; }
  const VoiceNames& EntryVoices(int i) const { return voices_[static_cast<size_t>(SlotOf(i))]; }

 private:
  int SlotOf(int i) const { return count_ < kMaxEntries ? i : (write_ + 1 + i) % kSlots; }

  std::unique_ptr<std::array<MessageRecord, kSlots>> storage_;
  std::array<MessageRecord, kSlots>& records_;
  std::array<VoiceNames, kSlots> voices_;
  int count_ = 0;
  int write_ = 0;
};

class CGameMain;

class CHistory : public CGameTask {
 public:
  static constexpr const char* kTaskName = "CHistory";
  static constexpr const char* kDescription = "CHistory::【履歴】";
  static constexpr const char* kBackgroundName = "Backlog_BG.BMP";
  static constexpr const char* kChipName = "Backlog_chip.bmp";
  static constexpr int kVisibleRecords = 20;
  // Geometry of the bar and its buttons.
  static constexpr int kBarX = 958, kBarY = 130, kBarHeight = 499, kThumbTravel = 473;
  static constexpr int kButtonWidth = 24, kButtonHeight = 31;
  static constexpr int kThumbWidth = 24, kThumbHeight = 26;
  static constexpr int kIconSize = 24, kIconX = 66;
  static constexpr int kTextX = 120, kListTop = 92, kListBottom = 737;

  explicit CHistory(CGameMain& game);
  ~CHistory() override;

  // 0 when the backlog is empty or the screen already runs; else the screen starts over the game (the
  // owner's callback runs when it closes) and 1.
  int Open(CGameTask* owner);
  // Ends the screen at once (leaving the game).
  void Close();
  bool IsOpen() const { return running_; }

  void TitleReturnCheck();  // phase 0
  void Frame();             // phase 1
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // For tests and the viewers.
  int Position() const { return position_; }
  int Phase() const { return phase_; }
  struct EntryLayout {
    int index = -1;  // the entry shown here
    int y = 0;
    int height = 0;
    bool has_voice = false;
  };
  const std::array<EntryLayout, kVisibleRecords>& Layouts() const { return layouts_; }
  int ThumbY() const;

 private:
  void Render();
  void DrawScreen(CDirectDrawSurface& target);
  void Scroll(int delta);
  void Release();

  CGameMain& game_;
  bool running_ = false;
  int phase_ = 0;
  int position_ = 0;
  int count_ = 0;
  bool pressed_ = false;
  bool released_ = false;
  bool dragging_ = false;
  std::array<EntryLayout, kVisibleRecords> layouts_{};
  CDirectDrawSurface background_;
  CDirectDrawSurface text_;
  CDirectDrawSurface chip_;
  presentation::CScreenFade fade_;
};
