/*
 * Runs the game as a child process with its output sent to files, and reads those and its recorded
 * sound back once it has ended.
 */
#include "e2e/run_game.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/temp_dir.h"

namespace e2e {

std::vector<int16_t> WaveSamples(const std::string& file) {
  std::string bytes = testing_support::ReadFileText(file);
  std::vector<int16_t> samples;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return samples;
  // Samples are taken to start at byte 44: 49 bytes give (49 - 44) / 2 = 2, the odd last byte
  // dropped.
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

RunResult RunGame(const std::vector<std::string>& args, const std::string& runtime_dir) {
  RunResult result;
  std::string out_path = runtime_dir + "/stdout.txt", err_path = runtime_dir + "/stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", runtime_dir.c_str(), 1);
    std::vector<char*> argv;
    std::string binary = FERRO_BINARY;
    argv.push_back(binary.data());
    // argv points into these strings, so the copy must stay unchanged until execv.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A run ended by a signal gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testing_support::ReadFileText(out_path);
  result.err = testing_support::ReadFileText(err_path);
  return result;
}

}  // namespace e2e
