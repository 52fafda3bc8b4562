/*
 * Runs the shared picture check on the input as non-BMP data.
 */
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzPicture(data, size, false); }
