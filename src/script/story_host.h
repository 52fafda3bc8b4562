#pragma once
// What the interpreter asks of the game around it: the message window, the sound channels, skip and auto
// mode, the read-flag store, the system button bar, leaving the game, and where problems are reported. The
// game main task implements it over the real subsystems; every function has a neutral default (no window,
// nothing playing, nothing tracked), which is what a script run on its own, in a test or a tool, sees.

#include <cstdint>
#include <string_view>

namespace script {

class LoadedScript;

class StoryHost {
 public:
  virtual ~StoryHost() = default;

  // ---- The current message window ----
  // Whether the window holds at least one character (a line break at the start of a run is kept then).
  virtual bool WindowHasText() { return false; }
  virtual void AppendText(std::string_view /*text*/) {}
  // A name run: store the speaker name in the window and draw it into the name plate.
  virtual void SetSpeakerName(std::string_view /*name*/) {}
  // Re-apply the window's settings (colour, size, face, home position) to the text renderer.
  virtual void ApplyWindowSettings() {}
  // Render the window's text into its message area; `read_before`: the page was shown in an earlier play.
  virtual void RenderPage(bool /*read_before*/) {}
  // Show every character of the window that is not yet displayed (skip mode).
  virtual void ShowAllText() {}
  // Show the whole text of the choice window at once (a choice list opened).
  virtual void ShowChoiceText() {}
  // KW: copy the window's vertical-writing setting into its message record.
  virtual void OnKeyWait() {}

  // ---- Sound ----
  // A voice channel (5..19) plays and does not loop.
  virtual bool VoicePlaying() { return false; }
  // The key wait was released: stop the voices when the stop-voice-on-advance setting is on.
  virtual void OnAdvance() {}

  // ---- Skip and auto ----
  virtual bool SkipMode() { return false; }
  virtual bool EffectSkip() { return false; }
  virtual void SetSkip(int /*on*/) {}
  virtual void SetAuto(int /*on*/) {}

  // ---- Read flags ----
  virtual bool ReadFlagsTracked() { return false; }
  virtual bool SkipUnreadSetting() { return true; }
  virtual bool PageWasRead() { return false; }
  // Mark the page just shown as read and advance the page cursor.
  virtual void MarkPageRead() {}
  // The script `name` is now read from `position` (a load, a jump or a return).
  virtual void EnterScript(std::string_view /*name*/, uint32_t /*position*/) {}

  // ---- The game around the story ----
  // A new script was loaded (the script viewer shows it).
  virtual void ScriptLoaded(const LoadedScript& /*script*/) {}
  // Show the scene title and the date text in the system button bar.
  virtual void ShowSceneTitle(std::string_view /*title*/, std::string_view /*date*/) {}
  // Leave the game (title return and the end of an extras replay).
  virtual void LeaveGame() {}
  // The page and number (from 0) selected in the scene list screen.
  virtual void SceneListSelection(int* page, int* number) { *page = *number = 0; }

  // ---- Reports ----
  // A text run did not fit its buffer: the message box "スクリプトサイズオーバーフロー!!" with the script's
  // name as caption.
  virtual void ReportOverflow(std::string_view script_name);
  // A problem an author must see (written to the engine log by default).
  virtual void ReportScriptError(std::string_view message);
  // Open an address with the desktop's handler (platform::OpenUrl by default).
  virtual bool OpenAddress(std::string_view url);
};

}  // namespace script
