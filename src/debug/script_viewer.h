#pragma once
// The script viewer "CViewerScript::【スクリプトビュア】": the lines of the script being run with the current line
// marked (it follows the read position), the history of loaded scripts, the JumpR stack, copying the selected
// lines to the clipboard, running from main.txt, from a chosen file or from a chosen line, and the data-file
// scrambling tool of the ".lib" files.
//
// ShowScript is called for every script the story loads, also while the viewer is hidden; it only indexes
// the lines. Everything else happens while the viewer is drawn.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/debug_panel.h"
#include "script/script_state.h"

namespace debug {

// The start offset of every line of a script text: the text is split at LF bytes; a last line without LF
// counts when it holds any byte.
std::vector<uint32_t> LineStarts(std::string_view text);
// The line (from 0) that holds `offset`: the one with the largest start not above it; 0 without lines.
size_t LineOfOffset(const std::vector<uint32_t>& starts, uint32_t offset);
// Line `line` of the text without its line end (the LF, and the CR before it when there is one).
std::string_view LineText(std::string_view text, const std::vector<uint32_t>& starts, size_t line);

// The text the copy button puts on the clipboard (Shift-JIS): "[ファイル名] %s : %d～%d 行目 [" with the file name
// and the first and last line numbers (from 1), the local time as "%04d/%02d/%02d %02d:%02d", "]" and a line end,
// then every line followed by a line end; at most kClipboardLimit bytes, never ending inside a double-byte
// character.
inline constexpr size_t kClipboardLimit = 1024;
std::string ClipboardText(std::string_view file, int first_line, int last_line,
                          const std::vector<std::string_view>& lines, const std::tm& now);

// Whether `name` (Shift-JIS) names a file inside the data folder: not empty, relative, without a ".."
// component or a NUL.
bool IsDataFolderName(std::string_view name);

class CViewerScript : public DebugPanel {
 public:
  static constexpr const char* kName = "CViewerScript";
  static constexpr const char* kDescription = "CViewerScript::【スクリプトビュア】";
  static constexpr size_t kHistoryLimit = 3000;

  struct Host {
    // The read position in the current script; false while no story runs.
    std::function<bool(uint32_t*)> read_position;
    // The JumpR stack of the story (null while no story runs).
    std::function<const script::CallStack*()> call_stack;
    // Runs `file` (Shift-JIS, relative to the data folder) from `position`; false when the story cannot.
    std::function<bool(std::string_view, uint32_t)> run;
    // Reads the source of the scrambling tool: false when it cannot be read.
    std::function<bool(std::string_view, std::vector<uint8_t>*)> read_source;
    // Writes the result of the scrambling tool; false on failure.
    std::function<bool(std::string_view, const std::vector<uint8_t>&)> write_target;
    uint8_t lib_key = 0;
    // The question before a forced jump: true for OK.
    std::function<bool(std::string_view text, std::string_view caption)> confirm;
    // Puts UTF-8 text on the clipboard.
    std::function<void(std::string_view)> clipboard;
    // The local time (the copy's time stamp).
    std::function<std::tm()> now;
    // Shown by "変数リストを表示する".
    DebugPanel* variables = nullptr;
  };

  explicit CViewerScript(Host host);

  const char* Title() const override { return title_.c_str(); }
  void Draw() override;

  // A script was loaded: its lines replace the list; `name` is Shift-JIS.
  void ShowScript(const char* text, size_t size, std::string_view name);
  // Selects the line that holds `offset` (unless following is off).
  void ShowLine(uint32_t offset);

  // ---- State, for the window and tests ----
  const std::string& FileName() const { return file_; }
  size_t LineCount() const { return starts_.size(); }
  size_t CurrentLine() const { return caret_; }
  bool IsSelected(size_t line) const { return line < selected_.size() && selected_[line]; }
  void Select(size_t first, size_t last);
  // "行番号[%05d]" of the current line (UTF-8).
  std::string LineLabel() const;
  const std::vector<std::string>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }
  void SetHistoryOff(bool off) { history_off_ = off; }
  void SetFollowOff(bool off) { follow_off_ = off; }

  // The button commands.
  // 1121: the selected lines to the clipboard; false when nothing is selected.
  bool CopySelection();
  // 1128 and 1130: run main.txt or a file from its start; a double click: the current file from `line`.
  bool RunMain();
  bool RunFile(std::string_view name);
  bool JumpToLine(size_t line);
  // 1129: the scrambling tool; the text of its outcome (UTF-8), also shown under it.
  std::string Convert(std::string_view source, std::string_view target);
  // The outcome of the last request or conversion that did not go through (UTF-8; empty after success).
  const std::string& Status() const { return status_; }

 private:
  void UpdateTitle();
  // Hands a run request to the story; the status line says when it could not.
  bool Run(std::string_view file, uint32_t position);
  void DrawLines();
  void DrawTools();

  Host host_;
  std::string file_;  // Shift-JIS
  std::string text_;
  std::vector<uint32_t> starts_;
  std::vector<uint8_t> selected_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  bool scroll_to_caret_ = false;
  bool follow_off_ = false;
  bool history_off_ = false;
  std::vector<std::string> history_;  // UTF-8
  std::string title_;
  uint32_t last_position_ = UINT32_MAX;
  bool tools_open_ = false;
  char run_name_[260] = {};
  char source_name_[260] = {};
  char target_name_[260] = {};
  std::string status_;
};

}  // namespace debug
