#pragma once
// Pictures by name through the file lookup: from the picture archive (or the reader given) in archive
// mode, from the data folder tree in folder mode. Failures go to the game error log with the name and are
// reported as 0; 1 is success.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CDIB;
class CDirectDrawSurface;
class CGameErrorLog;
class CGameFiles;

// An 8-bit picture (transition masks): width x height bytes, rows top to bottom.
struct CGreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  bool IsLoaded() const { return !pixels.empty(); }
  void Release();
};

class CPictureLoader {
 public:
  // `log` receives the failures (none when null).
  CPictureLoader(CGameFiles* files, CGameErrorLog* log) : files_(files), log_(log) {}

  // Releases the surface if it holds a picture, then loads the named picture into it. In archive mode the
  // picture comes from `reader`, or from the picture archive when it holds the name, else from a file of
  // that name; in folder mode from the first file of that name in the folder tree.
  int LoadSurface(std::string_view name, CDirectDrawSurface* surface, CArchive* reader = nullptr);
  // The same for a bare picture.
  int LoadDib(std::string_view name, CDIB* picture, CArchive* reader = nullptr);
  // The same, keeping the blue channel of the decoded picture as an 8-bit plane.
  int LoadGreyImage(std::string_view name, CGreyImage* image, CArchive* reader = nullptr);

 private:
  // Where the picture is read from: an archive (or none) and the name or found path. False after logging
  // when folder mode does not find it (`log_root`: also the search root line).
  bool Locate(std::string_view name, CArchive* reader, bool log_root, CArchive** archive, std::string* path);
  // Locates the picture, then `load`(path, archive) -> 0 on success; logs a failed load.
  template <typename LoadFn>
  int Load(std::string_view name, CArchive* reader, bool log_root, LoadFn load);
  void Log(std::string_view message, std::string_view name) const;
  void LogNotLoaded(std::string_view name) const;

  CGameFiles* files_;
  CGameErrorLog* log_;
};

// The preloaded animation pictures: "先読みアニメリスト.csv" of the data archive, three header lines, then
// rows of image file name, lookup name (up to 1000); every row's picture is loaded once at start.
class CPreloadList {
 public:
  static constexpr int kMaxRows = 1000;
  static constexpr int kHeaderLines = 3;
  static constexpr const char* kListName = "先読みアニメリスト.csv";

  CPreloadList();
  ~CPreloadList();

  // Reads the list and loads its pictures; a missing list leaves the object empty. Returns the row count.
  int Load(CGameFiles* files, CPictureLoader* loader);
  // Index of the first row whose lookup name equals `name` without regard to ASCII case, or -1.
  int Find(std::string_view name) const;
  // The row's surface, or null outside 0..Count()-1.
  CDirectDrawSurface* Surface(int index);
  int Count() const { return static_cast<int>(rows_.size()); }
  const std::string& FileName(int index) const { return rows_[static_cast<size_t>(index)].file; }
  void Clear();

 private:
  struct Row {
    std::string file;
    std::string lookup;
    std::unique_ptr<CDirectDrawSurface> surface;
  };
  std::vector<Row> rows_;
};
