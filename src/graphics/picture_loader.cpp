/*
 * Finds a picture by name, decodes it into a surface, a bitmap or an 8-bit plane, and logs what
 * could not be found or read. The public load methods empty their target first, then share one
 * path: Locate settles the archive and path, and the callback passed to Load does the decoding.
 * The preload list drives the same loader, filling one surface for each row of a text list and
 * finding rows later by lookup name.
 */
#include "graphics/picture_loader.h"

#include "core/log.h"
#include "graphics/surface.h"
#include "resources/dib.h"
#include "resources/game_files.h"
#include "resources/game_profile.h"
#include "resources/text_lines.h"

namespace {

constexpr const char* kSearchFolder = "[▽]検索フォルダ";
constexpr const char* kNotFoundInFolders = "[×]ファイルが検索先から見つかりませんでした";
constexpr const char* kNotFoundInArchive = "[×]ファイルがアーカイブファイル内に見つかりませんでした";

}  // namespace

void CGreyImage::Release() {
  width = height = 0;
  pixels.clear();
  pixels.shrink_to_fit();
}

void CPictureLoader::Log(std::string_view message, std::string_view name) const {
  if (log_ != nullptr) log_->Log(message, name, 1);
}

void CPictureLoader::LogNotLoaded(std::string_view name) const {
  Log(files_->ReadFromArchives() ? kNotFoundInArchive : kNotFoundInFolders, name);
}

bool CPictureLoader::Locate(std::string_view name, CArchive* reader, bool log_root, CArchive** archive,
                            std::string* path) {
  // Archive mode always succeeds here; a name that exists nowhere shows up only when the load
  // itself fails.
  if (files_->ReadFromArchives()) {
    *archive = reader != nullptr ? reader : files_->FindPicture(name);
    // Without an archive the name is a file of the data folder.
    *path = *archive != nullptr ? std::string(name) : files_->DataPath(name);
    return true;
  }
  *archive = nullptr;
  if (files_->FindInFolders(name, path) == 0) {
    if (log_root) Log(kSearchFolder, files_->SearchRoot());
    Log(kNotFoundInFolders, name);
    return false;
  }
  return true;
}

template <typename LoadFn>
int CPictureLoader::Load(std::string_view name, CArchive* reader, bool log_root, LoadFn load) {
  CArchive* archive = nullptr;
  std::string path;
  // Locate has already logged its failure, so logging again here would report the picture twice.
  if (!Locate(name, reader, log_root, &archive, &path)) return 0;
  if (load(path, archive) != 0) {
    LogNotLoaded(name);
    return 0;
  }
  return 1;
}

int CPictureLoader::LoadSurface(std::string_view name, CDirectDrawSurface* surface, CArchive* reader) {
  if (surface->HasSurface()) surface->Release();
  return Load(name, reader, true,
              [&](const std::string& path, CArchive* archive) { return surface->LoadImage(path, archive); });
}

int CPictureLoader::LoadDib(std::string_view name, CDIB* picture, CArchive* reader) {
  if (picture->IsLoaded()) picture->Release();
  return Load(name, reader, false,
              [&](const std::string& path, CArchive* archive) { return picture->Read(path, archive); });
}

int CPictureLoader::LoadGreyImage(std::string_view name, CGreyImage* image, CArchive* reader) {
  image->Release();
  CDIB picture;
  // The image was emptied above, so a failed load leaves it at 0 x 0 without pixels.
  if (LoadDib(name, &picture, reader) == 0) return 0;
  image->width = picture.Width();
  image->height = picture.Height();
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* row = picture.Row(y);
    uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * image->width;
    // Pixels are stored blue, green, red, so column 2 takes its value from byte 6.
    for (int x = 0; x < image->width; ++x) out[x] = row[x * 3];
  }
  return 1;
}

// ---- preloaded animation list -----------------------------------------------------------------------

CPreloadList::CPreloadList() = default;
// Defined here because destroying the rows needs the full surface type, which the header only
// declares.
CPreloadList::~CPreloadList() = default;

void CPreloadList::Clear() { rows_.clear(); }

int CPreloadList::Load(CGameFiles* files, CPictureLoader* loader) {
  Clear();
  CFileBuffer file;
  if (files->LoadUnscrambled(kListName, kSlotData, &file) == 0) return 0;
  const char* text = reinterpret_cast<const char*>(file.data);
  size_t pos = SkipLines(text, file.size, kHeaderLines);
  while (pos < file.size && static_cast<int>(rows_.size()) < kMaxRows) {
    std::string line;
    const size_t step = ReadLine(text + pos, file.size - pos, &line);
    // A step of 0 jumps to the end of the text, since the loop would otherwise never finish.
    pos += step == 0 ? file.size - pos : step;
    Row row;
    GetField(line, &row.file, ',', 0);
    GetField(line, &row.lookup, ',', 1);
    if (row.file.empty() && row.lookup.empty()) continue;  // a blank line
    rows_.push_back(std::move(row));
  }
  // A picture that fails to load still keeps its row and a surface object, so later indexes do not
  // shift and Count() includes it.
  for (Row& row : rows_) {
    row.surface = std::make_unique<CDirectDrawSurface>();
    loader->LoadSurface(row.file, row.surface.get());
  }
  return Count();
}

int CPreloadList::Find(std::string_view name) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (SjisEqualNoCase(rows_[i].lookup, name)) return static_cast<int>(i);
  }
  return -1;
}

CDirectDrawSurface* CPreloadList::Surface(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return rows_[static_cast<size_t>(index)].surface.get();
}
