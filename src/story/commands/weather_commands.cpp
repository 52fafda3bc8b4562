/*
 * Connects the weather script commands to the rain, snow and leaf tasks. Each handler writes the
 * stored settings first and then acts on the running task, so the settings hold what a later start
 * needs. RestartWeather uses those settings to bring back the effects that were on, through the
 * same SwitchOn that the ON command uses. The command object is shared by its handlers in the
 * table, and it works on the weather and the settings through references, so both must outlive the
 * table's handlers.
 */
#include "story/commands/weather_commands.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "presentation/weather.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/text_util.h"

namespace story {

namespace {

using presentation::CEasyWeather;
using presentation::WeatherSetting;
using script::TagArguments;

bool IsWord(std::string_view arg, std::string_view word) { return script::NamesEqual(arg, word, arg.size() + 1); }

enum Effect { kRain, kSnow, kLeaves };

// One command family: its name without suffix and the effect it drives. Register and
// RestartWeather both walk the table, so a new row gets its commands and its restart together.
struct Family {
  const char* on;  // "EasyRain"
  Effect effect;
};
constexpr Family kFamilies[] = {{"EasyRain", kRain}, {"EasySnow", kSnow}, {"EasyLeaf", kLeaves}};

CEasyWeather& TaskOf(presentation::CWeather& weather, Effect effect) {
  switch (effect) {
    case kRain: return weather.rain;
    case kSnow: return weather.snow;
    default: return weather.leaves;
  }
}

// The counterpart of TaskOf for the stored side. Both send an effect without a case of its own to
// the leaves, so a new effect needs a case in each.
WeatherSetting& SettingOf(presentation::WeatherSettings& settings, Effect effect) {
  switch (effect) {
    case kRain: return settings.rain;
    case kSnow: return settings.snow;
    default: return settings.leaves;
  }
}

// Switches one effect on from its stored settings (the pictures loaded first).
void SwitchOn(const WeatherTargets& t, Effect effect, bool now) {
  // The flag is set before Start, because Start receives these same settings.
  SettingOf(t.settings, effect).on = 1;
  if (effect == kSnow) t.weather.snow.LoadSprites(t.pictures);
  if (effect == kLeaves) t.weather.leaves.LoadSprites(t.pictures);
  // Without a display callback Start gets a null surface.
  CDirectDrawSurface* display = t.display ? t.display() : nullptr;
  TaskOf(t.weather, effect).Start(SettingOf(t.settings, effect), now, display);
}

class WeatherCommands {
 public:
  WeatherCommands(script::CInterpreter& interpreter, WeatherTargets targets)
      : interpreter_(interpreter), t_(std::move(targets)) {}

  void Register(script::CommandTable& table, const std::shared_ptr<WeatherCommands>& self) {
    for (const Family& f : kFamilies) {
      const std::string base = f.on;
      const Effect e = f.effect;
      // Each handler holds its own copy of the shared pointer, which keeps the command object
      // alive as long as the table keeps the handler.
      table.Register(base, [self, e](const TagArguments& a) { return self->OnOff(e, a); });
      // The suffix is joined to the family name: "EasyRain" and "Pow" give "EasyRainPow".
      table.Register(base + "Pow", [self, e](const TagArguments& a) { return self->Power(e, a); });
      table.Register(base + "Speed", [self, e](const TagArguments& a) { return self->Speed(e, a); });
      table.Register(base + "Angle", [self, e](const TagArguments& a) { return self->Angle(e, a); });
      table.Register(base + "Rand", [self, e](const TagArguments& a) { return self->Spread(e, a); });
    }
  }

 private:
  int32_t Number(std::string_view arg) const { return script::ArgValue(arg, interpreter_.Variables()); }
  CEasyWeather& Task(Effect e) { return TaskOf(t_.weather, e); }
  WeatherSetting& Setting(Effect e) { return SettingOf(t_.settings, e); }
  // Only writes the log line; the caller's number goes on unchanged to the settings and the task.
  void Clamped(const TagArguments& a, int32_t value, int low, int high) const {
    if (value >= low && value <= high) return;
    const std::string name(a.Name());
    EngineLog().Printf("CGameMain::%s : %d は %d..%d の外なので端の値にします", name.c_str(), value, low, high);
  }

  int OnOff(Effect e, const TagArguments& a) {
    if (IsWord(a[0], "ON")) {
      SwitchOn(t_, e, IsWord(a[1], "Now"));
    } else {
      Setting(e).on = 0;
      Task(e).Stop();
    }
    return script::kStepContinue;
  }
  int Power(Effect e, const TagArguments& a) {
    const int32_t n = Number(a[0]);
    Clamped(a, n, 0, CEasyWeather::kMaxParticles);
    Setting(e).power = n;
    // The stored power is the number as written in the script, even outside the range; SetCount
    // receives the same number.
    Task(e).SetCount(n);
    return script::kStepContinue;
  }
  int Speed(Effect e, const TagArguments& a) {
    const int32_t n = Number(a[0]);
    Setting(e).speed = n;
    Task(e).SetSpeed(n);
    return script::kStepContinue;
  }
  int Angle(Effect e, const TagArguments& a) {
    const int32_t n = Number(a[0]);
    Setting(e).angle = n;
    // A stopped effect is left alone here. It gets the stored angle from the settings that
    // SwitchOn passes to Start.
    if (Task(e).IsActive()) Task(e).SetAngle(n);
    return script::kStepContinue;
  }
  int Spread(Effect e, const TagArguments& a) {
    const int32_t n = Number(a[0]);
    Clamped(a, n, 1, CEasyWeather::kMaxSpread);
    Setting(e).random = n;
    Task(e).SetSpread(n);
    return script::kStepContinue;
  }

  script::CInterpreter& interpreter_;
  WeatherTargets t_;
};

}  // namespace

void RegisterWeatherCommands(script::CommandTable& table, script::CInterpreter& interpreter, WeatherTargets targets) {
  auto commands = std::make_shared<WeatherCommands>(interpreter, std::move(targets));
  commands->Register(table, commands);
}

void RestartWeather(const WeatherTargets& targets) {
  for (const Family& f : kFamilies) {
    // Effects whose flag is clear are passed over, not stopped.
    if (SettingOf(targets.settings, f.effect).on) SwitchOn(targets, f.effect, true);
  }
}

void StopWeather(presentation::CWeather& weather) {
  weather.rain.Stop();
  weather.snow.Stop();
  weather.leaves.Stop();
}

}  // namespace story
