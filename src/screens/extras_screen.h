#pragma once
// What the extras screens (the CG gallery, the scene list, the music room and the treasure screen) have in
// common: they open over the title or over one another with the cross-fade of every full-screen screen,
// pick the part under the mouse, hand over to one another or to a replay of a script, and go back to the
// title when they close. Nobody resumes when they close: they open the title themselves.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/extras_lists.h"
#include "screens/layout_parts.h"
#include "screens/overlay_screen.h"

class CSoundChannels;

// What the extras screens draw on and ask; every member may be empty in tests.
struct ExtrasHost : OverlayScreenHost {
  // The unscrambled text of a layout file (system archive) or a list (data archive); false when missing.
  std::function<bool(std::string_view name, std::string* text)> load_layout;
  std::function<bool(std::string_view name, std::string* text)> load_list;
  std::function<int(std::string_view name)> variable;
  std::function<bool(std::string_view picture)> seen;
  // Replays a script in the given play mode; false when it cannot be played.
  std::function<bool(std::string_view script, int play_mode)> replay;
  // The scene list's page and slot of a scene about to be replayed (the story keeps them for the replay).
  std::function<void(int page, int slot)> scene_chosen;
  CSoundChannels* sound = nullptr;
  // Plays "movie\NAME" full screen at the music volume; false when it does not start. Empty: no movies.
  std::function<bool(std::string_view path)> play_movie;
  // A full-screen movie plays (the music room then ignores its buttons and the right button).
  std::function<bool()> movie_playing;
  // Writes Shift-JIS text in the game's font (`size` pixels high) at (x, y) in the colour `rgb`.
  std::function<void(CDirectDrawSurface* surface, std::string_view text, int x, int y, int size, const uint8_t rgb[3])>
      draw_text;
};

class CExtrasScreen : public COverlayScreen {
 public:
  CExtrasScreen(ExtrasHost host, const char* task_name, const char* receiver_name);

  bool IsOpen() const { return Listed(); }
  int SelectedPart() const { return selected_; }

 protected:
  // Opens the screen alone (LoadPictures reads what it shows); false when it is open already.
  bool OpenScreen() { return OpenAlone() == 1; }
  // Hands over to another extras screen (fresh); the screen leaves only when the other one opened.
  void LeaveTo(StoryScreen screen);
  // Replays `script` in `play_mode`; the screen leaves when the replay started.
  bool Replay(std::string_view script, int play_mode);
  // Opens the title without its opening effect, its menu at once (every extras screen closes to it).
  void OpenTitle();
  // Starts the title music on system channel 1 unless `channel` is playing.
  void StartTitleMusicUnless(int channel);
  // Reads list `name` of the data archive with `shape`, reporting its damaged lines in the engine log.
  std::vector<ExtrasPage> ReadList(const std::string& name, const ExtrasListShape& shape) const;
  // The right button closes (or, in the gallery, leaves a picture) in the screen's frame.
  void RightClicked() override { right_clicked_ = true; }
  // The input of this frame has been handled.
  void EndOfFrame() { clicked_ = right_clicked_ = false; }

  ExtrasHost host_;
  int selected_ = 0;
};
