#pragma once
// The headless runner: the real game loop on the headless backend, driven by an input script, with a
// manual clock that moves exactly as the frame pacing asks (no real sleeping, so every run of the same
// script is the same, frame by frame).
//
// Sound: every frame the headless sound device runs its due refill timers and mixes one frame period of
// output (1470 stereo samples at 30 fps), so two runs of the same script give the same samples.
//
// Input script, one step a line (blank lines and lines starting with '#' are skipped):
//   wait N                      let N frames pass
//   move X Y                    move the pointer to client position (X, Y)
//   click X Y [left|right|middle]   move there, press, and release once the press is handled
//   down X Y [button] / up X Y [button]
//   key NAME [down|up]          a key by its name (Return, space, Escape, F1, S, Left ...); both without a flag
//   wheel +1|-1                 one notch away from (+1) or toward (-1) the player
//   shot FILE.png               write the picture the player would see
//   answer yes|no|ok|cancel     the answer of the next message box
//   quit                        the close box
//   expect X Y W H #RRGGBB T    the mean colour of that rectangle of the picture the player sees is within
//                               T (0..255) of #RRGGBB on each channel
//   expect-shot FILE.png        the picture the player sees equals FILE.png (relative to the script's folder)
//   debug PANEL [on|off]        show, hide or (without a flag) toggle a panel of the debug window: script,
//                               variables, surface, sound, task, settings
//   shot-debug FILE.png         write the picture of the debug window (an error while it is closed)
//   debug-click X Y             a left click at (X, Y) of the debug window (pressed one frame, released the next)
//   copy FROM TO                writes the file FROM (relative to the script's folder) over TO (relative to
//                               the game folder), as an author saving a file while the game runs
// A failed expect prints what it saw, keeps the picture in the capture folder and ends the run with exit 1.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"

class CGameApp;

struct InputStep {
  enum class Kind {
    Wait,
    Move,
    Click,
    Down,
    Up,
    Key,
    Wheel,
    Shot,
    Answer,
    Quit,
    Expect,
    ExpectShot,
    Debug,
    ShotDebug,
    DebugClick,
    Copy
  };
  Kind kind = Kind::Wait;
  int line = 0;
  int a = 0, b = 0;   // frames; x, y; wheel notches
  int button = 0;     // 0 left, 1 right, 2 middle
  uint32_t key = 0;   // virtual key
  int key_flags = 3;  // 1 down, 2 up, 3 both; debug: 1 on, 2 off, 3 toggle
  int answer = 0;
  std::string file;
  std::string target;         // copy: where the file goes
  int width = 0, height = 0;  // expect: the rectangle at (a, b)
  uint32_t colour = 0;        // expect: 0xRRGGBB
  int tolerance = 0;          // expect: per channel
};

// Parses a whole script; false with "line N: reason" in *error at the first bad line.
bool ParseInputScript(const std::string& text, std::vector<InputStep>* steps, std::string* error);

struct HeadlessOptions {
  int64_t frames = -1;  // -1: until the script has run out
  std::vector<InputStep> steps;
  std::string capture_dir;  // UTF-8, absolute; empty: the current folder at start
  std::string audio_out;    // UTF-8: where the mixer's output goes as a WAVE file; empty: not kept
  std::string script_dir;   // UTF-8, absolute: the folder relative to which expect-shot names its picture
};

// The options of a headless run from the command line: the frame limit, the input script read from
// `input_file` (none if empty) and the capture folder (made if missing; the current folder if empty).
// False with *exit_code (1 unreadable script, 2 bad script, explained on standard error).
bool LoadHeadlessOptions(int64_t frames, const std::string& input_file, const std::string& capture_dir,
                         HeadlessOptions* options, int* exit_code);

class HeadlessRunner {
 public:
  HeadlessRunner(CGameApp* app, HeadlessOptions options);
  // The frame hook: runs the steps due before this frame; false ends the run.
  bool OnFrame(uint64_t frame);
  // False if a shot or the sound could not be written, or an expect failed.
  bool ok() const { return ok_; }
  // Writes the sound of the run (--audio-out); call while the application still exists.
  void FinishAudio();

 private:
  void Execute(const InputStep& step);
  void Shot(const std::string& file);
  void ShotDebug(const std::string& file);
  void Debug(const InputStep& step);
  void DebugClick(const InputStep& step);
  // False (explained on standard error, the picture kept) when the picture is not as expected.
  bool Expect(const InputStep& step);
  bool ExpectShot(const InputStep& step);
  void Copy(const InputStep& step);
  void KeepFailure(const InputStep& step, const std::string& what);

  CGameApp* app_;
  HeadlessOptions options_;
  size_t next_ = 0;
  int64_t waiting_ = 0;
  int pointer_x_ = 0, pointer_y_ = 0;
  struct Release {
    uint32_t message = 0;
    platform::LPARAM at = 0;
  } pending_release_;
  bool ok_ = true;
  bool failed_ = false;  // an expect failed: the run ends
  bool audio_started_ = false;
};

// Writes a 32-bit picture (bytes B, G, R, X) as an 8-bit RGB PNG; false on failure.
bool WritePng(const std::string& utf8_path, const uint32_t* pixels, int width, int height);
