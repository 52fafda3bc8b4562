#pragma once
// Live reload for authors: where the story goes on when the script it plays was changed on disk.

#include <cstdint>

#include "script/script_state.h"

namespace story {

// The place in `fresh` (the script read again) of `position` in `old` (the script as it was):
// - the same offset when the text before it did not change (an edit of the page itself or of what follows);
// - else the same distance behind the label it followed, when that label is still there and the text from
//   it up to the position did not change;
// - else that label;
// - else the start of the line the offset falls in, within the new text.
uint32_t MapScriptPosition(const script::LoadedScript& old, const script::LoadedScript& fresh, uint32_t position);

}  // namespace story
