/*
 * Simulates rain, snow and leaves with a fixed pool of particles drawn onto a target surface.
 * Start calls Begin, which reseeds the random numbers and sets up the particles, and then starts
 * the game task. While active, Draw calls the Frame of the weather kind; after Stop it finishes
 * the task instead. In Frame a particle waits out its delay, is spawned, and then flies until it
 * leaves the area or, for snow and leaves, meets the ground, after which the next frame spawns it
 * again. Spawning relies on the direction vectors that Directions derives from the angle.
 */
#include "presentation/weather.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/effects.h"
#include "graphics/picture_loader.h"

namespace presentation {

namespace fx = graphics::effects;

namespace {

// The screen the particles fly over and the area outside which they are spent.
constexpr int kScreenHeight = 768;
constexpr double kLeft = -800, kRight = 1600, kTop = -800, kBottom = 1400;
constexpr int kGroundLine = 300;
constexpr int kSpawnLine = 1400;
constexpr int kUpstream = 600;
// The middle of the spawn line, before it is moved upstream.
constexpr int kSpawnX = 400, kSpawnY = 300;

// Whole degrees only. Angle 0 points straight down the screen and 90 to the right, since x takes
// the sine and y the cosine. Because 3.14 stands in for pi, the sine of 180 degrees comes out near
// 0.0016 rather than 0; another constant would shift the flight paths slightly.
struct AngleTable {
  std::array<double, 360> sine, cosine;
  AngleTable() {
    for (int i = 0; i < 360; ++i) {
      const double radians = i * 0.017444444444444446;  // 3.14 / 180
      sine[static_cast<size_t>(i)] = std::sin(radians);
      cosine[static_cast<size_t>(i)] = std::cos(radians);
    }
  }
};

const AngleTable& Angles() {
  static const AngleTable table;
  return table;
}

}  // namespace

// Callers pass sums such as angle_ + 90, so the index depends on ReduceAngle bringing them into
// 0..359.
double CEasyWeather::TableSin(int degrees) { return Angles().sine[static_cast<size_t>(ReduceAngle(degrees))]; }
double CEasyWeather::TableCos(int degrees) { return Angles().cosine[static_cast<size_t>(ReduceAngle(degrees))]; }

// ---- common --------------------------------------------------------------------------------------------

CEasyWeather::CEasyWeather(const char* name, const char* description, uint32_t seed)
    : random_(seed), particles_(kMaxParticles), description_(description), seed_(seed) {
  SetName(name);
  SetReceiverName(name);
  SetHandler(1, &CEasyWeather::Draw);
}

CEasyWeather::~CEasyWeather() = default;

int CEasyWeather::Begin(const WeatherSetting& setting, bool now, CDirectDrawSurface* target) {
  if (!target || !target->HasSurface()) return 0;
  target_ = target;
  // Restarting the sequence from the same seed makes equal settings produce the same weather
  // again. It has to precede every use of random_ below.
  random_.Seed(seed_);
  SetCount(setting.power);
  speed_ = setting.speed;
  angle_ = setting.angle;
  SetSpread(setting.random);
  // Must follow angle_ and come before Spawn, which places particles with the vectors computed
  // here.
  Directions();
  for (Particle& p : particles_) p = Particle();
  for (int i = 0; i < count_; ++i) {
    Particle& p = particles_[static_cast<size_t>(i)];
    // With `now` the sky is filled from the first frame. Otherwise the particles wait up to 799
    // frames each, so the weather builds up gradually.
    if (now) {
      Spawn(&p, true);
    } else {
      p.delay = random_.Below(800);
    }
  }
  active_ = true;
  return 1;
}

int CEasyWeather::Start(const WeatherSetting& setting, bool now, CDirectDrawSurface* target) {
  if (!Begin(setting, now, target)) return 0;
  CGameTask::Start(kPriority);  // a running task stays where it is
  return 1;
}

// The task itself ends at the next Draw. A Start before that sets the flag again and the task
// simply carries on.
void CEasyWeather::Stop() { active_ = false; }

void CEasyWeather::Draw() {
  if (active_) {
    Frame();
  } else {
    Finish();
  }
}

// The pool has kMaxParticles entries, and the loops up to count_ index it without checking.
void CEasyWeather::SetCount(int count) { count_ = std::clamp(count, 0, kMaxParticles); }

// At least 1, so that random_.Below(spread_) has a range to draw from; with 1 every particle flies
// exactly at angle_.
void CEasyWeather::SetSpread(int degrees) { spread_ = std::clamp(degrees, 1, kMaxSpread); }

// Particles already in flight turn too, each with a fresh random deviation, and later ones spawn
// from the moved line.
void CEasyWeather::SetAngle(int degrees) {
  angle_ = degrees;
  Directions();
  for (Particle& p : particles_) p.angle = angle_ + random_.Below(spread_);
}

// (dx_, dy_) is the flight direction and (px_, py_) the spawn line at right angles to it. (ox_,
// oy_) lies 600 pixels back along both. At angle 0, adding kSpawnX and kSpawnY puts the line at
// about y = -300, from x = -200 to 1199, above the screen.
void CEasyWeather::Directions() {
  dx_ = TableSin(angle_);
  dy_ = TableCos(angle_);
  px_ = TableSin(angle_ + 90);
  py_ = TableCos(angle_ + 90);
  ox_ = -kUpstream * dx_ - kUpstream * px_;
  oy_ = -kUpstream * dy_ - kUpstream * py_;
}

int CEasyWeather::Flying() const {
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    const Particle& p = particles_[static_cast<size_t>(i)];
    if (p.active && p.delay == 0) ++n;
  }
  return n;
}

void CEasyWeather::Spawn(Particle* p, bool now) {
  const int r = random_.Below(kSpawnLine);
  p->x = ox_ + r * px_ + kSpawnX;
  p->y = oy_ + r * py_ + kSpawnY;
  // Moves the particle up to 999 pixels along the flight direction, as if it had been falling for
  // a while. At angle 0 that spreads y from about -300 to 699.
  if (now) {
    const int s = random_.Below(1000);
    p->x += s * dx_;
    p->y += s * dy_;
    p->delay = 0;
  }
  SpawnDetails(p);
  p->active = true;
}

// Uses the particle's own angle, not the common direction, so paths fan out by the spread. The
// result is false once the position is outside the area; the caller then retires the particle.
bool CEasyWeather::Move(Particle* p, double step) const {
  p->x += step * TableSin(p->angle);
  p->y += step * TableCos(p->angle);
  return p->x >= kLeft && p->x <= kRight && p->y >= kTop && p->y <= kBottom;
}

// The ground rises with distance, so far particles vanish higher up the screen. At y = 534, d is
// 234 and 234 * 50 / 468 = 25, which ends particles of depth below 25; at y = 768 the limit is 50.
bool CEasyWeather::BelowGround(double y, double z) {
  const int d = static_cast<int>(y) - kGroundLine;
  return d > 0 && d * 50 / (kScreenHeight - kGroundLine) > z;
}

CDirectDrawSurface* CEasyWeather::Target() {
  // The logical screen is the top-left part of a wider picture; what falls beyond it is never shown.
  return target_ && target_->HasSurface() ? target_ : nullptr;
}

// ---- rain ----------------------------------------------------------------------------------------------

CEasyRain::CEasyRain() : CEasyWeather("CEasyRain", "CEasyRain::【簡易雨クラス】", 0x5241494Eu) {}

void CEasyRain::SpawnDetails(Particle* p) {
  // The size comes first because speed and length derive from it: a drop of size 50 adds 75 to the
  // common speed.
  p->size = random_.Below(90) + 10;
  p->own_speed = p->size / 2 * 3;
  p->angle = angle_ + random_.Below(spread_);
  p->length = kLengthPercent * p->size / 100;
}

void CEasyRain::Frame() {
  CDirectDrawSurface* target = Target();
  if (!target) return;
  // Rain drops the fraction of the speed; snow and leaves use speed_ unrounded.
  const int speed = static_cast<int>(speed_);
  for (int i = 0; i < count_; ++i) {
    Particle& p = particles_[static_cast<size_t>(i)];
    if (p.delay > 0) {
      --p.delay;
      continue;
    }
    // A particle passes one stage per frame, so a newly spawned drop is first moved and drawn in
    // the following frame.
    if (!p.active) {
      Spawn(&p, false);
      continue;
    }
    if (!Move(&p, speed + p.own_speed)) p.active = false;
    const double sx = TableSin(p.angle), cy = TableCos(p.angle);
    // Length grows with size while 140 - size shrinks, so the product peaks around size 70. The
    // floor of 15 keeps the weakest streaks from fading out.
    const int intensity = std::max(15, (140 - p.size) * p.length / 100);
    // The streak reaches 2 * size pixels ahead of the position: size 50 at angle 0 draws 100
    // pixels straight down.
    fx::DrawLine(target, static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.x + 2 * p.size * sx),
                 static_cast<int>(p.y + 2 * p.size * cy), intensity);
  }
}

// ---- snow ----------------------------------------------------------------------------------------------

namespace {

// The depth of a new flake or leaf: a few very near, some in the middle, most far away.
double SpawnDepth(WeatherRandom* random) {
  // Of the 100 values, 5 give a depth of 90 to 99, 35 give 30 to 69 and 60 give 0 to 29.
  const int q = random->Below(100);
  if (q <= 4) return 90 + random->Below(10);
  if (q < 40) return 30 + random->Below(40);
  return random->Below(30);
}

// A failed picture, or a null loader, leaves its surface released, which the HasSurface tests in
// the frames rely on. The result is the number loaded, so a partial success can be told from a
// full one.
template <size_t N>
int LoadAll(CPictureLoader* loader, CDirectDrawSurface (&surfaces)[N], const char* const (&names)[N]) {
  int loaded = 0;
  for (size_t i = 0; i < N; ++i) {
    if (loader && loader->LoadSurface(names[i], &surfaces[i]) == 1) {
      ++loaded;
    } else {
      surfaces[i].Release();
    }
  }
  return loaded;
}

}  // namespace

CEasySnow::CEasySnow() : CEasyWeather("CEasySnow", "CEasySnow::【簡易雪クラス】", 0x534E4F57u) {}

int CEasySnow::LoadSprites(CPictureLoader* loader) {
  static constexpr const char* kNames[3] = {kSprites[0], kSprites[1], kSprites[2]};
  return LoadAll(loader, sprites_, kNames);
}

void CEasySnow::SpawnDetails(Particle* p) {
  p->z = SpawnDepth(&random_);
  p->growth = 0.2 * kDepthGrowth;
  p->sprite = random_.Below(3);
  p->angle = angle_ + random_.Below(spread_);
  // Near flakes fall faster: depth 50 gives 6 or 7, depth 0 gives 1 or 2. The depth must therefore
  // be set first.
  p->factor = p->z * 0.1 + 1 + random_.Below(2);
}

void CEasySnow::Frame() {
  CDirectDrawSurface* target = Target();
  // Without the first sprite the whole snowfall stands still. If only another one is missing, its
  // flakes keep flying undrawn.
  if (!target || !sprites_[0].HasSurface()) return;
  for (int i = 0; i < count_; ++i) {
    Particle& p = particles_[static_cast<size_t>(i)];
    if (p.delay > 0) {
      --p.delay;
      continue;
    }
    if (!p.active) {
      Spawn(&p, false);
      continue;
    }
    // Edge length in pixels, growing with depth; the added 1 keeps flakes at depth 0 visible. Half
    // of it is subtracted below to centre the sprite on the position.
    const int c = static_cast<int>(p.z) * kScalePercent / 100 + 1;
    CDirectDrawSurface& sprite = sprites_[p.sprite];
    if (c > 0 && sprite.HasSurface()) {
      fx::AddScaledBlt(target, static_cast<int>(p.x) - c / 2, static_cast<int>(p.y) - c / 2, c, c, &sprite);
    }
    const bool inside = Move(&p, speed_ + p.factor);
    p.z += p.growth;
    // Drawing the random part anew each frame makes the fall slightly uneven.
    p.factor = p.z * 0.1 + 1 + random_.Below(2);
    if (!inside || BelowGround(p.y, p.z)) p.active = false;
  }
}

// ---- leaves --------------------------------------------------------------------------------------------

CEasyLeaf::CEasyLeaf() : CEasyWeather("CEasyLeaf", "CEasyLeaf::【簡易葉クラス】", 0x4C454146u) {
  // Each frame lists a particle at most once, so the order never outgrows this and no frame has to
  // allocate.
  order_.reserve(kMaxParticles);
}

int CEasyLeaf::LoadSprites(CPictureLoader* loader) {
  static constexpr const char* kNames[3] = {kSheets[0].file, kSheets[1].file, kSheets[2].file};
  return LoadAll(loader, sheets_, kNames);
}

void CEasyLeaf::SpawnDetails(Particle* p) {
  p->z = SpawnDepth(&random_);
  p->growth = 0.2 * kDepthGrowth;
  p->sprite = random_.Below(3);
  p->angle = angle_ + random_.Below(spread_);
  p->factor = p->z * 0.1 + 1;
  // The frame count and hold time belong to the chosen sheet, so the sprite must be drawn before
  // this.
  const Sheet& sheet = kSheets[p->sprite];
  p->rotation = random_.Below(1024);
  p->rotation_speed = kRotationSpeed;
  p->frames = sheet.frames;
  p->frame = random_.Below(sheet.frames);
  p->tick = 0;
  // Between 0 and 2 extra frames per picture keep the leaves from turning over in step.
  p->hold = sheet.hold + random_.Below(3);
}

void CEasyLeaf::Frame() {
  if (!Target() || !sheets_[0].HasSurface()) return;
  // Back to front: depth bands of 10 from the farthest, each particle once, by the depth it had when the
  // frame began.
  order_.clear();
  for (int band = 0; band < 10; ++band) {
    for (int i = 0; i < count_; ++i) {
      const double z = particles_[static_cast<size_t>(i)].z;
      // Depth 35 goes to band 3. Depth keeps changing in flight, so everything from 90 up shares
      // band 9.
      const int b = z < 10 ? 0 : z >= 90 ? 9 : static_cast<int>(z) / 10;
      if (b == band) order_.push_back(i);
    }
  }
  // Process changes the depth. Done inside the band loop, a leaf going from 9.9 past 10 could be
  // handled again in the next band.
  for (int i : order_) Process(&particles_[static_cast<size_t>(i)]);
}

void CEasyLeaf::Process(Particle* p) {
  if (p->delay > 0) {
    --p->delay;
    return;
  }
  if (!p->active) {
    Spawn(p, false);
    return;
  }
  CDirectDrawSurface& sheet = sheets_[p->sprite];
  if (sheet.HasSurface()) {
    const Sheet& cell = kSheets[p->sprite];
    const int k = static_cast<int>(p->z) * kScalePercent / 100 + 1;
    // The cell is picked by frame from a single row of the sheet. The last argument converts the
    // percentage k to 1024ths, so 50 becomes 512.
    fx::RotateBlt(Target(), static_cast<int>(p->x), static_cast<int>(p->y), &sheet, cell.cell_width * p->frame, 0,
                  cell.cell_width, cell.cell_height, static_cast<int>(p->rotation), k * 1024 / 100);
  }
  const bool inside = Move(p, speed_ + p->factor);
  p->z += p->growth;
  p->rotation += p->rotation_speed;
  // A full turn is 1024 units. The two tests wrap either direction of spin, for example 1030 to 6
  // and -4 to 1020.
  if (p->rotation < 0) p->rotation += 1024;
  if (p->rotation >= 1024) p->rotation -= 1024;
  p->factor = p->z * 0.1 + 1;
  // The picture changes after `hold` drawn frames and returns to the first after the last.
  if (++p->tick >= p->hold) {
    p->tick = 0;
    if (++p->frame >= p->frames) p->frame = 0;
  }
  if (!inside || BelowGround(p->y, p->z)) p->active = false;
}

}  // namespace presentation
