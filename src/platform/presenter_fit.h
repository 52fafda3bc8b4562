#pragma once
// Where the picture goes in a window of any size, and where a pointer in the window lands on the picture.
//
// The picture keeps its aspect and is made as large as the window allows; what it leaves free is black.
// At a whole multiple of its size (1x, 2x, ...) it is drawn pixel for pixel (nearest sampling), whatever
// the filter. Otherwise the filter decides: smooth scaling, nearest-neighbour scaling, or only whole
// multiples (the largest that fits, with a wider black border; a window smaller than the picture still
// gets it shrunk to fit, smoothly).
//
// Window points and drawable pixels differ on hi-DPI desktops: the window's size is in points (what
// pointer events carry), the drawable's in pixels (what is drawn into).

namespace platform {

enum class ScaleFilter { kLinear, kNearest, kInteger };

struct PictureFit {
  int x = 0, y = 0, width = 0, height = 0;  // the picture's place in the drawable, in drawable pixels
  bool smooth = false;                      // scaled with linear filtering (else nearest sampling)
};

// The picture's place in a drawable of drawable_width x drawable_height pixels. An empty drawable or
// picture gives an empty place.
PictureFit FitPicture(int picture_width, int picture_height, int drawable_width, int drawable_height,
                      ScaleFilter filter);

// How window points map onto the picture: the window's size in points, the drawable's in pixels, and the
// picture's size and place.
struct PointMapping {
  int window_width = 0, window_height = 0;
  int drawable_width = 0, drawable_height = 0;
  int picture_width = 0, picture_height = 0;
  PictureFit fit;
};

PointMapping MakePointMapping(int window_width, int window_height, int drawable_width, int drawable_height,
                              int picture_width, int picture_height, ScaleFilter filter);

// The picture pixel under window point (x, y). Points beside the picture give coordinates beyond its
// edges (negative to the left and above, from the picture's size on to the right and below), so that a
// pointer outside the picture is outside everything on it; `inside` tells whether it is on the picture.
// A mapping without a picture or window passes the point on unchanged.
void WindowToPicture(const PointMapping& m, int x, int y, int* px, int* py, bool* inside = nullptr);

// The window point that lies over picture pixel (px, py) (the middle of that pixel, rounded down); maps
// back onto (px, py) with WindowToPicture when a window point covers no more than one picture pixel.
void PictureToWindow(const PointMapping& m, int px, int py, int* x, int* y);

}  // namespace platform
