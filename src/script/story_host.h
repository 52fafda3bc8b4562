#pragma once
// What the interpreter asks of the game around it: the message window, the sound channels, skip and auto
// mode, the read-flag store, the system button bar, leaving the game, and where problems are reported. The
// game main task implements it over the real subsystems. Every question is pure, so that a host cannot
// forget one and leave it doing nothing in silence; NeutralStoryHost answers them all for a script run on
// its own (tests, tools): no window, nothing playing, nothing tracked. Only the reports have a default.

#include <cstdint>
#include <string_view>

namespace script {

class LoadedScript;

class StoryHost {
 public:
  virtual ~StoryHost() = default;

  // ---- The current message window ----
  // Whether the window holds at least one character (a line break at the start of a run is kept then).
  virtual bool WindowHasText() = 0;
  virtual void AppendText(std::string_view text) = 0;
  // A name run: store the speaker name in the window and draw it into the name plate.
  virtual void SetSpeakerName(std::string_view name) = 0;
  // Re-apply the window's settings (colour, size, face, home position) to the text renderer.
  virtual void ApplyWindowSettings() = 0;
  // Render the window's text into its message area; `read_before`: the page was shown in an earlier play.
  virtual void RenderPage(bool read_before) = 0;
  // Show every character of the window that is not yet displayed (skip mode).
  virtual void ShowAllText() = 0;
  // Show the whole text of the choice window at once (a choice list opened).
  virtual void ShowChoiceText() = 0;
  // KW: copy the window's vertical-writing setting into its message record.
  virtual void OnKeyWait() = 0;

  // ---- Sound ----
  // A voice channel (5..19) plays and does not loop.
  virtual bool VoicePlaying() = 0;
  // The key wait was released: stop the voices when the stop-voice-on-advance setting is on.
  virtual void OnAdvance() = 0;

  // ---- Skip and auto ----
  virtual bool SkipMode() = 0;
  virtual bool EffectSkip() = 0;
  virtual void SetSkip(int on) = 0;
  virtual void SetAuto(int on) = 0;

  // ---- Read flags ----
  virtual bool ReadFlagsTracked() = 0;
  virtual bool SkipUnreadSetting() = 0;
  virtual bool PageWasRead() = 0;
  // Mark the page just shown as read and advance the page cursor.
  virtual void MarkPageRead() = 0;
  // The script `name` is now read from `position` (a load, a jump or a return).
  virtual void EnterScript(std::string_view name, uint32_t position) = 0;

  // ---- The game around the story ----
  // A new script was loaded (the script viewer shows it).
  virtual void ScriptLoaded(const LoadedScript& script) = 0;
  // Show the scene title and the date text in the system button bar.
  virtual void ShowSceneTitle(std::string_view title, std::string_view date) = 0;
  // Leave the game (title return and the end of an extras replay).
  virtual void LeaveGame() = 0;
  // The page and number (from 0) selected in the scene list screen.
  virtual void SceneListSelection(int* page, int* number) = 0;

  // ---- Reports ----
  // A text run did not fit its buffer: the message box "スクリプトサイズオーバーフロー!!" with the script's
  // name as caption.
  virtual void ReportOverflow(std::string_view script_name);
  // A problem an author must see (written to the engine log by default).
  virtual void ReportScriptError(std::string_view message);
  // Open an address with the desktop's handler (platform::OpenUrl by default).
  virtual bool OpenAddress(std::string_view url);
};

// The answers of a game without a window, sound, read flags or screens around the script.
class NeutralStoryHost : public StoryHost {
 public:
  bool WindowHasText() override { return false; }
  void AppendText(std::string_view) override {}
  void SetSpeakerName(std::string_view) override {}
  void ApplyWindowSettings() override {}
  void RenderPage(bool) override {}
  void ShowAllText() override {}
  void ShowChoiceText() override {}
  void OnKeyWait() override {}
  bool VoicePlaying() override { return false; }
  void OnAdvance() override {}
  bool SkipMode() override { return false; }
  bool EffectSkip() override { return false; }
  void SetSkip(int) override {}
  void SetAuto(int) override {}
  bool ReadFlagsTracked() override { return false; }
  bool SkipUnreadSetting() override { return true; }
  bool PageWasRead() override { return false; }
  void MarkPageRead() override {}
  void EnterScript(std::string_view, uint32_t) override {}
  void ScriptLoaded(const LoadedScript&) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void LeaveGame() override {}
  void SceneListSelection(int* page, int* number) override { *page = *number = 0; }
};

}  // namespace script
