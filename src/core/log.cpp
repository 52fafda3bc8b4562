/*
 * Builds timestamped lines for two separate logs, which share WriteLine for the conversion and the
 * file. In the game error log, Log joins the text, Report decides on the box, and Append writes
 * the file and the title. In the engine log, Printf and PrintInt end in Write, which reaches the
 * file only in mode 1. Only the engine log takes a lock.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/window.h"

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The reentrant form fills the caller's struct, so threads do not share a static result.
  localtime_r(&now, &tm);
  return tm;
}

// Appends (or, with append false, writes anew) one UTF-8 line to a file; failures are skipped silently.
void WriteLine(std::string_view sjis_path, std::string_view sjis_line, bool append) {
  if (sjis_path.empty()) return;
  std::FILE* f = platform::OpenFile(sjis_path, append ? "ab" : "wb");
  if (!f) return;
  std::string utf8 = platform::SjisToUtf8(sjis_line);
  utf8.push_back('\n');
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  // Closing after each line hands it to the system at once, so a later crash cannot lose it in a
  // stdio buffer.
  std::fclose(f);
}

}  // namespace

// ---- CGameErrorLog ----

std::string CGameErrorLog::Timestamp() {
  std::tm tm = LocalNow();
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0: the values 124 and 0 print as 2024/01.
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d : ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min);
  return buffer;
}

int CGameErrorLog::Open(int quiet, platform::WindowHandle window, std::string_view path) {
  *this = CGameErrorLog();
  quiet_ = quiet;
  window_ = window;
  path_ = std::string(path.substr(0, kMaxPath));
  opened_ = 1;
  return 1;
}

void CGameErrorLog::Log(std::string_view message, std::string_view name, int append) {
  std::string text;
  text.reserve(message.size() + name.size() + 3);
  text.append(message).append(" [").append(name).append("]");
  Report(text, append);
}

void CGameErrorLog::Report(std::string_view text, int append) {
  // A log that was never opened has an empty path, so the box is its only output.
  if (!opened_) {
    quiet_ = 0;
    window_ = nullptr;
  }
  if (!quiet_) ShowError(text);
  Append(text, append);
}

void CGameErrorLog::Append(std::string_view text, int append) {
  std::string line = Timestamp();
  line.append(text);
  WriteLine(path_, line, append == 1);
  if (window_) platform::SetWindowText(window_, line);
}

void CGameErrorLog::ShowError(std::string_view text) {
  std::string line = Timestamp();
  line.append(text);
  platform::MessageBox(window_, line, "Error", platform::MB_OK);
  if (window_) platform::SetWindowText(window_, line);
}

// ---- CEngineLog ----

CEngineLog::CEngineLog() : CEngineLog("errorlog.txt") {
  const char* env = std::getenv("FERRO_ENGINE_LOG");
  // Only the first character is tested, so "10" switches the file on as well.
  if (env && env[0] == '1') mode_ = 1;
}

CEngineLog::CEngineLog(std::string file_name) : file_name_(std::move(file_name)) {}

CEngineLog::~CEngineLog() = default;

void CEngineLog::Printf(const char* format, ...) {
  char buffer[kFormatBuffer];
  va_list args;
  va_start(args, format);
  // Longer output is cut to 1023 bytes plus the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Write(buffer);
}

void CEngineLog::PrintInt(int value) { Printf("%d", value); }

void CEngineLog::Write(std::string_view message) {
  // Held through the file write as well, so lines from two threads stay whole. The mutex is not
  // recursive: code under it must read mode_ directly, not through Mode().
  std::lock_guard<std::mutex> lock(lock_);
  latest_.assign(message);
  if (mode_ != 1) return;
  // The C runtime's short date (mm/dd/yy) and time (hh:mm:ss).
  std::tm tm = LocalNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line.append(" : ").append(message);
  WriteLine(file_name_, line, true);
}

void CEngineLog::SetMode(int mode) {
  std::lock_guard<std::mutex> lock(lock_);
  mode_ = mode;
}

int CEngineLog::Mode() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mode_;
}

std::string CEngineLog::GetLatest() const {
  std::lock_guard<std::mutex> lock(lock_);
  // The copy is made under the lock, so a later Write cannot change what the caller holds.
  return latest_;
}

CEngineLog& EngineLog() {
  static CEngineLog log;
  return log;
}
