// The game started from the command line:
//   ferrowind [GAME_DIR]                                  the game in a window
//   ferrowind --headless [--frames N] [--input FILE] [--capture DIR] [GAME_DIR]

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "app/headless_runner.h"
#include "app/picture_preview.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/window.h"

namespace {

constexpr const char* kTitle = "Ferrowind体験版";
constexpr const char* kClassName = "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS";

const char* const kUsage =
    u8R"(usage: ferrowind [--show PICTURE] [--stats] [GAME_DIR]
       ferrowind --headless [--frames N] [--input FILE] [--capture DIR] [--show PICTURE] [--stats] [GAME_DIR]

GAME_DIR is the data folder (the current folder when left out).

--show PICTURE  for authors: show one picture of gra.arc as the game presents it (centred over black)
--stats         at the end, print the frame times of the last 32 frames

--headless      run without a window, sound device or real time: the frame clock moves by exactly one
                frame period per frame, so every run of the same input is the same
--frames N      stop after N frames (default: when the input script has run out)
--input FILE    input script, one step a line:
                  wait N                          let N frames pass
                  move X Y                        move the pointer (client pixels)
                  click X Y [left|right|middle]   move there, press and release
                  down X Y [button], up X Y [button]
                  key NAME [down|up]              SDL key names: Return, space, Escape, F1, S ...
                  wheel +1|-1                     one notch away from / toward the player
                  shot FILE.png                   write the picture the player would see
                  answer yes|no|ok|cancel         the answer of the next message box
                  quit                            the close box
                Lines starting with # are comments. An unknown line is an error with its number.
--capture DIR   folder for the pictures of "shot" (default: the current folder)

Every message box is also printed to standard error as "[messagebox] CAPTION: TEXT"; in headless mode
it takes the answer given by "answer", else its default button.
)";

struct Arguments {
  bool headless = false;
  int64_t frames = -1;
  std::string input;
  std::string capture;
  std::string game_dir;
  std::string show;
  bool stats = false;
};

bool ParseArguments(int argc, char** argv, Arguments* args, int* exit_code) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ferrowind: %s needs %s\n", a.c_str(), what);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      *exit_code = 0;
      return false;
    } else if (a == "--headless") {
      args->headless = true;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      char* end = nullptr;
      if (!v || (args->frames = std::strtoll(v, &end, 10), *end != '\0') || args->frames < 0) {
        std::fprintf(stderr, "ferrowind: --frames needs a number of frames\n");
        *exit_code = 2;
        return false;
      }
    } else if (a == "--stats") {
      args->stats = true;
    } else if (a == "--show") {
      const char* v = value("a picture name");
      if (!v) {
        *exit_code = 2;
        return false;
      }
      args->show = v;
    } else if (a == "--input" || a == "--capture") {
      const char* v = value(a == "--input" ? "a file" : "a folder");
      if (!v) {
        *exit_code = 2;
        return false;
      }
      (a == "--input" ? args->input : args->capture) = v;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "ferrowind: unknown option %s (see --help)\n", a.c_str());
      *exit_code = 2;
      return false;
    } else if (args->game_dir.empty()) {
      args->game_dir = a;
    } else {
      std::fprintf(stderr, "ferrowind: only one GAME_DIR may be given\n");
      *exit_code = 2;
      return false;
    }
  }
  if (!args->headless && (args->frames >= 0 || !args->input.empty() || !args->capture.empty())) {
    std::fprintf(stderr, "ferrowind: --frames, --input and --capture need --headless\n");
    *exit_code = 2;
    return false;
  }
  return true;
}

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

}  // namespace

int FerroMain(int argc, char** argv) {
  Arguments args;
  int exit_code = 0;
  if (!ParseArguments(argc, argv, &args, &exit_code)) return exit_code;

  HeadlessOptions headless;
  if (args.headless) {
    headless.frames = args.frames;
    if (!args.input.empty()) {
      std::ifstream in(args.input, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "ferrowind: cannot read %s\n", args.input.c_str());
        return 1;
      }
      std::ostringstream text;
      text << in.rdbuf();
      std::string error;
      if (!ParseInputScript(text.str(), &headless.steps, &error)) {
        std::fprintf(stderr, "ferrowind: %s: %s\n", args.input.c_str(), error.c_str());
        return 2;
      }
    }
    std::error_code ec;
    std::string capture = args.capture.empty() ? "." : args.capture;
    std::filesystem::create_directories(capture, ec);
    headless.capture_dir = std::filesystem::absolute(capture, ec).string();
  }

  // The data folder is the folder the game runs in.
  if (!args.game_dir.empty() && chdir(args.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "ferrowind: cannot enter the game folder %s: %s\n", args.game_dir.c_str(),
                 std::strerror(errno));
    return 1;
  }

  if (!platform::InitBackend(args.headless ? platform::Backend::Headless : platform::Backend::Sdl)) {
    std::fprintf(stderr, "ferrowind: cannot start the display: %s\n", platform::LastError().c_str());
    return 1;
  }
  // Headless time moves only as the frame pacing sleeps, one frame period per frame.
  platform::ManualClock manual_clock(0, true);
  if (args.headless) platform::SetClock(&manual_clock);

  bool ok = true;
  {
    CGameApp app;
    std::unique_ptr<HeadlessRunner> runner;
    if (args.headless) {
      runner = std::make_unique<HeadlessRunner>(&app, std::move(headless));
      app.SetFrameHook([&runner](uint64_t frame) { return runner->OnFrame(frame); });
    }
    std::unique_ptr<CPicturePreview> preview;
    if (!args.show.empty()) {
      preview = std::make_unique<CPicturePreview>(&app, platform::Utf8ToSjis(args.show));
      app.SetStartHook([&] {
        if (preview->Load())
          app.Tasks().Insert(preview.get(), CPicturePreview::kPriority);
        else
          std::fprintf(stderr, "ferrowind: cannot show %s\n", args.show.c_str());
      });
    }
    if (app.CheckSingleInstance()) {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd)) app.SetDataFolder(platform::Utf8ToSjis(cwd));
      if (app.Files().SetupPaths(CGameFiles::kFolderLayout)) {
        SetStartupParameters(kTitle, kClassName);
        app.Run(1024, 768, CZEKApp::DDSCAPS_SYSTEMMEMORY, 0, 1, 1280, 768);
      }
    }
    if (runner && !runner->ok()) ok = false;
    if (args.stats) PrintFrameStatistics(app.Display().Timer());
    if (preview && app.Tasks().Contains(preview.get())) app.Tasks().Unlink(preview.get());
  }
  platform::SetClock(nullptr);
  platform::ShutdownBackend();
  return ok ? 0 : 1;
}
