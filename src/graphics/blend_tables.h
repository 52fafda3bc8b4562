#pragma once
// The two byte-blend tables of the 24- and 32-bit formats, built once at start:
//   T1[x][a] = floor(x * a / 255)      T2[x][a] = x - T1[x][a]
// so that blending byte s over byte d with alpha a is T1[s][a] + T2[d][a]. Each table is stored with the
// alpha as the outer index: Row1(a)[x] == T1[x][a], which keeps one pixel's lookups in one 256-byte row.

#include <cstdint>

namespace graphics {

struct BlendTables {
  uint8_t t1[256][256];  // [a][x]
  uint8_t t2[256][256];  // [a][x]

  uint8_t T1(int x, int a) const { return t1[a][x]; }
  uint8_t T2(int x, int a) const { return t2[a][x]; }
  const uint8_t* Row1(int a) const { return t1[a]; }
  const uint8_t* Row2(int a) const { return t2[a]; }
  // s blended over d with alpha a.
  uint8_t Blend(int s, int d, int a) const { return static_cast<uint8_t>(t1[a][s] + t2[a][d]); }
};

// Builds the tables (the application's constructor calls this; later calls do nothing).
void BuildBlendTables();
// The tables, built on first use if nobody built them yet.
const BlendTables& GetBlendTables();

}  // namespace graphics
