#pragma once
// The weather commands (EasyRain … EasyLeafRand) bound to the rain, snow and leaf tasks and to the weather
// settings the story keeps for saves.
//
// EasyRain / EasySnow / EasyLeaf ON ["Now"] store on = 1 and start the effect from the stored settings
// (snow and leaves load their pictures first); any other word stops it and stores on = 0. The Pow, Speed,
// Angle and Rand forms store their number and apply it to the effect. Counts outside 0..1999 and spreads
// outside 1..360 are clamped by the effect and logged. Every command gives step code 0.

#include <functional>

class CDirectDrawSurface;
class CPictureLoader;

namespace presentation {
struct CWeather;
struct WeatherSettings;
}  // namespace presentation
namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

struct WeatherTargets {
  presentation::CWeather& weather;
  presentation::WeatherSettings& settings;
  // The surface the weather draws on (the display's secondary surface).
  std::function<CDirectDrawSurface*()> display;
  // The flake and leaf pictures; none: snow and leaves draw nothing.
  CPictureLoader* pictures = nullptr;
};

void RegisterWeatherCommands(script::CommandTable& table, script::CInterpreter& interpreter, WeatherTargets targets);

// A loaded game: every effect whose stored on flag is set starts again, fully developed ("Now").
void RestartWeather(const WeatherTargets& targets);
// The end of a game: all three effects stop (the settings stay).
void StopWeather(presentation::CWeather& weather);

}  // namespace story
