#pragma once
// CSaveLoad, the save and load screen: ten pages of ten slots, each showing the thumbnail of its save,
// the slot under the mouse its date, scene title and first lines. The first click on a slot selects it, the
// second saves or loads (overwriting and loading asked through the Yes/No dialog). The last slot of the
// last page is the quick save, shown but neither written nor loaded here.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/screen_fade.h"
#include "screens/layout_parts.h"

class CGameMain;
class CYesNoManager;

class CSaveLoad : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr const char* kDescription = "CSaveLoad::【セーブロード】";
  static constexpr const char* kLayout = "system5-1.lib";
  static constexpr const char* kSecondLayout = "system5-2.lib";
  static constexpr const char* kChip = "saveloadchip.bmp";
  static constexpr const char* kPageIcons = "com_pageicon.bmp";
  static constexpr int kParts = 14;
  static constexpr int kSlots = 10;
  static constexpr int kPages = 10;
  enum Mode : int { kSave = 0, kLoad = 1 };
  enum Part : int { kBack = 11, kTitle = 12, kPreviousPage = 13, kNextPage = 14 };
  enum Pending : int { kNothing = 0, kLoadPending = 1, kSavePending = 2, kDeletePending = 3 };
  enum Phase : int { kOpening = 0, kRunning = 1, kClosing = 2, kFinishing = 3 };

  struct Host {
    std::function<CDirectDrawSurface*()> screen;
    std::function<bool(std::string_view name, CDirectDrawSurface* surface)> load_picture;
    std::function<bool(std::string_view name, std::string* text)> load_layout;
    CGameMain* game = nullptr;  // the saves, the settings block (page and cursor) and the game's frame
    CYesNoManager* yes_no = nullptr;
    // Draws a line of Shift-JIS text in white at that size (the slot's date, scene title and first lines).
    std::function<void(CDirectDrawSurface* target, std::string_view text, int x, int y, int size)> draw_text;
    // The title button from the game: the return-to-title question.
    std::function<void()> ask_title_return;
    // Once that question has closed: leaves the game when it was answered yes (true when it left; the
    // screen is closed with the game).
    std::function<bool()> title_return_check;
  };

  explicit CSaveLoad(Host host);
  ~CSaveLoad() override;

  // Opens the screen over `owner` (the game main task, or the title); false when it runs already.
  bool Open(int mode, CGameTask* owner);
  // Finishes at once (leaving the game).
  void Close();
  bool IsRunning() const { return running_; }
  // Out of the task list for its opening or closing cross-fade (input waits for it).
  bool Fading() const { return fade_.Running(); }

  void InputStep();  // phase 0
  void Frame();      // phase 1
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int Page() const { return page_; }
  int Cursor() const { return cursor_; }
  int Hovered() const { return hovered_; }
  const LayoutPart& PartRecord(int part) const { return parts_[static_cast<size_t>(part)]; }
  // The file of a slot of the current page (slot 9 of page 9 is the quick save).
  static std::string SlotFile(int page, int slot);
  // A load chosen from the title: the file, or empty.
  const std::string& ChosenFile() const { return chosen_file_; }

 private:
  void FillThumbnails();
  void Draw(CDirectDrawSurface* target);
  void OnSlotClick(int slot);
  void Perform(int operation);
  bool SlotExists(int slot) const;
  bool FromGame() const;

  Host host_;
  bool running_ = false;
  int mode_ = kSave;
  int phase_ = kOpening;
  int page_ = 0;
  int cursor_ = 0;
  int pending_ = kNothing;
  bool pressed_ = false;
  bool released_ = false;
  int hovered_ = 0;
  std::string chosen_file_;
  std::array<LayoutPart, kParts + 1> parts_{};
  std::array<LayoutPart, kParts + 1> second_parts_{};
  CDirectDrawSurface background_, chip_, page_icons_;
  std::array<CDirectDrawSurface, kSlots> thumbnails_;
  std::array<bool, kSlots> filled_{};
  // What the info line shows of each slot of the page: the date, the scene title, the preview text.
  struct SlotInfo {
    std::string time, title, preview;
  };
  std::array<SlotInfo, kSlots> info_;
  presentation::CScreenFade fade_;
  void DrawSlotInfo(CDirectDrawSurface* target, const SlotInfo& info);
};
