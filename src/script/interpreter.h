#pragma once
// The script interpreter: runs the segments of the loaded script from the read position, a little each
// frame, and carries the control flow (jumps, calls, conditions), the waits and the play modes.
//
// The game main task owns one interpreter and calls StepScript from its frame function when the story may
// run; the frame function also decides about waits (WaitPending, KeyWaiting, ReleaseKeyWait), skip and auto.
// Every family of commands registers its handlers in Commands(); the interpreter itself registers the
// variable commands, the control flow (If, Jump, JumpR, JumpClear, Return), the waits (KW, TW) and the
// system commands SceneSet, DemoRun, DemoEnd and WebJump.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.h"
#include "script/command_table.h"
#include "script/script_files.h"
#include "script/script_state.h"
#include "script/story_host.h"
#include "script/variables.h"

namespace script {

// Play modes (core/constants.h).
using ::kPlayDemo;
using ::kPlayGallery;
using ::kPlayMap;
using ::kPlayMusicRoom;
using ::kPlayNormal;
using ::kPlaySceneList;
using ::kPlayTreasure;

struct DemoRecord {
  int32_t active = 0;
  int32_t previous_mode = 0;
  char file[kArgumentSize] = {};  // empty: the label is in the current script
  char label[kArgumentSize] = {};
};

inline constexpr size_t kSceneTitleSize = 64;

class CInterpreter {
 public:
  // The most segments one StepScript runs, and the most time it spends on the platform clock: a script
  // that loops without ever waiting still gives the frame loop back (it goes on in the next frame)
  // instead of freezing the game. The clock is looked at every kSegmentsPerClockLook segments.
  static constexpr int kSegmentsPerStep = 1 << 16;
  static constexpr uint32_t kStepMilliseconds = 10;
  static constexpr int kSegmentsPerClockLook = 32;
  // Scripts left by a jump are kept (text and labels) for a jump back, up to this many.
  static constexpr size_t kKeptScripts = 4;

  CInterpreter(VariableTable& variables, ScriptFiles& files, StoryHost& host);
  CInterpreter(const CInterpreter&) = delete;
  CInterpreter& operator=(const CInterpreter&) = delete;

  CommandTable& Commands() { return commands_; }
  VariableTable& Variables() { return variables_; }

  // ---- Script and position ----
  // Loads a script unless it is already the current one: 1; 0 when it cannot be read (the current script,
  // labels and name stay). The read position is left to the caller.
  int LoadScript(std::string_view name);
  // A new story: no script, an empty call stack, position 0, no waits.
  void ResetScript();
  ScriptState& State() { return state_; }
  const ScriptState& State() const { return state_; }
  const LoadedScript& Script() const { return state_.script; }
  // Drops the copy kept of a script left by a jump, so that going back to it reads its file again (the
  // author changed it).
  void ForgetKeptScript(std::string_view name);
  uint32_t ReadPosition() const { return read_position_; }
  void SetReadPosition(uint32_t position);

  // ---- Running ----
  // Runs segments from the read position until a command stops it for this frame.
  void StepScript();
  // Runs one tag; its step code.
  int ExecuteCommand(std::string_view tag);

  // ---- Waits ----
  bool KeyWaiting() const { return key_wait_; }
  void SetKeyWait(bool on) { key_wait_ = on; }
  bool VoiceAtWait() const { return voice_at_wait_; }
  // Ends a key wait (an advance, auto mode or skip).
  void ReleaseKeyWait();
  // Starts the wait timer (0 clears it).
  void StartWait(uint32_t milliseconds);
  // For commands with a wait argument: waits frames x 1000 / 30 ms and gives step code 1.
  int WaitFrames(int32_t frames);
  // 1 while the wait timer runs; once the time is over the timer is cleared and 0 is given.
  int WaitPending();
  void CancelWait() { StartWait(0); }

  // ---- Jumps ----
  // 1 and the read position at the label, or 0 with nothing changed.
  int JumpToLabel(std::string_view label);
  // A label in another script: the script is switched only when it can be read and holds the label. With
  // an empty label the first argument is a label of the current script.
  int JumpToFile(std::string_view file, std::string_view label);

  // ---- Play modes and the demo section ----
  int PlayMode() const { return play_mode_; }
  void SetPlayMode(int mode);
  const DemoRecord& Demo() const { return demo_; }
  DemoRecord& Demo() { return demo_; }
  // Jumps back to where the demo section returns, restores the play mode and clears the record; nothing
  // when no demo section is active.
  void DemoEnd();
  // A player command in play mode 5: ends the demo section, or, without one, leaves the game in play mode 0.
  void EndDemoByCommand();

  // ---- Scene title and movie flag ----
  std::string_view SceneTitle() const;
  void SetSceneTitle(std::string_view title);
  // Hands the scene title and the string variable "DATE" to the system button bar.
  void RefreshSceneTitle();
  bool MovieRunning() const { return movie_running_; }
  void SetMovieRunning(bool on) { movie_running_ = on; }

  // A smaller budget than kSegmentsPerStep (fuzzing, tools).
  void SetSegmentsPerStep(int segments) { segments_per_step_ = segments > 0 ? segments : 1; }

  // The generator behind Rnd (0..32767); the C library's by default.
  void SetRandom(std::function<int()> random) { random_ = std::move(random); }

 private:
  void RegisterCommands();
  void RunText(std::string_view run);
  void Install(LoadedScript&& script);
  // A kept script of that name, else the file; false when neither has it.
  bool FetchScript(std::string_view name, LoadedScript* out);
  void KeepScript(LoadedScript&& script);
  int CommandIf(const TagArguments& args);
  int CommandJumpR(const TagArguments& args);
  void CommandReturn();
  void CommandDemoRun(const TagArguments& args);
  void CommandWebJump(std::string_view address);

  VariableTable& variables_;
  ScriptFiles& files_;
  StoryHost& host_;
  CommandTable commands_;
  std::function<int()> random_;
  int segments_per_step_ = kSegmentsPerStep;

  ScriptState state_;
  std::vector<LoadedScript> kept_;  // most recently left first
  uint32_t read_position_ = 0;
  bool key_wait_ = false;
  bool voice_at_wait_ = false;
  bool wait_active_ = false;
  uint32_t wait_start_ = 0;
  uint32_t wait_duration_ = 0;
  bool movie_running_ = false;
  int play_mode_ = kPlayNormal;
  DemoRecord demo_;
  char scene_title_[kSceneTitleSize] = {};

  std::set<std::string> unknown_reported_;
  char segment_[kRunSize];
  TagArguments args_;
};

}  // namespace script
