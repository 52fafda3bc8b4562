// The headless shell backend: a message box is printed and answered with the next answer the caller
// queued, or else with its default button.

#include <deque>
#include <mutex>

#include "platform/shell.h"
#include "platform/shell_backend.h"

namespace platform {
namespace {

class HeadlessShellBackend final : public ShellBackend {
 public:
  int ShowMessageBox(const MessageBoxRequest& box) override {
    PrintMessageBox(box);
    std::lock_guard<std::mutex> guard(lock_);
    if (answers_.empty()) return box.buttons[static_cast<size_t>(box.default_index)].id;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  bool OpenUrl(std::string_view url) override {
    RecordOpenedUrl(url);
    return true;
  }
  void Queue(int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(answer);
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.clear();
  }

 private:
  std::mutex lock_;
  std::deque<int> answers_;
};

HeadlessShellBackend& Instance() {
  static HeadlessShellBackend backend;
  return backend;
}

}  // namespace

ShellBackend& HeadlessShell() { return Instance(); }
void QueueMessageBoxAnswer(int answer) { Instance().Queue(answer); }
void ClearMessageBoxAnswers() { Instance().Clear(); }

}  // namespace platform
