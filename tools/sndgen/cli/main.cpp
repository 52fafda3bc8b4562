// ferro-sndgen RECIPES OUT: renders every sound of a recipe folder into files in OUT.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sndgen/synth.h"

int main(int argc, char** argv) {
  const char* usage = "usage: ferro-sndgen RECIPES OUT\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::vector<std::string> notes;
  std::vector<sndgen::GeneratedSound> sounds;
  std::string error;
  // All sounds are rendered in memory before OUT is touched, so a recipe error leaves no files
  // behind.
  if (!sndgen::GenerateGameSounds(argv[1], &sounds, &notes, &error)) {
    std::fprintf(stderr, "ferro-sndgen: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  // The error code is not looked at here: a folder that could not be made shows up when the first
  // file fails to open.
  std::filesystem::create_directories(argv[2], ec);
  for (const sndgen::GeneratedSound& s : sounds) {
    std::ofstream out(std::filesystem::path(argv[2]) / s.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.file.data()), static_cast<std::streamsize>(s.file.size()));
    // Catches a failed open too, because the stream keeps its fail state through the write.
    if (!out) {
      std::fprintf(stderr, "ferro-sndgen: cannot write %s\n", s.name.c_str());
      return 1;
    }
  }
  // The small addend keeps log10 away from zero: silence prints as -180 dB, a peak of 0.5 as -6.0
  // dB.
  for (const sndgen::GeneratedSound& s : sounds)
    std::printf("%-20s %6.2f s  peak %5.1f dB%s\n", s.name.c_str(), s.seconds, 20 * std::log10(s.peak + 1e-9),
                s.peak >= 1.0 ? "  (clipped)" : "");
  // Notes do not change the exit status.
  for (const std::string& n : notes) std::fprintf(stderr, "ferro-sndgen: %s\n", n.c_str());
  std::printf("ferro-sndgen: %zu sounds\n", sounds.size());
  return 0;
}
