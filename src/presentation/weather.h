#pragma once
// Rain, snow and falling leaves: three particle tasks drawn over the whole screen after the message windows.
//
// Each task owns up to 1999 particles that spawn on a line 1400 pixels long, 600 pixels upstream of the
// screen, and fly in a common direction (0 degrees straight down, 90 to the right) with a random spread per
// particle. The direction comes from a 360-entry table of i * 3.14 / 180 radians (kept as it is: the slight
// drift is part of the look). Every task has its own seeded generator, so that a run is the same each
// time. The tasks do their work in the draw phase, started with priority 0xA0000000; Frame is that work,
// callable without the task list.

#include <cstdint>
#include <vector>

#include "core/game_task.h"
#include "graphics/surface.h"

class CPictureLoader;

namespace presentation {

// The settings of one effect that the game main task keeps (and saves) so that a loaded game can restart it.
struct WeatherSetting {
  int32_t on = 0;
  int32_t power = 0;  // particle count
  int32_t speed = 0;
  int32_t angle = 0;   // degrees
  int32_t random = 0;  // spread in degrees
};

struct WeatherSettings {
  WeatherSetting rain{0, 100, 0, 0, 5};
  WeatherSetting snow{0, 1000, 0, 0, 5};
  WeatherSetting leaves{0, 300, 5, 10, 10};
};

// A rand-like generator: s = s * 214013 + 2531011, value (s >> 16) & 0x7FFF.
class WeatherRandom {
 public:
  explicit WeatherRandom(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // A value in 0 .. n - 1 (n >= 1).
  int Below(int n) { return Next() % n; }

 private:
  uint32_t state_;
};

class CEasyWeather : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0xA0000000u;
  static constexpr int kMaxParticles = 1999;
  static constexpr int kMaxSpread = 360;

  // sin and cos of the table angle of `degrees` (reduced into 0..359 first).
  static double TableSin(int degrees);
  static double TableCos(int degrees);
  static int ReduceAngle(int degrees) { return ((degrees % 360) + 360) % 360; }

  ~CEasyWeather() override;

  // Sets the effect up from the setting (count, speed, angle, spread) and starts the task on `target`;
  // `now`: every particle at once, spread along its path; otherwise each waits 0..799 frames. 1, or 0
  // without a target.
  int Begin(const WeatherSetting& setting, bool now, CDirectDrawSurface* target);
  int Start(const WeatherSetting& setting, bool now, CDirectDrawSurface* target);
  // Switches the effect off; the task finishes in its next draw phase unless it is started again before
  // (so that switching off and on in one script step keeps it running).
  void Stop();
  bool IsActive() const { return active_; }

  // Clamped into 0..1999.
  void SetCount(int count);
  void SetSpeed(double speed) { speed_ = speed; }
  // Recomputes the direction and gives every particle a new angle.
  void SetAngle(int degrees);
  // Clamped into 1..360; used from the next spawn.
  void SetSpread(int degrees);
  int Count() const { return count_; }
  double Speed() const { return speed_; }
  int Angle() const { return angle_; }
  int Spread() const { return spread_; }
  // The generator starts from this seed at every Begin.
  void SetSeed(uint32_t seed) { seed_ = seed; }

  struct Particle {
    bool active = false;
    int delay = 0;
    int angle = 0;
    double x = 0, y = 0;
    // rain
    int size = 0;
    int own_speed = 0;
    int length = 0;
    // snow and leaves
    double z = 0;
    double growth = 0;
    double factor = 0;
    int sprite = 0;
    // leaves
    double rotation = 0;
    double rotation_speed = 0;
    int frames = 1;
    int frame = 0;
    int tick = 0;
    int hold = 1;
  };

  const Particle& At(int i) const { return particles_[static_cast<size_t>(i)]; }
  // Below the ground line (y = 300) a particle of depth z vanishes once (trunc(y) - 300) * 50 / 468 > z, so
  // distant particles vanish higher up the screen.
  static bool BelowGround(double y, double z);

  // "CEasyRain::【簡易雨クラス】" and so on, for the task viewer.
  const char* Description() const { return description_; }

  // One frame: every particle in use waits, spawns, or is drawn and moved.
  virtual void Frame() = 0;
  // Particles in use that are flying (not waiting, not spent).
  int Flying() const;

 protected:
  CEasyWeather(const char* name, const char* description, uint32_t seed);
  // The effect's own values at spawn (after the position).
  virtual void SpawnDetails(Particle* p) = 0;
  // An ordinary spawn, or with `now` one already on its way.
  void Spawn(Particle* p, bool now);
  // Moves by `step` along the particle's angle; false when it left the flying area.
  bool Move(Particle* p, double step) const;
  CDirectDrawSurface* Target();

  WeatherRandom random_;
  std::vector<Particle> particles_;
  int count_ = 0;
  double speed_ = 0;
  int angle_ = 0;
  int spread_ = 1;

 private:
  void Draw();
  void Directions();

  const char* description_;
  uint32_t seed_;
  bool active_ = false;
  CDirectDrawSurface* target_ = nullptr;
  // Unit direction, its perpendicular, the spawn origin.
  double dx_ = 0, dy_ = 1, px_ = 1, py_ = 0, ox_ = 0, oy_ = 0;
};

class CEasyRain final : public CEasyWeather {
 public:
  static constexpr int kLengthPercent = 30;
  CEasyRain();
  void Frame() override;

 protected:
  void SpawnDetails(Particle* p) override;
};

class CEasySnow final : public CEasyWeather {
 public:
  static constexpr int kSizePercent = 50;
  static constexpr int kScalePercent = 20;
  static constexpr double kDepthGrowth = 0.0;
  static constexpr const char* kSprites[3] = {"雪.bmp", "雪2.bmp", "雪3.bmp"};
  CEasySnow();
  // Loads the three flake pictures; the number loaded.
  int LoadSprites(CPictureLoader* loader);
  CDirectDrawSurface& Sprite(int i) { return sprites_[i]; }
  void Frame() override;

 protected:
  void SpawnDetails(Particle* p) override;

 private:
  CDirectDrawSurface sprites_[3];
};

class CEasyLeaf final : public CEasyWeather {
 public:
  static constexpr int kSizePercent = 50;
  static constexpr int kScalePercent = 80;
  static constexpr double kDepthGrowth = 0.0;
  static constexpr double kRotationSpeed = 0.2;
  struct Sheet {
    const char* file;
    int cell_width, cell_height, frames, hold;
  };
  static constexpr Sheet kSheets[3] = {
      {"chaha00.bmp", 80, 64, 6, 4}, {"chaha01.bmp", 80, 80, 8, 5}, {"chaha02.bmp", 112, 48, 8, 6}};
  CEasyLeaf();
  // Loads the three leaf sheets; the number loaded.
  int LoadSprites(CPictureLoader* loader);
  CDirectDrawSurface& SheetSurface(int i) { return sheets_[i]; }
  void Frame() override;

 protected:
  void SpawnDetails(Particle* p) override;

 private:
  void Process(Particle* p);

  CDirectDrawSurface sheets_[3];
  std::vector<int> order_;  // the frame's particles back to front
};

// The three tasks, one instance of each for the whole run.
struct CWeather {
  CEasyRain rain;
  CEasySnow snow;
  CEasyLeaf leaves;
};

}  // namespace presentation
