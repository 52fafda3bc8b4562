// Every committed fuzz input goes through its target again: the seed corpus, which shows the target
// reaches its reader, and the inputs that once crashed or cost too much, which must stay mended. A target
// that finds a fault aborts, and so fails this test (under the sanitizers in the sanitizer build).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz_registry.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = FERRO_FUZZ_DIR;

std::vector<fs::path> InputsOf(const fs::path& folder) {
  std::vector<fs::path> inputs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<uint8_t> ReadInput(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Replay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(Replay, CorpusAndRegressionsRunClean) {
  const FuzzTarget& target = GetParam();
  std::vector<fs::path> corpus = InputsOf(kFuzzDir / "corpus" / target.name);
  EXPECT_FALSE(corpus.empty()) << "fuzz/corpus/" << target.name << "/ holds no seed input";
  std::vector<fs::path> inputs = corpus;
  for (const fs::path& p : InputsOf(kFuzzDir / "regressions" / target.name)) inputs.push_back(p);
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    std::vector<uint8_t> bytes = ReadInput(input);
    // An exact-size heap copy, so that a read past the end is caught by the sanitizers.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    EXPECT_EQ(target.run(exact.get(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

TEST(ReplayFolders, EveryFolderNamesATarget) {
  std::set<std::string> names;
  for (const FuzzTarget& t : FuzzTargets()) names.insert(t.name);
  for (const char* kind : {"corpus", "regressions"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kFuzzDir / kind, error)) {
      if (!entry.is_directory()) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(names.count(name)) << "fuzz/" << kind << "/" << name << " has no target";
    }
  }
}

}  // namespace
