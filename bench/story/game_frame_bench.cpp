// The whole frame of the game main task on one core: its update phase (the interpreter, waits, input) and
// its draw phase (the scene, the overlays, the message windows typing).
//
//   BM_StoryFrameTypical: a story page: a background and two characters, one window typing a long page;
//                         a click turns the page whenever it is complete, so typing never stops.
//   BM_StoryFrameHeavy:   six characters, three windows typing, snow, and a cross-fade running for most
//                         frames (each page starts one).
// The aims are a frame within 2 ms and 4 ms; the references (_Ref) spin for exactly those budgets, so each
// ratio is the share of its budget the frame takes (below 1 meets the aim).
//
//   BM_SkipThroughput: the sample story played headless in the skip mode's fastest form (no frame pacing,
//                      every wait cut short) through the whole application; the counter pages_per_second is
//                      the project's skip-throughput figure (pages_per_cpu_second: the same on processor time).

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <random>
#include <string>

#include "app/game_app.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/direct_draw_manager.h"
#include "graphics/draw.h"
#include "graphics/pixel_format.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "script/script_files.h"
#include "script/variables.h"
#include "story/command_codes.h"
#include "story/game_main.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

double Seconds(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Paint(CDirectDrawSurface* s, int width, int height, uint32_t seed, bool soft_edge) {
  std::mt19937 rng(seed);
  s->Create(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(s->PixelRow(y));
    uint8_t* alpha = s->AlphaRow(y);
    for (int x = 0; x < width; ++x) {
      row[x] = rng() & 0xFFFFFF;
      int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
      alpha[x] = soft_edge ? static_cast<uint8_t>(std::min(255, edge * 32)) : 255;
    }
  }
  if (soft_edge) s->SetHasAlpha(1);
}

// A game main task playing a page of `script` over a painted scene of a background and `sprites` soft-edged
// characters, with the sample game's pictures (window frame, snow flakes) when it has been built. The page is
// turned as soon as it is typed, so the windows never stop typing. Frames run through the task list as in
// the game: the game main task or a transition, then the message display, then the weather.
struct StoryPage {
  StoryPage(const std::string& script, int sprites) {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    platform::SetClock(&clock);
    CGameTask::Bind(&tasks, &receivers);
    display.Secondary().Create(kWidth, kHeight);
#ifdef FERRO_SAMPLE_GAME
    game_files.SetDataFolder(FERRO_SAMPLE_GAME "/");
    game_files.SetupPaths(CGameFiles::kFolderLayout);
    game_files.SetReadFromArchives(1);
    game_files.OpenArchives();
    DirectDrawManager().SetPictureArchive(&game_files.Archive(kSlotPictures));
    CGameFiles* pictures = &game_files;
#else
    CGameFiles* pictures = nullptr;
#endif
    files.Add(script::kScriptSlot, "main.txt", script);  // the literals are game text already
    game = std::make_unique<CGameMain>(
        CGameMain::Services{tasks, display, variables, files, screens, pictures, &error_log});
    game->PrepareAtStartup();
    game->StartGame("");
    presentation::CScene& scene = game->Scene();
    scene.Create(sprites + 1);
    Paint(&scene.MutableSlot(0)->surface->main, kWidth, kHeight, 1, false);
    scene.MutableSlot(0)->visible = 1;
    for (int i = 1; i <= sprites; ++i) {
      presentation::ImageSlot* s = scene.MutableSlot(i);
      Paint(&s->surface->main, 400, 600, static_cast<uint32_t>(i + 1), true);
      s->visible = 1;
      s->x = -60 + (i - 1) * (sprites > 2 ? 170 : 420);
      s->y = 168;
    }
    scene.BeginUpdate();
    scene.SetAnimating(false);
    for (int i = 0; i < 60; ++i) Frame();  // past the fade-in of the first frame
  }
  ~StoryPage() {
    game.reset();
    CGameTask::Bind(nullptr, nullptr);
    platform::SetClock(nullptr);
  }
  void Frame() {
    tasks.BeginFrame();
    tasks.RunAll(0);
    tasks.RunAll(1);
    tasks.EndFrame();
    clock.Advance(33);
    if (game->IsGameMainRunning() && game->Interpreter().KeyWaiting() && game->Messages().AllShown())
      game->PerformCommand(kCmdDecide);
  }

  platform::ManualClock clock{0, false};
  CTaskList tasks;
  CReceiverList receivers;
  CDraw display;
  CGameErrorLog error_log;
  CGameFiles game_files{&error_log};
  script::VariableTable variables;
  script::MemoryFiles files;
  CNoStoryScreens screens;
  std::unique_ptr<CGameMain> game;
};

const char* const kLongText =
    "坂の上から見える海は、冬の光をうけて静かに揺れていた。白い息が風にほどけていく。\r\n"
    "坂の上から見える海は、冬の光をうけて静かに揺れていた。白い息が風にほどけていく。\r\n";

void RunFrames(benchmark::State& state, StoryPage& page) {
  for (auto _ : state) {
    page.Frame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_StoryFrameTypical(benchmark::State& state) {
  StoryPage page(std::string("<WinPos 12,580><WinMsgHome 40,44><WinOn>\r\n[p]\r\n<WinClear>\r\n【あかね】\r\n") +
                     kLongText + "<KW>\r\n<Jump p>\r\n",
                 2);
  RunFrames(state, page);
}
BENCHMARK(BM_StoryFrameTypical)->Unit(benchmark::kMillisecond);

// Six characters, three windows typing, snow falling and a cross-fade running for most frames.
void BM_StoryFrameHeavy(benchmark::State& state) {
  std::string script = "<WinCurrent 1><WinImage window.bmp><WinPos 12,20><WinMsgHome 40,44><WinOn>\r\n";
  script += "<WinCurrent 2><WinImage window.bmp><WinPos 12,300><WinMsgHome 40,44><WinOn>\r\n";
  script += "<WinCurrent 0><WinPos 12,580><WinMsgHome 40,44><WinOn>\r\n<EasySnow ON,Now>\r\n";
  // A timed wait renders the page of the window it ends.
  script += "[p]\r\n<WinCurrent 1><WinClear>\r\n";
  script += kLongText;
  script += "<TW 1><WinCurrent 2><WinClear>\r\n";
  script += kLongText;
  script += "<TW 1>";
  script += "<WinCurrent 0><WinClear>\r\n【あかね】\r\n";
  script += kLongText;
  script += "<Update Cross,1000><KW>\r\n<Jump p>\r\n";
  StoryPage page(script, 6);
  RunFrames(state, page);
}
BENCHMARK(BM_StoryFrameHeavy)->Unit(benchmark::kMillisecond);

// The frame budgets themselves: a spin of `budget_us` microseconds.
void SpinBudget(benchmark::State& state, int budget_us) {
  for (auto _ : state) {
    double end = Seconds() + budget_us * 1e-6;
    while (Seconds() < end) {}
  }
}
void BM_StoryFrameTypical_Ref(benchmark::State& state) { SpinBudget(state, 2000); }
BENCHMARK(BM_StoryFrameTypical_Ref)->Unit(benchmark::kMillisecond);
void BM_StoryFrameHeavy_Ref(benchmark::State& state) { SpinBudget(state, 4000); }
BENCHMARK(BM_StoryFrameHeavy_Ref)->Unit(benchmark::kMillisecond);

// Saving and loading the heavy scene: the thumbnail, the whole state written field by field, the file
// written through a temporary file with fsync and rename; the load reads and checks the whole file, then
// rebuilds the windows (their pages laid out and rendered again), the scene and the channels. The aims are
// 20 ms and 30 ms; the references spin for those budgets.
std::string HeavyScript() {
  std::string script = "<WinCurrent 1><WinImage window.bmp><WinPos 12,20><WinMsgHome 40,44><WinOn>\r\n";
  script += "<WinCurrent 2><WinImage window.bmp><WinPos 12,300><WinMsgHome 40,44><WinOn>\r\n";
  script += "<WinCurrent 0><WinPos 12,580><WinMsgHome 40,44><WinOn>\r\n<EasySnow ON,Now>\r\n";
  script += "<WinCurrent 1>";
  script += kLongText;
  script += "<TW 1><WinCurrent 2>";
  script += kLongText;
  script += "<TW 1><WinCurrent 0>【あかね】\r\n";
  script += kLongText;
  script += "<KW>\r\n";
  return script;
}

struct SaveFolder {
  SaveFolder() {
    char name[] = "/tmp/ferro-save-bench-XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~SaveFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

void BM_SaveHeavy(benchmark::State& state) {
  StoryPage page(HeavyScript(), 6);
  SaveFolder folder;
  page.game->SetSaveFolder(folder.path);
  for (auto _ : state) {
    if (page.game->WriteSave("save3.sav") != 1) state.SkipWithError("the save was not written");
  }
}
BENCHMARK(BM_SaveHeavy)->Unit(benchmark::kMillisecond);
void BM_SaveHeavy_Ref(benchmark::State& state) { SpinBudget(state, 20000); }
BENCHMARK(BM_SaveHeavy_Ref)->Unit(benchmark::kMillisecond);

void BM_LoadHeavy(benchmark::State& state) {
  StoryPage page(HeavyScript(), 6);
  SaveFolder folder;
  page.game->SetSaveFolder(folder.path);
  if (page.game->WriteSave("save3.sav") != 1) state.SkipWithError("the save was not written");
  for (auto _ : state) {
    if (page.game->LoadSave("save3.sav") != 1) state.SkipWithError("the save was not loaded");
  }
}
BENCHMARK(BM_LoadHeavy)->Unit(benchmark::kMillisecond);
void BM_LoadHeavy_Ref(benchmark::State& state) { SpinBudget(state, 30000); }
BENCHMARK(BM_LoadHeavy_Ref)->Unit(benchmark::kMillisecond);

#ifdef FERRO_SAMPLE_GAME
void BM_SkipThroughput(benchmark::State& state) {
  platform::InitBackend(platform::Backend::Headless);
  platform::ManualClock clock(0, true);
  platform::SetClock(&clock);
  int64_t pages = 0, frames = 0;
  double seconds = 0, cpu_seconds = 0;
  for (auto _ : state) {
    CGameApp app;
    app.SetDataFolder(FERRO_SAMPLE_GAME "/");
    app.Files().SetupPaths(CGameFiles::kFolderLayout);
    SetStartupParameters("Ferrowind", "FERRO_BENCH_CLASS");
    // One pass of the sample story holds about a hundred pages; a new game starts skipping again.
    constexpr int64_t kPages = 200;
    int64_t run_pages = 0;
    uint32_t page_at = UINT32_MAX;
    double start = Seconds(), cpu_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    app.SetFrameHook([&](uint64_t frame) {
      CGameMain& game = app.GameMain();
      if (frame > 0 && game.IsGameMainRunning() && !game.Skipping()) {
        game.Settings().SetInt(CSettingsBlock::kSkipRequest, 1);
        game.Settings().SetInt(CSettingsBlock::kEffectSkip, 1);
      }
      // A page: a key wait at a new place in the script.
      if (game.Interpreter().KeyWaiting() && game.Interpreter().ReadPosition() != page_at) {
        page_at = game.Interpreter().ReadPosition();
        ++run_pages;
      }
      return run_pages < kPages && frame < 200000;
    });
    CZEKApp::RunOptions options;
    options.width = kWidth;
    options.height = kHeight;
    app.Run(options);
    seconds += Seconds() - start;
    cpu_seconds += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
    pages += run_pages;
    frames += static_cast<int64_t>(app.FrameCount());
  }
  state.counters["pages_per_second"] = seconds > 0 ? pages / seconds : 0;
  // The same on the processor time the run took (a busy machine lowers the first, not this one).
  state.counters["pages_per_cpu_second"] = cpu_seconds > 0 ? pages / cpu_seconds : 0;
  state.counters["frames_per_page"] = pages > 0 ? static_cast<double>(frames) / pages : 0;
  platform::SetClock(nullptr);
  platform::ShutdownBackend();
}
BENCHMARK(BM_SkipThroughput)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
