#pragma once
// CMovieDxShow: the one movie player of the application. It plays a movie of the data folder's "movie"
// folder either full screen (each frame copied over the display's secondary surface, above everything the
// story draws) or into a target surface that the scene composes under its image objects. The movie's
// sound plays through the mixer at the music volume. A click or Enter skips a movie when the caller
// allowed it; a movie can loop, pause and resume.
//
// Disguised movies: a ".bmp" movie file begins with the bytes of the key picture (an entry of the picture
// archive named by the game profile) and keeps the movie's first bytes at its end. The player reads such a
// file into memory and plays the restored stream from there; the file itself is never written or renamed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_task.h"
#include "graphics/surface.h"

class CDraw;
class CGameFiles;
class CPictureLoader;
class CTaskList;

namespace platform {
class AudioDevice;
class MovieDecoder;
}  // namespace platform

namespace presentation {

struct MoviePlayerServices {
  CTaskList* tasks = nullptr;  // the list Start inserted the player into (to leave it again)
  CGameFiles* files = nullptr;
  CPictureLoader* pictures = nullptr;
  CDraw* display = nullptr;
  platform::AudioDevice* audio = nullptr;  // none: the process-wide device (movies play silent without one)
  // True while the Yes/No dialog is open (a click then belongs to it).
  std::function<bool()> yes_no_open;
};

class CMovieDxShow : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0xA0000000u;
  static constexpr const char* kTaskName = "CMovieDxShow::【ムービー】";
  static constexpr int kFrameWidth = 1024;
  static constexpr int kFrameHeight = 768;
  static constexpr size_t kMaxPath = 260;

  CMovieDxShow();
  ~CMovieDxShow() override;
  void SetServices(const MoviePlayerServices& services) { services_ = services; }

  // Plays "movie\NAME" (or "movie/NAME") of the data folder: 1 when the movie started. Draw 1: every frame
  // is copied onto the target, or onto the display's secondary surface without one. A target is made
  // again at the movie's size.
  int Play(std::string_view path, int draw, CDirectDrawSurface* target);
  int PlayFullScreen(std::string_view path) { return Play(path, 1, nullptr); }
  // quiet = 1 (a new movie follows) keeps the player in the task list.
  void Stop(int quiet);
  void Pause();
  void Continue();
  void SetVolume(int32_t volume);
  int32_t Volume() const { return volume_; }
  void SetStillImage(std::string_view name);
  CDirectDrawSurface& StillImage() { return still_; }
  // Copies the current frame into the target: width x height from (source x, source y) to (x, y), clipped
  // to both; 0 when the target has no surface or there is no frame.
  int CopyFrame(CDirectDrawSurface* target, int x, int y, int width, int height, int source_x, int source_y);

  // Whether the player is in the task list (a movie plays or waits for its end step).
  bool IsRunning() const { return running_; }
  bool IsPaused() const;
  int MovieWidth() const;
  int MovieHeight() const;
  // The frames shown since the movie started (tests).
  uint64_t FramesShown() const;

  // Phase 0: the end-mark reset; phase 1: the frame step.
  void ResetEndMark();
  void FrameStep();
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // The movie file name of a path: "movie\" or "movie/" followed by a bare file name (no separator, no
  // ":" , no ".." and no leading "."); false for anything else.
  static bool MovieFileName(std::string_view path, std::string* name);
  // The movie restored from a disguised file's bytes, with key picture size b: its first b bytes come
  // from the end, where b zero bytes stand; false when the file is not longer than 2 b.
  static bool RevealDisguised(std::vector<uint8_t>* bytes, size_t key_size);

  // Fields the callers set and read directly.
  int ended_ = 1;      // the movie ended, was skipped or stopped, or was declined
  int skippable_ = 0;  // a click or Enter may skip it
  int skipped_ = 0;    // the player skipped it
  int loop_ = 0;       // start over at the end
  int disguised_ = 0;  // the movie was restored from a disguised file
  int stopped_ = 1;    // the frame step does nothing
  int reset_request_ = 0;

 private:
  void Begin();
  void ReleaseStream();
  std::unique_ptr<platform::MovieDecoder> OpenStream(const std::string& name, std::string* error, bool* missing);

  MoviePlayerServices services_;
  std::unique_ptr<platform::MovieDecoder> stream_;
  CDirectDrawSurface* target_ = nullptr;
  int draw_ = 0;
  std::string path_;
  CDirectDrawSurface still_;
  int32_t volume_ = 0;
  bool running_ = false;
};

}  // namespace presentation
