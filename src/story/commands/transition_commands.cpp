/*
 * Runs the "Update" command, which brings the newly built scene to the display, with a transition
 * effect if one is named. Update first tells the scene to begin, then StartEffect picks the effect
 * by its word, loads its mask or pattern and starts the matching task, which is handed to the wait
 * hook. When no effect starts, the command still ends with the same step code, so a bad name or
 * picture costs just the effect. Mask and pattern are members and thus outlast the call.
 */
#include "story/commands/transition_commands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "graphics/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/transitions.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/text_util.h"

namespace story {

namespace {

using presentation::CTransition;
using presentation::TransitionPictures;
using script::TagArguments;

bool IsWord(std::string_view arg, std::string_view word) { return script::NamesEqual(arg, word, arg.size() + 1); }

// The direction of a directional image cross, or -1 for any other word.
int DirectionOf(std::string_view word) {
  // The position in this list is the direction number handed to image_cross_direction, so the
  // order must not change.
  static constexpr std::string_view kWords[] = {"left", "top", "right", "bottom"};
  for (int i = 0; i < 4; ++i) {
    if (IsWord(word, kWords[i])) return i;
  }
  return -1;
}

class TransitionCommands {
 public:
  TransitionCommands(script::CInterpreter& interpreter, TransitionTargets targets)
      : interpreter_(interpreter), t_(std::move(targets)) {}

  int Update(const TagArguments& a);

 private:
  int32_t Number(std::string_view arg) const { return script::ArgValue(arg, interpreter_.Variables()); }
  // Starts the effect of `type`; the started task, or null (logged).
  CTransition* StartEffect(const TagArguments& a, std::string_view type, uint32_t duration);
  // Loads the mask picture into the plane of the scene's size; false after logging.
  bool LoadMask(std::string_view type, std::string_view file);
  // Built from mask_ and its size, so LoadMask must have succeeded first.
  graphics::effects::ByteImage Mask() const {
    return graphics::effects::MakeByteImage(mask_.data(), mask_width_, mask_height_);
  }
  void Log(std::string_view type, const char* what, std::string_view detail) const {
    // Copied because a string_view need not end in a zero byte, which %s relies on.
    const std::string t(type), d(detail);
    EngineLog().Printf("CGameMain::Update : %s %s %s。切り替え効果なしで表示します", t.c_str(), what, d.c_str());
  }

  script::CInterpreter& interpreter_;
  TransitionTargets t_;
  // The mask image and the pattern picture of the transitions.
  CGreyImage grey_;
  // The mask already fitted to the scene's size; LoadMask overwrites it for the next masked
  // effect.
  std::vector<uint8_t> mask_;
  int mask_width_ = 0;
  int mask_height_ = 0;
  CDirectDrawSurface pattern_;
};

int TransitionCommands::Update(const TagArguments& a) {
  // Comes before the early return, so the scene update begins even when no effect is named or
  // effects are finished at once.
  t_.scene.BeginUpdate();
  const std::string_view type = a[0];
  if (type.empty() || (t_.instant && t_.instant())) return script::kStepStop;
  // Negative numbers are raised to 0 before the cast; -1 would otherwise become 4294967295.
  const uint32_t duration = static_cast<uint32_t>(std::max<int32_t>(Number(a[1]), 0));
  CTransition* started = StartEffect(a, type, duration);
  if (started && t_.wait) t_.wait(*started);
  return script::kStepStop;
}

bool TransitionCommands::LoadMask(std::string_view type, std::string_view file) {
  const CDirectDrawSurface& scene = t_.scene.SceneCache();
  if (!t_.pictures || file.empty() || t_.pictures->LoadGreyImage(file, &grey_) != 1) {
    Log(type, "のマスク画像が読めません:", file);
    return false;
  }
  mask_width_ = scene.Width();
  mask_height_ = scene.Height();
  // The picture may have any size; it is fitted to the scene's width and height here, after which
  // the grey original is no longer needed and is released.
  presentation::FitMask(grey_, mask_width_, mask_height_, &mask_);
  grey_.Release();
  return true;
}

CTransition* TransitionCommands::StartEffect(const TagArguments& a, std::string_view type, uint32_t duration) {
  presentation::CTransitions& all = t_.transitions;
  CDirectDrawSurface* display = t_.display ? t_.display() : nullptr;
  // The effect leads from the previous scene to the scene cache on the display surface, which is
  // null without a display hook.
  const TransitionPictures pictures{display, &t_.scene.PreviousScene(), &t_.scene.SceneCache()};
  const std::string_view file = a[2];
  // Turns the result of a Start call into the task's address, or null when it is 0, so the
  // branches below can share one check at the end.
  auto started = [](CTransition& task, int result) { return result ? &task : nullptr; };
  CTransition* task = nullptr;
  if (IsWord(type, "Cross")) {
    task = started(all.cross, all.cross.Start(pictures, duration));
  } else if (IsWord(type, "MaskCross") || IsWord(type, "MaskCrossR")) {
    if (!LoadMask(type, file)) return nullptr;
    // Both words use the same task; the last argument is true for "MaskCrossR" alone.
    task = started(all.mask_cross, all.mask_cross.Start(pictures, duration, Mask(), IsWord(type, "MaskCrossR")));
  } else if (IsWord(type, "Waip") || IsWord(type, "Circle")) {
    const int mode = IsWord(type, "Circle") ? presentation::CUpdateCircle::kCircle : presentation::CUpdateCircle::kWipe;
    task = started(all.circle, all.circle.Start(pictures, duration, mode));
  } else if (IsWord(type, "Blind")) {
    task = started(all.blind, all.blind.Start(pictures, duration));
  } else if (IsWord(type, "Water")) {
    // The one effect here that is started without the duration.
    task = started(all.water, all.water.Start(pictures));
  } else if (IsWord(type, "NoiseC")) {
    task = started(all.noise, all.noise.Start(pictures, duration));
  } else if (IsWord(type, "ImageCross")) {
    if (!LoadMask(type, file)) return nullptr;
    // One of the four direction words selects the directional task; any other word, or none, gives
    // the plain image cross.
    const int direction = DirectionOf(a[3]);
    if (direction >= 0) {
      task = started(all.image_cross_direction, all.image_cross_direction.Start(pictures, duration, Mask(), direction));
    } else {
      task = started(all.image_cross, all.image_cross.Start(pictures, duration, Mask()));
    }
  } else if (IsWord(type, "ImageBlind")) {
    if (!LoadMask(type, file)) return nullptr;
    task = started(all.image_blind, all.image_blind.Start(pictures, duration, Mask()));
  } else if (IsWord(type, "Pattern")) {
    const int32_t last = Number(a[3]), cell_width = Number(a[4]), cell_height = Number(a[5]);
    // `last` may be 0, but a cell needs at least one pixel each way. This is checked before the
    // picture is loaded, so bad numbers cost no file access.
    if (last < 0 || cell_width < 1 || cell_height < 1) {
      Log(type, "のコマ数か大きさが範囲外です:", std::string(a[3]) + "," + std::string(a[4]) + "," + std::string(a[5]));
      return nullptr;
    }
    if (!t_.pictures || file.empty() || t_.pictures->LoadSurface(file, &pattern_) != 1) {
      Log(type, "のパターン画像が読めません:", file);
      return nullptr;
    }
    task = started(all.pattern, all.pattern.Start(pictures, duration, &pattern_, last, cell_width, cell_height));
  } else {
    Log(type, "は切り替え効果の名前ではありません", "");
    return nullptr;
  }
  // Reached with null only when Start itself failed; the earlier failures have logged their own
  // message and returned.
  if (!task) Log(type, "を始められません", "");
  return task;
}

}  // namespace

void RegisterTransitionCommands(script::CommandTable& table, script::CInterpreter& interpreter,
                                TransitionTargets targets) {
  // The handler shares ownership, so the object with its mask and pattern lives as long as the
  // command is registered.
  auto commands = std::make_shared<TransitionCommands>(interpreter, std::move(targets));
  table.Register("Update", [commands](const TagArguments& a) { return commands->Update(a); });
}

}  // namespace story
