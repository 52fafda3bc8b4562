#pragma once
// Small game folders for the application's tests.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/archive_writer.h"

// Writes an archive of text files with the index key `key`.
inline void WriteArchive(const std::string& path, const char* key,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  CArchiveWriter writer(key, true);
  std::string error;
  for (const auto& [name, text] : files) ASSERT_TRUE(writer.Add(name, {text.begin(), text.end()}, &error)) << error;
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
}
