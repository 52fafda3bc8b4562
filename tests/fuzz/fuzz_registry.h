#pragma once
// The fuzz targets of the build, by name (the folder names under fuzz/corpus/ and fuzz/regressions/).

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

const std::vector<FuzzTarget>& FuzzTargets();
