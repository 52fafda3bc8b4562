#pragma once
// Small game folders for the application's tests, and the application over one.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_app.h"
#include "app/zek_app.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

// Writes an archive of text files with the index key `key`.
inline void WriteArchive(const std::string& path, const char* key,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  CArchiveWriter writer(key, true);
  std::string error;
  for (const auto& [name, text] : files) ASSERT_TRUE(writer.Add(name, {text.begin(), text.end()}, &error)) << error;
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
}

// A system file as system.arc holds it: scrambled with the key 0x51.
inline std::string Scrambled(std::string text) {
  ScrambleData(reinterpret_cast<uint8_t*>(text.data()), text.size(), 0x51);
  return text;
}

// The application in a fresh process over a game folder in a temporary folder: the test writes the
// folder's archives, then OpenApp() makes the application over them, started as the sample game is.
class AppOverFolder : public testing_support::FreshProcess {
 protected:
  explicit AppOverFolder(platform::HeadlessDesktop desktop = {}) : FreshProcess(desktop) {}
  void TearDown() override {
    app.reset();
    FreshProcess::TearDown();
  }
  void OpenApp() {
    app = std::make_unique<CGameApp>();
    app->SetDataFolder(dir.path());
    ASSERT_EQ(app->Files().SetupPaths(CGameFiles::kFolderLayout), 1);
    SetStartupParameters("Ferrowind体験版", "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS");
  }

  testing_support::TempDir dir;
  std::unique_ptr<CGameApp> app;
};
