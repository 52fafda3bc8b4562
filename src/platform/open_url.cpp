#include "platform/open_url.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/backend.h"
#include "platform/shell_backend.h"

extern char** environ;

namespace platform {
namespace {

struct History {
  std::mutex lock;
  std::vector<std::string> urls;
};

History& Opened() {
  static History history;
  return history;
}

// The opener's full path from the absolute entries of PATH, found before forking so that the child only
// calls exec. Relative entries (and empty ones, which mean the working folder) are passed over: they
// would run an "xdg-open" that lies in the game's folder.
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (url.empty() || url[0] == '-') return false;
  for (char c : url) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E) return false;
  }
  return true;
}

bool OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) return false;
  return CurrentBackend().shell->OpenUrl(url);
}

void RecordOpenedUrl(std::string_view url) {
  std::lock_guard<std::mutex> lock(Opened().lock);
  Opened().urls.emplace_back(url);
}

bool StartOpener(std::string_view url) {
  if (!IsOpenableUrl(url)) return false;
  std::string opener = FindOpener();
  if (opener.empty()) return false;
  std::string address(url);
  char* argv[] = {opener.data(), address.data(), nullptr};
  // Fork twice: the intermediate child exits once the opener runs, so the opener is adopted by init and
  // never becomes a zombie of the game, and the game waits only for that short-lived child. A pipe closed
  // on exec tells the intermediate child whether the exec worked: it stays empty when it did, and carries
  // the error when it failed.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    pid_t opener_pid = fork();
    if (opener_pid == 0) {
      close(report[0]);
      setsid();
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
      execve(argv[0], argv, environ);
      int error = errno;
      ssize_t ignored = write(report[1], &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
    close(report[1]);
    if (opener_pid < 0) _exit(1);
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    _exit(n > 0 ? 2 : 0);
  }
  close(report[0]);
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string>& OpenedUrlHistory() { return Opened().urls; }

void ClearOpenedUrlHistory() {
  std::lock_guard<std::mutex> lock(Opened().lock);
  Opened().urls.clear();
}

}  // namespace platform
