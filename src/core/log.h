#pragma once
// The two logs: the game error log for what a script author must see (missing files, script problems) and
// the engine log for the engine's technical trace. Neither ever stops the game or reports failure.
//
// Texts are Shift-JIS like all game text; the files are written as UTF-8 so that they read on Linux.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/messages.h"

class CGameErrorLog {
 public:
  static constexpr size_t kMaxPath = 259;

  // Clears the log and opens it; 1.
  int Open(int quiet, platform::WindowHandle window, std::string_view path);
  // message + " [" + name + "]" through Report.
  void Log(std::string_view message, std::string_view name, int append);
  // Shows the text in a box unless quiet (a log that was never opened is never quiet), then appends it.
  void Report(std::string_view text, int append);
  // Writes timestamp + text + LF to the log file (append = 1 appends, any other value starts the file
  // anew) and puts the line in the window title.
  void Append(std::string_view text, int append);
  // A box "Error" with the timestamped line, owned by the window; the line also goes to the title.
  void ShowError(std::string_view text);

  bool IsOpened() const { return opened_ != 0; }
  bool IsQuiet() const { return quiet_ != 0; }
  const std::string& Path() const { return path_; }

  // "%04d/%02d/%02d %02d:%02d : " of the local time.
  static std::string Timestamp();

 private:
  int opened_ = 0;
  int quiet_ = 0;
  platform::WindowHandle window_ = nullptr;
  std::string path_;
};

class CEngineLog {
 public:
  static constexpr size_t kFormatBuffer = 1024;

  // Output mode 1 (append every message to the file) when the environment sets FERRO_ENGINE_LOG=1.
  CEngineLog();
  explicit CEngineLog(std::string file_name);
  virtual ~CEngineLog();

  virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void PrintInt(int value);
  // Keeps the message as the latest and, in mode 1, appends "date time : message" to the file.
  virtual void Write(std::string_view message);
  virtual void SetMode(int mode);
  virtual std::string GetLatest() const;

  int Mode() const;
  const std::string& FileName() const { return file_name_; }

 private:
  mutable std::mutex lock_;
  int mode_ = 0;
  std::string latest_;
  std::string file_name_;
};

// The process-wide engine log.
CEngineLog& EngineLog();
