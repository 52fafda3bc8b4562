/*
 * Plays one movie at a time from the movie folder and copies its frames onto a target surface or
 * the display's secondary surface. Play checks the name, opens a decoder stream, remakes the
 * target, joins the task list and starts the stream. From then on FrameStep advances the stream
 * once per call, copies the picture when draw_ is 1 and either restarts a looping movie or ends it
 * with Stop(0). A skip by click or key does not stop the stream itself: OnMessage sets ended_, and
 * the next FrameStep acts on it. The stream pointer is the test for a loaded movie, so the pause,
 * size and volume calls do nothing or return 0 without one.
 */
#include "presentation/movie_player.h"

#include <algorithm>
#include <cstring>

#include "core/constants.h"
#include "core/log.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "graphics/picture_loader.h"
#include "graphics/pixel_format.h"
#include "platform/audio_device.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/movie_decoder.h"
#include "platform/shell.h"
#include "resources/game_files.h"

namespace presentation {

namespace {

// Case-sensitive: "op.bmp" matches, "op.BMP" does not and is opened as an ordinary movie file.
bool HasBmpExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot) == ".bmp";
}

}  // namespace

CMovieDxShow::CMovieDxShow() {
  SetName(kTaskName);
  SetReceiverName("CMovieDxShow");
  SetHandler(0, &CMovieDxShow::ResetEndMark);
  SetHandler(1, &CMovieDxShow::FrameStep);
}

CMovieDxShow::~CMovieDxShow() {
  // The task list must not keep a pointer to a destroyed player, so it leaves the list here if it
  // is still in it.
  if (services_.tasks && services_.tasks->Contains(this)) services_.tasks->Unlink(this);
}

bool CMovieDxShow::MovieFileName(std::string_view path, std::string* name) {
  for (std::string_view folder : {"movie\\", "movie/"}) {
    // The path must be longer than the folder, so rest holds at least one character and
    // rest.front() below is valid. "movie\op.mpg" yields "op.mpg"; "movie\a\op.mpg" fails on the
    // second separator.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder) {
      std::string_view rest = path.substr(folder.size());
      if (rest.find_first_of("\\/:") != std::string_view::npos || rest.find("..") != std::string_view::npos ||
          rest.front() == '.' || rest.find('\0') != std::string_view::npos) {
        return false;
      }
      *name = std::string(rest);
      return true;
    }
  }
  return false;
}

bool CMovieDxShow::RevealDisguised(std::vector<uint8_t>* bytes, size_t key_size) {
  // A key size of 0 means there is no key picture. A file longer than twice the key size also
  // keeps the two memcpy ranges below from overlapping.
  if (key_size == 0 || bytes->size() <= 2 * key_size) return false;
  uint8_t* data = bytes->data();
  const size_t tail = bytes->size() - key_size;
  // With a key size of 4 and a file of 20 bytes, bytes 16..19 move to 0..3 and 16..19 become zero.
  // The length stays 20.
  std::memcpy(data, data + tail, key_size);
  std::memset(data + tail, 0, key_size);
  return true;
}

std::unique_ptr<platform::MovieDecoder> CMovieDxShow::OpenStream(const std::string& name, std::string* error,
                                                                 bool* missing) {
  CGameFiles* files = services_.files;
  platform::MovieOptions options;
  // The decoder must deliver pixels in the display's format, because CopyFrame copies rows without
  // converting them. Before a display format is set, both places fall back to the same 888 format.
  options.pixel_format =
      graphics::DisplayFormat() == graphics::kFormatNone ? graphics::kFormat888 : graphics::DisplayFormat();
  options.audio = services_.audio ? services_.audio : platform::GetAudioDevice();
  options.volume = volume_;
  auto data_path = [files](const std::string& file) {
    return files ? files->DataPath("movie/" + file) : "movie/" + file;
  };
  *missing = false;
  std::string file = name;
  if (HasBmpExtension(name)) {
    // A disguised movie: restored in memory from the key picture's size; without the ".bmp" file (or
    // without a key picture) the ".mpg" of the same name plays instead.
    std::vector<uint8_t> bytes;
    const std::string& key = files ? files->Profile().movie_key_picture : std::string();
    // A size of 0, from an absent file service or key name, makes RevealDisguised refuse, which
    // leads to the ".mpg" fallback.
    size_t key_size = files && !key.empty() ? files->GetFileSize(key, kSlotPictures) : 0;
    if (platform::ReadWholeFile(data_path(name), &bytes) && RevealDisguised(&bytes, key_size)) {
      // Set before the decoder has accepted the data; Play clears it again when no stream comes
      // back.
      disguised_ = 1;
      return platform::MovieDecoder::OpenMemory(std::move(bytes), options, error);
    }
    // HasBmpExtension has confirmed the four-character ending, so "op.bmp" becomes "op.mpg".
    file = name.substr(0, name.size() - 4) + ".mpg";
  }
  std::string disk = platform::DiskPath(data_path(file));
  // An absent file is reported through missing, apart from a decoder failure, so that Play can
  // show a different message for each.
  if (!platform::PathExists(data_path(file))) {
    *missing = true;
    return nullptr;
  }
  return platform::MovieDecoder::OpenFile(disk, options, error);
}

int CMovieDxShow::Play(std::string_view path, int draw, CDirectDrawSurface* target) {
  // Movies off: the caller learns at once that nothing plays; a movie that plays goes on.
  if (services_.files && !services_.files->MoviesEnabled()) {
    draw_ = draw;
    ended_ = 1;
    return 0;
  }
  // The quiet stop drops the old stream and still image but leaves the task list entry alone, so a
  // running player is not unlinked and inserted again.
  Stop(1);
  draw_ = draw;
  target_ = target;
  disguised_ = 0;
  std::string name;
  if (path.size() >= kMaxPath || !MovieFileName(path, &name)) {
    EngineLog().Write("movie: \"" + std::string(path) + "\" is not a file of the movie folder; not played");
    return 0;
  }
  std::string error;
  bool missing = false;
  stream_ = OpenStream(name, &error, &missing);
  if (missing) {
    EngineLog().Write("movie: " + std::string(path) + " not found");
    platform::MessageBox(nullptr, "ムービーファイルが見当たりません。", "ERROR",
                         platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  if (!stream_) {
    EngineLog().Write("movie: " + std::string(path) + " cannot be played: " + error);
    platform::MessageBox(nullptr, "ムービー再生で初期化エラーが発生しました。", "ERROR.DxShow",
                         platform::MB_OK | platform::MB_ICONERROR);
    disguised_ = 0;
    return 0;
  }
  // Sized only after the stream has opened, since the dimensions come from it; a failed Play
  // leaves the target's surface as it was.
  if (target_) {
    target_->Release();
    target_->Create(stream_->Width(), stream_->Height());
  }
  // Start: the receiver and the task, then the stream.
  running_ = Start(kPriority) == CTaskList::kInserted || running_;
  stopped_ = 0;
  Begin();
  path_ = std::string(path);
  skipped_ = 0;
  // Stop(1) above set ended_ to 1, and FrameStep would stop the new movie at its first step if it
  // stayed so.
  ended_ = 0;
  return 1;
}

void CMovieDxShow::Begin() {
  if (!stream_) return;
  stream_->SetVolume(volume_);
  stream_->Start();
}

void CMovieDxShow::ReleaseStream() { stream_.reset(); }

void CMovieDxShow::Stop(int quiet) {
  ReleaseStream();
  // A quiet stop skips this block, so loop_ and stopped_ keep their values; a full stop clears
  // loop_, and a caller that wants looping must set it again.
  if (!quiet && running_) {
    if (services_.tasks && services_.tasks->Contains(this)) services_.tasks->Unlink(this);
    MarkRemoved();
    running_ = false;
    stopped_ = 1;
    loop_ = 0;
  }
  ended_ = 1;
  // The file was only read: nothing to put back.
  if (still_.HasSurface()) still_.Release();
}

void CMovieDxShow::Pause() {
  if (stream_) stream_->Pause();
}

void CMovieDxShow::Continue() {
  if (stream_) stream_->Resume();
}

bool CMovieDxShow::IsPaused() const { return stream_ && stream_->Paused(); }
int CMovieDxShow::MovieWidth() const { return stream_ ? stream_->Width() : 0; }
int CMovieDxShow::MovieHeight() const { return stream_ ? stream_->Height() : 0; }
uint64_t CMovieDxShow::FramesShown() const { return stream_ ? stream_->FramesShown() : 0; }

void CMovieDxShow::SetVolume(int32_t volume) {
  // Volumes run from kSilentVolume up to 0, the loudest. The clamped value is kept, so it also
  // applies to a movie opened later.
  volume_ = std::clamp(volume, platform::kSilentVolume, 0);
  if (stream_) stream_->SetVolume(volume_);
}

void CMovieDxShow::SetStillImage(std::string_view name) {
  // Stop releases the still image, and Play calls Stop, so a still meant for a new movie has to be
  // set after Play.
  if (still_.HasSurface()) still_.Release();
  if (services_.pictures) services_.pictures->LoadSurface(name, &still_);
}

int CMovieDxShow::CopyFrame(CDirectDrawSurface* target, int x, int y, int width, int height, int source_x,
                            int source_y) {
  if (!target || !target->HasSurface() || !stream_ || !stream_->Pixels()) return 0;
  int format = target->Format() == graphics::kFormatNone ? graphics::kFormat888 : target->Format();
  int expected = graphics::DisplayFormat() == graphics::kFormatNone ? graphics::kFormat888 : graphics::DisplayFormat();
  // Rows are copied byte for byte, so a target in another pixel format is refused rather than
  // filled with wrong colours.
  if (format != expected) return 0;
  // Clip the source rectangle to the movie and the destination to the target.
  if (source_x < 0) width += source_x, x -= source_x, source_x = 0;
  // A negative start on one side shrinks the size and moves the other side by the same amount.
  // With y = -10 and height 100, the copy takes 90 rows from source row 10 to target row 0.
  if (source_y < 0) height += source_y, y -= source_y, source_y = 0;
  if (x < 0) width += x, source_x -= x, x = 0;
  if (y < 0) height += y, source_y -= y, y = 0;
  width = std::min({width, stream_->Width() - source_x, target->Width() - x});
  height = std::min({height, stream_->Height() - source_y, target->Height() - y});
  // Nothing left after clipping still counts as success; 0 is kept for an unusable target or a
  // missing frame.
  if (width <= 0 || height <= 0) return 1;
  const int bpp = graphics::BytesPerPixel(format);
  const uint8_t* src = stream_->Pixels();
  uint8_t* dst = target->Lock();
  for (int row = 0; row < height; ++row) {
    std::memcpy(
        dst + static_cast<ptrdiff_t>(y + row) * target->Pitch() + static_cast<ptrdiff_t>(x) * bpp,
        src + static_cast<ptrdiff_t>(source_y + row) * stream_->Pitch() + static_cast<ptrdiff_t>(source_x) * bpp,
        static_cast<size_t>(width) * static_cast<size_t>(bpp));
  }
  target->MarkDirty(x, y, x + width, y + height);
  return 1;
}

void CMovieDxShow::ResetEndMark() {
  if (reset_request_) {
    reset_request_ = 0;
    stopped_ = 0;
  }
}

void CMovieDxShow::FrameStep() {
  // The same request is honoured here as in ResetEndMark, so one raised between the two phases
  // takes effect in this step.
  if (reset_request_) {
    reset_request_ = 0;
    stopped_ = 0;
  }
  if (stopped_ || !stream_) return;
  stream_->Update();
  if (draw_ == 1) {
    CDirectDrawSurface* target = target_;
    if (!target && services_.display) target = &services_.display->Secondary();
    CopyFrame(target, 0, 0, kFrameWidth, kFrameHeight, 0, 0);
  }
  if (!stream_->AtEnd() && ended_ != 1) return;
  // A movie marked as ended is not restarted even when loop_ is set, so ended_ wins over looping.
  if (loop_ && ended_ != 1) {
    stream_->Restart();
    return;
  }
  Stop(0);
}

int CMovieDxShow::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM wparam, platform::LPARAM) {
  const bool release =
      (message == platform::WM_KEYUP && platform::IsConfirmKey(wparam)) || message == platform::WM_LBUTTONUP;
  // Skipping reacts to the release of the key or button, not the press, and a looping movie cannot
  // be skipped.
  if (!release || skippable_ != 1 || loop_ != 0) return 0;
  if (services_.yes_no_open && services_.yes_no_open()) return 0;
  skipped_ = 1;
  ended_ = 1;
  target_ = nullptr;
  return 1;
}

}  // namespace presentation
