#pragma once
// A scene over a fresh data folder in folder mode: tests write pictures and lists into it and load them by
// name as the game does.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/picture_loader.h"
#include "graphics/support_surfaces.h"
#include "platform/files.h"
#include "platform/window.h"
#include "presentation/scene.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"

namespace scenetest {

using Rgb = testsupport::TestRgb;

// An eye-animation file: frames (x, y, w, h, hold), loop limit, sheet name, draw mode.
struct EyeFrame {
  int32_t x, y, w, h, hold;
};
inline std::vector<uint8_t> EyeFile(const std::vector<EyeFrame>& frames, int32_t loop_limit, const std::string& sheet,
                                    uint8_t mode) {
  std::vector<uint8_t> f(1392, 0);
  for (size_t i = 0; i < frames.size() && i < 40; ++i) {
    const int32_t v[7] = {frames[i].x, frames[i].y, frames[i].w, frames[i].h, 0, 0, frames[i].hold};
    std::memcpy(f.data() + i * 28, v, 28);
  }
  std::memcpy(f.data() + 1124, &loop_limit, 4);
  std::memcpy(f.data() + 1129, sheet.data(), sheet.size());
  f[1389] = mode;
  return f;
}

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitBackend(platform::Backend::Headless);
    data_ = dir_.path() + "/";
    log_.Open(1, nullptr, data_ + "GameErrorLog.txt");
    ASSERT_TRUE(files_.SetDataFolder(dir_.path()));
    ASSERT_EQ(files_.SetupPaths(CGameFiles::kFolderLayout), 1);
    files_.SetReadFromArchives(0);
    presentation::SceneServices services;
    services.files = &files_;
    services.pictures = &pictures_;
    services.preloaded = &preloaded_;
    services.random = [this] { return NextRandom(); };
    scene_ = std::make_unique<presentation::CScene>(services);
  }

  void Write(const std::string& name, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(platform::WriteFileAtomically(data_ + name, data.data(), data.size()));
  }
  void WriteText(const std::string& name, const std::string& text) {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A 256-step repeating sequence of random numbers the test can predict.
  int NextRandom() { return randoms_.empty() ? 0 : randoms_[random_at_++ % randoms_.size()]; }

  testing_support::TempDir dir_;
  std::string data_;
  CGameErrorLog log_;
  CGameFiles files_{&log_};
  CPictureLoader pictures_{&files_, &log_};
  CPreloadList preloaded_;
  std::vector<int> randoms_;
  size_t random_at_ = 0;
  std::unique_ptr<presentation::CScene> scene_;
};

}  // namespace scenetest
