#pragma once
// Starting the game binary from a test and collecting what it printed.

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the game binary with `args`, with XDG_RUNTIME_DIR and XDG_CONFIG_HOME set to `runtime_dir` so that
// runs side by side do not meet.
RunResult RunGame(const std::vector<std::string>& args, const std::string& runtime_dir);

// The interleaved 16-bit samples of a WAVE file written by --audio-out (empty when it is none).
std::vector<int16_t> WaveSamples(const std::string& file);

}  // namespace e2e
