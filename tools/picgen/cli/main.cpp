/*
 * Command-line front end that hands a recipe folder and an output folder to GeneratePictures,
 * exiting with 0 on success or help, 2 on wrong usage, 1 on failure.
 */
#include <cstdio>
#include <string>

#include "picgen/picgen.h"

int main(int argc, char** argv) {
  const char* usage = "usage: ferro-picgen RECIPE_FOLDER OUTPUT_FOLDER\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string error;
  if (!picgen::GeneratePictures(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "ferro-picgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
