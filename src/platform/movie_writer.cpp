// MPEG-1 pictures and MP2 sound in an MPEG program stream, for the movie files the game builder renders.

#include <cstdio>
#include <cstring>

#include "platform/movie_decoder.h"

#include "platform/ffmpeg_api.h"

namespace platform {

using ffmpeg::ff;

// Pictures and sound go through their encoders into Send, which hands the packets to the container
// writer. All output goes to a temporary file that gets its final name in Finish, so a broken-off
// movie never appears under that name. The streams belong to format; the other FFmpeg objects are
// freed one by one.
struct MovieWriter::Impl {
  std::string path, temporary, error;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* sound_stream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int width = 0, height = 0;
  // Timestamps for the next picture and the next sound block, counted in pictures and in sample
  // frames, to match the time bases 1/fps and 1/rate of the encoders.
  int64_t next_picture = 0, next_sample = 0;
  std::vector<int16_t> pending;  // sound not yet a whole codec frame
  // True from the creation of the temporary file until Finish closes it.
  bool open = false;

  ~Impl() {
    // A writer destroyed without Finish leaves no file behind. The file is closed before format is
    // freed because its handle is stored there.
    if (open) {
      ff().avio_closep(&format->pb);
      std::remove(temporary.c_str());
    }
    ff().sws_freeContext(scaler);
    ff().av_packet_free(&packet);
    ff().av_frame_free(&picture);
    ff().av_frame_free(&samples);
    ff().avcodec_free_context(&video);
    ff().avcodec_free_context(&sound);
    if (format) ff().avformat_free_context(format);
  }

  // Always returns false, so a caller can report and leave in one statement. A code of 0 means
  // that FFmpeg has no reason to add.
  bool Fail(const std::string& what, int code = 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (code) ff().av_strerror(code, text, sizeof text);
    error = code ? what + ": " + text : what;
    return false;
  }

  // A null frame tells the encoder that its input has ended and brings out the packets it still
  // holds. The one packet object is reused, since the interleaved write takes over its contents
  // and leaves it blank.
  bool Send(AVCodecContext* context, AVStream* stream, AVFrame* frame) {
    int result = ff().avcodec_send_frame(context, frame);
    if (result < 0) return Fail("cannot encode", result);
    while ((result = ff().avcodec_receive_packet(context, packet)) == 0) {
      // Writing the header may give the stream another time base than the encoder's. Picture 1 at
      // 25 fps becomes 3600 if the stream counts in 1/90000 s.
      ff().av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = ff().av_interleaved_write_frame(format, packet);
      if (result < 0) return Fail("cannot write the movie", result);
    }
    // Both codes are the normal end of the loop: the encoder wants more input, or it has been
    // flushed completely.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? true : Fail("cannot encode", result);
  }

  // Creates the file last, so that a missing encoder or a refused setting fails before anything is
  // on disk.
  bool Setup(int fps, int rate) {
    // This setting holds for the whole process, not just for this writer.
    ff().av_log_set_level(AV_LOG_QUIET);
    // The container is named explicitly because the temporary name's ending does not tell it.
    if (ff().avformat_alloc_output_context2(&format, nullptr, "mpeg", temporary.c_str()) < 0 || !format) {
      return Fail("no MPEG program stream writer");
    }
    const AVCodec* codec = ff().avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return Fail("no MPEG-1 encoder");
    video_stream = ff().avformat_new_stream(format, nullptr);
    video = ff().avcodec_alloc_context3(codec);
    if (!video_stream || !video) return Fail("out of memory");
    video->width = width;
    video->height = height;
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->gop_size = 15;
    video->max_b_frames = 0;
    video->bit_rate = static_cast<int64_t>(width) * height * fps / 4;
    video->rc_max_rate = 0;
    // Constant quality: the quantiser stays at 3 and the size of the pictures varies. FFmpeg takes
    // the value in its lambda units, hence the factor.
    video->flags |= AV_CODEC_FLAG_QSCALE;
    video->global_quality = FF_QP2LAMBDA * 3;
    int result = ff().avcodec_open2(video, codec, nullptr);
    if (result < 0) return Fail("cannot open the MPEG-1 encoder", result);
    ff().avcodec_parameters_from_context(video_stream->codecpar, video);
    video_stream->time_base = video->time_base;

    if (rate > 0) {
      const AVCodec* mp2 = ff().avcodec_find_encoder(AV_CODEC_ID_MP2);
      if (!mp2) return Fail("no MP2 encoder");
      sound_stream = ff().avformat_new_stream(format, nullptr);
      sound = ff().avcodec_alloc_context3(mp2);
      if (!sound_stream || !sound) return Fail("out of memory");
      sound->sample_fmt = AV_SAMPLE_FMT_S16;
      sound->sample_rate = rate;
      // MP2 has no 192 kbit/s setting at its lower sample rates, so those get half.
      sound->bit_rate = rate >= 32000 ? 192000 : 96000;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      ff().av_channel_layout_copy(&sound->ch_layout, &stereo);
      sound->time_base = AVRational{1, rate};
      result = ff().avcodec_open2(sound, mp2, nullptr);
      if (result < 0) return Fail("cannot open the MP2 encoder", result);
      ff().avcodec_parameters_from_context(sound_stream->codecpar, sound);
      sound_stream->time_base = sound->time_base;
      samples = ff().av_frame_alloc();
      if (!samples) return Fail("out of memory");
      samples->format = AV_SAMPLE_FMT_S16;
      // The block length is known only once the encoder has been opened.
      samples->nb_samples = sound->frame_size;
      samples->sample_rate = rate;
      ff().av_channel_layout_copy(&samples->ch_layout, &stereo);
      if (ff().av_frame_get_buffer(samples, 0) < 0) return Fail("out of memory");
    }
    picture = ff().av_frame_alloc();
    packet = ff().av_packet_alloc();
    if (!picture || !packet) return Fail("out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (ff().av_frame_get_buffer(picture, 0) < 0) return Fail("out of memory");
    scaler = ff().sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
    if (!scaler) return Fail("no colour converter");
    result = ff().avio_open(&format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return Fail("cannot create " + temporary, result);
    // Set before the header is written, so that a failure there still closes and deletes the file.
    open = true;
    result = ff().avformat_write_header(format, nullptr);
    if (result < 0) return Fail("cannot write the movie header", result);
    return true;
  }

  // Encodes whole blocks and keeps the rest for the next call. With 1152 frames a block is 2304
  // values: 5000 pending values make two blocks and leave 392. At the end those 392 go out in a
  // block filled up with silence.
  bool FlushSound(bool final) {
    if (!sound) return true;
    size_t block = static_cast<size_t>(sound->frame_size) * 2;
    while (pending.size() >= block || (final && !pending.empty())) {
      // The encoder may still hold a reference to the last block; this gives the frame a buffer of
      // its own before it is overwritten.
      if (ff().av_frame_make_writable(samples) < 0) return Fail("out of memory");
      size_t n = std::min(block, pending.size());
      std::memset(samples->data[0], 0, block * 2);
      std::memcpy(samples->data[0], pending.data(), n * 2);
      pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(n));
      samples->pts = next_sample;
      next_sample += sound->frame_size;
      if (!Send(sound, sound_stream, samples)) return false;
    }
    return true;
  }
};

MovieWriter::MovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MovieWriter::~MovieWriter() = default;
const std::string& MovieWriter::Error() const { return impl_->error; }

std::unique_ptr<MovieWriter> MovieWriter::Create(const std::string& utf8_path, int width, int height, int fps,
                                                 int sample_rate, std::string* error) {
  if (!ffmpeg::Functions(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->path = utf8_path;
  impl->temporary = utf8_path + ".writing";
  impl->width = width;
  impl->height = height;
  // Both sides must be even because the encoder's picture format stores one colour sample for each
  // 2 x 2 pixels. The bitwise or is odd as soon as one side is odd.
  if (width <= 0 || height <= 0 || (width | height) & 1 || fps <= 0) {
    impl->Fail("the picture size must be even and the rate positive");
  } else if (impl->Setup(fps, sample_rate)) {
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(impl)));
  }
  // The message is copied out here because impl, with any file it opened, goes away on return.
  if (error) *error = impl->error;
  return nullptr;
}

bool MovieWriter::AddFrame(const uint8_t* bgr, int pitch) {
  Impl& m = *impl_;
  if (ff().av_frame_make_writable(m.picture) < 0) return m.Fail("out of memory");
  const uint8_t* planes[1] = {bgr};
  int pitches[1] = {pitch};
  ff().sws_scale(m.scaler, planes, pitches, 0, m.height, m.picture->data, m.picture->linesize);
  // Pictures carry no time of their own, so the caller has to deliver one for every 1/fps seconds.
  m.picture->pts = m.next_picture++;
  return m.Send(m.video, m.video_stream, m.picture);
}

// Any number of frames may be passed, as FlushSound cuts them into blocks. A movie without sound
// accepts the call and ignores it.
bool MovieWriter::AddSound(const int16_t* samples, size_t frames) {
  Impl& m = *impl_;
  if (!m.sound) return true;
  m.pending.insert(m.pending.end(), samples, samples + frames * 2);
  return m.FlushSound(false);
}

// Works once; a second call returns false. No pictures or sound may be added afterwards, since the
// file is closed.
bool MovieWriter::Finish() {
  Impl& m = *impl_;
  if (!m.open) return false;
  // The remaining sound must be encoded before the encoders are flushed, because a flushed encoder
  // takes no more frames. The chain stops at the first failure, which keeps its message.
  bool ok = m.FlushSound(true) && m.Send(m.video, m.video_stream, nullptr) &&
            (!m.sound || m.Send(m.sound, m.sound_stream, nullptr));
  if (ok) {
    int result = ff().av_write_trailer(m.format);
    if (result < 0) ok = m.Fail("cannot finish the movie", result);
  }
  // Closed on failure too, and before the rename, so that everything buffered has been written
  // when the final name appears.
  ff().avio_closep(&m.format->pb);
  m.open = false;
  if (ok && std::rename(m.temporary.c_str(), m.path.c_str()) != 0) ok = m.Fail("cannot rename " + m.temporary);
  if (!ok) std::remove(m.temporary.c_str());
  return ok;
}

}  // namespace platform
