#pragma once
// Japanese labels for the sample game's pictures: text in the Gothic face the game itself draws with
// (IPAGothic from its fixed font file, so a picture never depends on what else is installed), `size`
// pixels to the em, smoothed by drawing it four times as large and averaging each 4 x 4 block.

#include <string>
#include <string_view>

#include "picgen/canvas.h"

namespace picgen {

// Draws UTF-8 text with its left edge at x (or centred on x) and its cell top at y. False with a reason
// when the text has a character outside Shift-JIS or no face can be opened.
bool DrawJapaneseText(Canvas* canvas, float x, float y, int size, const Colour& c, std::string_view utf8, bool centred,
                      std::string* error);

}  // namespace picgen
