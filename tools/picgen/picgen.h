#pragma once
// The sample game's picture generator: draws every picture from small recipe files and encodes it in the
// format its recipe names (32-bit BMP with alpha in the fourth byte, 24-bit BMP with the alpha trailer,
// 24-bit BMP with pure-green transparency, opaque 24-bit BMP, or PNG).
//
// A recipe folder holds "palette.txt" (named colours) and any number of "*.pic" files, read in name order.
// The language is described in game/pictures/README.md.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picgen {

struct GeneratedPicture {
  std::string name;  // file name as the recipe gives it (UTF-8)
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // what was drawn: red, green, blue, alpha per pixel, rows top to bottom
  std::vector<uint8_t> file;  // the encoded picture file
};

struct PictureInfo {
  std::string name;  // UTF-8
  int width = 0, height = 0;
  std::string format;  // "bmp32", "bmp24a", "bmp24key", "bmp24", "png"
};

// Draws every picture of the recipe folder (or only those whose name `want` accepts). False with the
// reason ("file:line: ...") on the first error.
bool GeneratePictureSet(const std::string& recipe_dir, std::vector<GeneratedPicture>* pictures, std::string* error,
                        const std::function<bool(const std::string& name)>& want = {});

// The pictures the recipes would make, without drawing them.
bool ListPictures(const std::string& recipe_dir, std::vector<PictureInfo>* pictures, std::string* error);

// Draws every picture and writes the files into out_dir (created if missing). False with the reason.
bool GeneratePictures(const std::string& recipe_dir, const std::string& out_dir, std::string* error);

}  // namespace picgen
