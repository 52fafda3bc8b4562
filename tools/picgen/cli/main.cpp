#include <cstdio>
#include <string>

#include "picgen/picgen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ferro-picgen RECIPE_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  std::string error;
  if (!picgen::GeneratePictures(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "ferro-picgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
