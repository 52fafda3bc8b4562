#include "app/ferro_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/arguments.h"
#include "app/game_app.h"
#include "app/headless_runner.h"
#include "app/picture_preview.h"
#include "core/constants.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/speech.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kTitle = "Ferrowind体験版";
constexpr const char* kClassName = "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS";

void PrintFrameStatistics(const CFrameTimer& timer) {
  int n = timer.RecordedFrames();
  if (n < 2) {
    std::fprintf(stderr, "frames: %u\n", timer.FrameCount());
    return;
  }
  uint32_t low = UINT32_MAX, high = 0;
  for (int i = 1; i < n; ++i) {
    uint32_t d = timer.RecordedTime(i) - timer.RecordedTime(i - 1);
    low = std::min(low, d);
    high = std::max(high, d);
  }
  double mean = static_cast<double>(timer.RecordedTime(n - 1) - timer.RecordedTime(0)) / (n - 1);
  std::fprintf(stderr, "frames: %u, last %d frame times: mean %.2f ms (%.1f fps), min %u ms, max %u ms\n",
               timer.FrameCount(), n - 1, mean, mean > 0 ? 1000.0 / mean : 0.0, low, high);
}

#ifndef FERRO_INSTALLED_GAME
#define FERRO_INSTALLED_GAME "../share/ferrowind/game"
#endif

// An installed program started without a game folder, in a folder that holds no game, plays the sample
// game installed beside it. The installed files may not be written, so the game runs in a folder of the
// player's own whose entries link to them: saves and settings land there. Empty when there is no
// installed game (a program in its build tree) or its folder cannot be made.
std::string InstalledGameFolder() {
  if (platform::PathExists("system.arc")) return std::string();
  const std::string program = platform::ExecutableFolder();
  if (program.empty()) return std::string();
  const std::string installed = program + "/" + FERRO_INSTALLED_GAME;
  if (!platform::PathExists(platform::Utf8ToSjis(installed + "/system.arc"))) return std::string();
  const std::string own = platform::UserDataFolder() + "/game";
  std::string error;
  if (!platform::LinkFolderEntries(installed, own, &error)) {
    std::fprintf(stderr, "ferrowind: cannot prepare %s for the installed game: %s\n", own.c_str(), error.c_str());
    return std::string();
  }
  return own;
}

// --watch: the folder tree of folder mode is watched, and the story takes in what changes.
void StartWatch(CGameApp& app, std::unique_ptr<platform::FileWatch>* watch) {
  *watch = platform::MakeFileWatch();
  const std::string root = platform::SjisToUtf8(app.Files().SearchRoot());
  std::string error;
  if (!(*watch)->Watch(root.empty() ? "." : root, &error)) {
    std::fprintf(stderr, "ferrowind: --watch cannot watch %s: %s\n", root.c_str(), error.c_str());
    watch->reset();
    return;
  }
  app.GameMain().SetFileWatch(watch->get(), [](std::string_view line) {
    std::fprintf(stderr, "ferrowind: %s\n", platform::SjisToUtf8(line).c_str());
  });
}

// Runs the application until it quits; false when the headless run failed or --show could not show.
bool RunGame(const Arguments& args, HeadlessOptions headless) {
  std::unique_ptr<platform::FileWatch> watch;  // outlives the game, which looks at it every frame
  CGameApp app;
  std::unique_ptr<HeadlessRunner> runner;
  // A picture asked for with --show that cannot be shown ends the run (with exit status 1).
  bool show_failed = false;
  if (args.headless) runner = std::make_unique<HeadlessRunner>(&app, std::move(headless));
  if (runner || !args.show.empty()) {
    app.SetFrameHook(
        [&runner, &show_failed](uint64_t frame) { return !show_failed && (!runner || runner->OnFrame(frame)); });
  }
  app.SetStartAtStory(args.story);
  app.SetStartFullscreen(args.fullscreen);
  app.SetFolderMode(args.folders);
  app.DebugTools().SetShowAtStart(args.debug);
  // Self-voicing speaks with the speech library's Japanese voice. A headless run uses the tone instead and
  // waits for each text to be made, so that every run of the same input sounds the same.
  if (args.headless) {
    app.GameMain().SelfVoicing().SetVoiceMaker([] { return platform::MakeToneVoice(); }, true);
  } else {
    app.GameMain().SelfVoicing().SetVoiceMaker(
        [] {
          std::unique_ptr<platform::SpeechVoice> voice = platform::MakeLibraryVoice("ja");
          if (!voice) std::fprintf(stderr, "ferrowind: no speech library voice for Japanese: reading with a tone\n");
          return voice ? std::move(voice) : platform::MakeToneVoice();
        },
        false);
  }
  std::unique_ptr<CPicturePreview> preview;
  if (!args.show.empty()) {
    preview = std::make_unique<CPicturePreview>(&app, platform::Utf8ToSjis(args.show));
    app.SetStartHook([&] {
      if (preview->Load()) {
        app.Tasks().Insert(preview.get(), CPicturePreview::kPriority);
      } else {
        std::fprintf(stderr, "ferrowind: cannot show %s\n", args.show.c_str());
        show_failed = true;
      }
    });
  }
  if (app.CheckSingleInstance()) {
    // The authors' startup settings (none for a player: everything stays off).
    app.StartupSettings().Load();
    std::string cwd = platform::WorkingFolder();
    if (!cwd.empty()) app.SetDataFolder(platform::Utf8ToSjis(cwd));
    if (app.Files().SetupPaths(CGameFiles::kFolderLayout)) {
      if (args.watch) StartWatch(app, &watch);
      SetStartupParameters(kTitle, kClassName);
      app.Run(CZEKApp::RunOptions{});
    }
  }
  if (runner) runner->FinishAudio();
  bool ok = (!runner || runner->ok()) && !show_failed;
  if (args.stats) PrintFrameStatistics(app.Display().Timer());
  if (preview && app.Tasks().Contains(preview.get())) app.Tasks().Unlink(preview.get());
  return ok;
}

}  // namespace

int FerroMain(int argc, char** argv, const platform::Backend& desktop) {
  Arguments args;
  int exit_code = 0;
  if (!ParseArguments(argc, argv, &args, &exit_code)) return exit_code;

  HeadlessOptions headless;
  if (args.headless && !LoadHeadlessOptions(args.frames, args.input, args.capture, &headless, &exit_code))
    return exit_code;
  // Taken from the folder the program started in, before it enters the game folder.
  if (!args.audio_out.empty())
    headless.audio_out = args.audio_out[0] == '/' ? args.audio_out : platform::WorkingFolder() + "/" + args.audio_out;

  if (args.game_dir.empty() && !args.folders) args.game_dir = InstalledGameFolder();
  // The data folder is the folder the game runs in.
  std::string error;
  if (!args.game_dir.empty() && !platform::EnterFolder(args.game_dir, &error)) {
    std::fprintf(stderr, "ferrowind: cannot enter the game folder %s: %s\n", args.game_dir.c_str(), error.c_str());
    return 1;
  }

  if (!platform::InitBackend(args.headless ? platform::HeadlessBackend() : desktop)) {
    std::fprintf(stderr, "ferrowind: cannot start the display: %s\n", platform::LastError().c_str());
    return 1;
  }
  // Headless time moves only as the frame pacing sleeps, one frame period per frame.
  platform::ManualClock manual_clock(0, true);
  if (args.headless) platform::SetClock(&manual_clock);

  bool ok = RunGame(args, std::move(headless));

  platform::SetClock(nullptr);
  platform::ShutdownBackend();
  return ok ? 0 : 1;
}
