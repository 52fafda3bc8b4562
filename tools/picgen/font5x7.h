#pragma once
// A 5x7 dot letter set for labels on generated pictures: digits, capitals and common punctuation.

#include <cstdint>

namespace picgen {

// Seven rows of five dots (bit 4 = leftmost) for a character; a box for characters the set lacks.
const uint8_t* Glyph5x7(char ch);

}  // namespace picgen
