/*
 * Binds the script's picture and zoom commands to one scene. Each handler checks the slot or view
 * number, turns the arguments into values through the interpreter's variables and calls the scene.
 * Timed commands either jump to their end state when the instant callback says so, or start a
 * change and, if the script asks, make it wait that many frames. The handlers share one bindings
 * object and keep it alive, but the scene and the interpreter are held by reference and must
 * outlive the command table's handlers.
 */
#include "story/commands/image_commands.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "presentation/movement.h"
#include "presentation/scene.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/text_util.h"

namespace story {

namespace {

using presentation::CScene;
using script::TagArguments;

bool IsWord(std::string_view arg, std::string_view word) { return script::NamesEqual(arg, word, arg.size() + 1); }
// A word that does not match counts as off without any message, so a misspelt ON switches the
// feature off.
bool IsOn(std::string_view arg) { return IsWord(arg, "ON"); }

// The bindings of one scene to one interpreter.
class ImageCommands {
 public:
  ImageCommands(CScene& scene, script::CInterpreter& interpreter, std::function<bool()> instant)
      : scene_(scene), interpreter_(interpreter), instant_(std::move(instant)) {}

  // `self` keeps the bindings alive as long as the table's handlers are.
  void Register(script::CommandTable& table, const std::shared_ptr<ImageCommands>& self);

 private:
  // Runs when the command is performed, not when it is registered, so an argument naming a
  // variable gives its value at that moment.
  int32_t Number(std::string_view arg) const { return script::ArgValue(arg, interpreter_.Variables()); }
  // An empty callback means never instant. It is asked anew for each command, so a change of mode
  // takes effect at the next one.
  bool Instant() const { return instant_ && instant_(); }
  // The length goes along because an argument is a view into the tag and need not end in a NUL.
  int Easing(std::string_view arg) const { return presentation::EasingOf(arg.data(), arg.size()); }

  // The slot of argument 0, or -1 after logging when it lies outside the table.
  int Slot(const TagArguments& a) const {
    const int32_t slot = Number(a[0]);
    if (scene_.Valid(slot)) return slot;
    // Copied into strings because the %s of the log needs a terminating NUL, which a view does not
    // promise.
    std::string name(a.Name()), arg(a[0]);
    EngineLog().Printf("CGameMain::%s : オブジェクト番号 %s は 0..%d の外なので何もしません", name.c_str(), arg.c_str(),
                       scene_.Count() - 1);
    return -1;
  }
  // The counterpart of Slot for zoom views: a valid number, or -1 once the bad one has been
  // logged. Callers must test for it before touching the view.
  int View(const TagArguments& a) const {
    const int32_t view = Number(a[0]);
    if (scene_.Zoom().Valid(view)) return view;
    std::string name(a.Name()), arg(a[0]);
    EngineLog().Printf("CGameMain::%s : ズーム番号 %s は 0..%d の外なので何もしません", name.c_str(), arg.c_str(),
                       scene_.Zoom().Count() - 1);
    return -1;
  }
  // A wait argument: waits the duration when "ON" (never in skip), else goes on.
  int Wait(std::string_view arg, int32_t frames) const {
    if (!IsOn(arg) || Instant()) return script::kStepContinue;
    return interpreter_.WaitFrames(frames);
  }
  // Placement from argument `first` on: a keyword and a priority, or x, y ("-" keeps) and a priority.
  void Place(int slot, const TagArguments& a, int first) {
    // The priority's place depends on the form: second after a keyword, third after x and y. So
    // "100,-,5" moves to x 100, keeps y and sets priority 5. An empty first argument leaves
    // everything alone, the priority included.
    const std::string_view p1 = a[first], p2 = a[first + 1], p3 = a[first + 2];
    if (p1.empty()) return;
    const presentation::PlaceKeyword keyword = presentation::PlaceKeywordOf(p1);
    if (keyword != presentation::kPlaceNone) {
      scene_.PositionByKeyword(slot, keyword);
      if (!p2.empty()) scene_.SetPriority(slot, Number(p2));
      return;
    }
    // The slot is read only now, after the caller's load, so "-" keeps the position the slot has
    // at this point.
    const presentation::ImageSlot* s = scene_.Slot(slot);
    scene_.SetPosition(slot, p1 == "-" ? s->x : Number(p1), p2 == "-" ? s->y : Number(p2));
    if (!p3.empty()) scene_.SetPriority(slot, Number(p3));
  }
  // A byte argument of ImageRGBA: -1 for "-", else the number modulo 256.
  int Byte(std::string_view arg) const { return arg == "-" ? -1 : static_cast<int>(Number(arg) & 0xFF); }

  // Both references are used each time a command runs, long after registration has returned.
  CScene& scene_;
  script::CInterpreter& interpreter_;
  std::function<bool()> instant_;
};

// Handlers capture a plain this pointer; what keeps it valid is the shared pointer that add stores
// next to each of them. A handler put into the table without going through add would lack that
// protection.
void ImageCommands::Register(script::CommandTable& table, const std::shared_ptr<ImageCommands>& self) {
  auto add = [&](std::string_view name, script::CommandHandler handler) {
    table.Register(name, [self, handler = std::move(handler)](const TagArguments& a) { return handler(a); });
  };
  // Commands of step code 0 that act on the slot of argument 0.
  auto on_slot = [&](std::string_view name, std::function<void(int, const TagArguments&)> run) {
    // A bad slot number is logged by Slot, the command is skipped and the script goes on.
    add(name, [this, run = std::move(run)](const TagArguments& a) {
      const int slot = Slot(a);
      if (slot >= 0) run(slot, a);
      return script::kStepContinue;
    });
  };
  // Unlike on_slot, the function returns the step code itself, because ZoomMove and ZoomFade may
  // have to make the script wait.
  auto on_view = [&](std::string_view name, std::function<int(int, const TagArguments&)> run) {
    add(name, [this, run = std::move(run)](const TagArguments& a) {
      const int view = View(a);
      return view >= 0 ? run(view, a) : script::kStepContinue;
    });
  };

  add("ImageCreate", [this](const TagArguments& a) {
    scene_.Create(Number(a[0]));
    return script::kStepContinue;
  });

  add("ImageInit", [this](const TagArguments& a) {
    // ALL is tested before Slot, which would take the word for a number.
    if (IsWord(a[0], "ALL")) {
      scene_.ResetAll();
    } else if (const int slot = Slot(a); slot >= 0) {
      scene_.ResetSlot(slot);
    }
    return script::kStepContinue;
  });
  add("BgInit", [this](const TagArguments&) {
    scene_.ResetBackground();
    return script::kStepContinue;
  });
  add("ChrInit", [this](const TagArguments&) {
    scene_.ResetCharacters();
    return script::kStepContinue;
  });
  on_slot("Image", [this](int slot, const TagArguments& a) {
    // Placement follows only a successful load; after a failure the slot keeps its position and
    // priority.
    if (scene_.LoadAlias(slot, a[1])) Place(slot, a, 2);
  });
  // Unlike Image, the result of the load is not consulted, and the placement is applied in any
  // case.
  auto load = [this](int slot, const TagArguments& a) {
    scene_.Load(slot, a[1]);
    Place(slot, a, 2);
  };
  on_slot("ImageLoad", load);
  // Shares its handler with ImageLoad, so a change to one changes both.
  on_slot("ImageLoadInit", load);
  on_slot("ImageLoadEye", [this](int slot, const TagArguments& a) {
    if (IsWord(a[1], "OFF")) {
      scene_.RemoveEye(slot);
      return;
    }
    const presentation::ImageSlot* s = scene_.Slot(slot);
    // A "-" takes the slot's own x or y as the eye's coordinate.
    scene_.LoadEye(slot, a[1], a[2] == "-" ? s->x : Number(a[2]), a[3] == "-" ? s->y : Number(a[3]));
  });
  on_slot("ImagePos", [this](int slot, const TagArguments& a) { Place(slot, a, 1); });
  on_slot("ImageVisible", [this](int slot, const TagArguments& a) { scene_.SetVisible(slot, IsOn(a[1])); });
  on_slot("ImageRGBA", [this](int slot, const TagArguments& a) {
    if (IsWord(a[1], "OFF")) {
      scene_.ClearTint(slot);
    } else {
      // Only "-" yields -1. Numbers wrap into 0..255: 300 becomes 44, and a value of -1 becomes
      // 255.
      scene_.SetTint(slot, Byte(a[1]), Byte(a[2]), Byte(a[3]), Byte(a[4]));
    }
  });
  on_slot("ImageReverse", [this](int slot, const TagArguments& a) { scene_.SetReverse(slot, IsOn(a[1])); });
  on_slot("ImageNegaposi", [this](int slot, const TagArguments& a) { scene_.SetNegative(slot, IsOn(a[1])); });
  on_slot("ImageMono", [this](int slot, const TagArguments& a) { scene_.SetMono(slot, IsOn(a[1])); });
  on_slot("ImageRate", [this](int slot, const TagArguments& a) { scene_.SetRate(slot, Number(a[1])); });
  on_slot("ImagePry", [this](int slot, const TagArguments& a) {
    // Both an empty argument and "-" leave the priority as it is.
    if (!a[1].empty() && a[1] != "-") scene_.SetPriority(slot, Number(a[1]));
  });
  on_slot("ImageParts",
          [this](int slot, const TagArguments& a) { scene_.SetParts(slot, a[1], Number(a[2]), Number(a[3])); });
  on_slot("ImagePartsDel", [this](int slot, const TagArguments&) { scene_.ClearParts(slot); });

  // ---- Timed changes ----
  add("ImageMove", [this](const TagArguments& a) {
    const int slot = Slot(a);
    // A bad slot gives a step code of its own here, where the other timed commands just continue.
    // The casts give the lambda a single return type, the int that Wait returns.
    if (slot < 0) return static_cast<int>(script::kStepNoSlot);
    const int32_t frames = Number(a[1]), x = Number(a[2]), y = Number(a[3]);
    // In instant mode the picture goes straight to its target and the script never waits, whatever
    // argument 4 says.
    if (Instant()) {
      scene_.MoveNow(slot, x, y);
      return static_cast<int>(script::kStepContinue);
    }
    scene_.StartMove(slot, frames, x, y, Easing(a[5]), Easing(a[6]));
    return Wait(a[4], frames);
  });
  add("ImageFade", [this](const TagArguments& a) {
    const int slot = Slot(a);
    if (slot < 0) return static_cast<int>(script::kStepContinue);
    // The frame count is read once and serves both the change and the wait, so the script resumes
    // after the length it gave the fade.
    const int32_t frames = Number(a[1]);
    if (Instant()) {
      scene_.FadeNow(slot, IsOn(a[2]));
      return static_cast<int>(script::kStepContinue);
    }
    scene_.StartFade(slot, frames, IsOn(a[2]));
    return Wait(a[3], frames);
  });
  add("ImageShake", [this](const TagArguments& a) {
    const int slot = Slot(a);
    // A shake has no instant form as moves and fades do, so instant mode skips it altogether.
    if (slot < 0 || Instant()) return static_cast<int>(script::kStepContinue);
    const int32_t frames = Number(a[1]);
    scene_.StartShake(slot, frames, Number(a[2]), Number(a[3]));
    return Wait(a[4], frames);
  });
  add("ImageShake2", [this](const TagArguments& a) {
    const int slot = Slot(a);
    if (slot < 0 || Instant()) return static_cast<int>(script::kStepContinue);
    const int32_t frames = Number(a[1]);
    // The last two values are written in tenths, as script numbers are integers: 25 means 2.5.
    scene_.StartSineShake(slot, frames, Number(a[2]), Number(a[3]), Number(a[4]) * 0.1, Number(a[5]) * 0.1);
    return Wait(a[6], frames);
  });
  add("ImageMoveRate", [this](const TagArguments& a) {
    const int slot = Slot(a);
    if (slot < 0) return static_cast<int>(script::kStepContinue);
    const int32_t frames = Number(a[1]), rate = Number(a[2]);
    if (Instant()) {
      scene_.RateNow(slot, rate);
      return static_cast<int>(script::kStepContinue);
    }
    // The wait argument stands before the easing here, while in ImageMove it also precedes them
    // but at index 4.
    scene_.StartRate(slot, frames, rate, Easing(a[4]));
    return Wait(a[3], frames);
  });
  on_slot("ImageMoveRotate", [this](int slot, const TagArguments& a) {
    // Any word other than the three below leaves the mode off, so this command also stops a
    // rotation.
    int mode = presentation::kRotateOff;
    if (a[1] == "左") mode = presentation::kRotateLeft;
    if (a[1] == "右") mode = presentation::kRotateRight;
    if (a[1] == "振り子") mode = presentation::kRotatePendulum;
    // Starts from fresh settings, so nothing carries over from the slot's previous rotation.
    presentation::RotationSettings rotation;
    rotation.mode = mode;
    // Speed is given in hundredths: 150 means 1.5. The amplitude and the centre are taken as whole
    // numbers.
    rotation.speed = Number(a[2]) * 0.01;
    rotation.amplitude = Number(a[3]);
    rotation.centre_x = Number(a[4]);
    rotation.centre_y = Number(a[5]);
    rotation.keep_angle = a[6] == "角度維持";
    scene_.SetRotation(slot, rotation);
  });

  // ---- Zoom views ----
  add("ZoomCreate", [this](const TagArguments& a) {
    const int32_t count = Number(a[0]);
    // A negative count is treated as zero views.
    scene_.Zoom().Create(count < 0 ? 0 : count);
    return script::kStepContinue;
  });
  add("ZoomInit", [this](const TagArguments& a) {
    presentation::CZoomViews& zoom = scene_.Zoom();
    if (IsWord(a[0], "ALL")) {
      // Covers the views that exist now; with none created the loop does nothing.
      for (int i = 0; i < zoom.Count(); ++i) zoom.Init(i);
    } else if (const int view = View(a); view >= 0) {
      zoom.Init(view);
    }
    return script::kStepContinue;
  });
  on_view("ZoomVisible", [this](int view, const TagArguments& a) {
    scene_.Zoom().SetVisible(view, IsOn(a[1]));
    return script::kStepContinue;
  });
  on_view("ZoomDst", [this](int view, const TagArguments& a) {
    scene_.Zoom().SetDestination(view, Number(a[1]), Number(a[2]), Number(a[3]), Number(a[4]));
    return script::kStepContinue;
  });
  on_view("ZoomSrc", [this](int view, const TagArguments& a) {
    scene_.Zoom().SetSource(view, Number(a[1]), Number(a[2]), Number(a[3]), Number(a[4]));
    return script::kStepContinue;
  });
  on_view("ZoomMove", [this](int view, const TagArguments& a) {
    // The index in this array is the property number handed to the zoom views, so the order must
    // match what they expect.
    static constexpr std::string_view kProperties[] = {"SrcPos", "DstPos", "SrcSize", "DstSize"};
    int property = -1;
    for (int i = 0; i < 4; ++i)
      if (IsWord(a[2], kProperties[i])) property = i;
    // An unknown property is logged and the command dropped before anything starts, so the script
    // does not wait for a move that never began.
    if (property < 0) {
      std::string word(a[2]);
      EngineLog().Printf("CGameMain::ZoomMove : 変える値 %s は SrcPos, DstPos, SrcSize, DstSize のどれでもありません",
                         word.c_str());
      return static_cast<int>(script::kStepContinue);
    }
    const int32_t frames = Number(a[1]), va = Number(a[3]), vb = Number(a[4]);
    if (Instant()) {
      scene_.Zoom().MoveNow(view, property, va, vb);
      return static_cast<int>(script::kStepContinue);
    }
    scene_.Zoom().StartMove(view, frames, property, va, vb, Easing(a[6]), Easing(a[7]));
    // The change starts in the zoom views rather than through a scene method, so the scene is told
    // separately that something is moving. The slot commands above make no such call.
    scene_.SetAnimating(true);
    return Wait(a[5], frames);
  });
  on_view("ZoomFade", [this](int view, const TagArguments& a) {
    const int32_t frames = Number(a[1]);
    if (Instant()) {
      // Jumps to the end of the fade without marking the scene as animating, since nothing is left
      // to run.
      scene_.Zoom().FadeNow(view, IsOn(a[2]));
      return static_cast<int>(script::kStepContinue);
    }
    scene_.Zoom().StartFade(view, frames, IsOn(a[2]));
    scene_.SetAnimating(true);
    return Wait(a[3], frames);
  });
}

}  // namespace

// Call it while the table is being set up. The local pointer goes away on return, and the
// handlers' copies then own the bindings, which are freed with the last handler.
void RegisterImageCommands(script::CommandTable& table, presentation::CScene& scene, script::CInterpreter& interpreter,
                           std::function<bool()> instant) {
  // The bindings live as long as the table's handlers do.
  auto commands = std::make_shared<ImageCommands>(scene, interpreter, std::move(instant));
  commands->Register(table, commands);
}

}  // namespace story
