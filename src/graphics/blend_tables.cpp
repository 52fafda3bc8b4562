/*
 * Fills both tables in one pass and holds them in a function-local static, so the first caller
 * builds them and concurrent first callers wait.
 */
#include "graphics/blend_tables.h"

#include <memory>

namespace graphics {

namespace {

std::unique_ptr<BlendTables> MakeTables() {
  auto tables = std::make_unique<BlendTables>();
  for (int a = 0; a < 256; ++a) {
    for (int x = 0; x < 256; ++x) {
      const int t1 = x * a / 255;
      tables->t1[a][x] = static_cast<uint8_t>(t1);
      // Storing the remainder makes equal source and destination bytes blend to themselves at any
      // alpha.
      tables->t2[a][x] = static_cast<uint8_t>(x - t1);
    }
  }
  return tables;
}

}  // namespace

const BlendTables& GetBlendTables() {
  static const std::unique_ptr<BlendTables> tables = MakeTables();
  return *tables;
}

void BuildBlendTables() { GetBlendTables(); }

}  // namespace graphics
