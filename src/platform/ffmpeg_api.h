#pragma once
// The FFmpeg functions the movie decoder and writer call, loaded from the libraries on first use.
//
// The FFmpeg libraries bring about a hundred and thirty further libraries with them (codecs, network,
// graphics); loading and relocating them took a third of the game's start-up although most sessions never
// play a movie. So the program is not linked with them: the first movie opened loads the five libraries of
// the major versions the program was compiled against (the same ABI a link would have used) and takes
// every function below from them. Types, constants and inline helpers still come from the headers.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::ffmpeg {

enum Library { kUtil, kResample, kScale, kCodec, kFormat, kLibraryCount };

// X(library, function) for every function taken from the libraries.
#define FERRO_FFMPEG_FUNCTIONS(X)            \
  X(kUtil, av_strerror)                      \
  X(kUtil, av_log_set_level)                 \
  X(kUtil, av_malloc)                        \
  X(kUtil, av_free)                          \
  X(kUtil, av_freep)                         \
  X(kUtil, av_rescale)                       \
  X(kUtil, av_rescale_q)                     \
  X(kUtil, av_frame_alloc)                   \
  X(kUtil, av_frame_free)                    \
  X(kUtil, av_frame_unref)                   \
  X(kUtil, av_frame_get_buffer)              \
  X(kUtil, av_frame_make_writable)           \
  X(kUtil, av_channel_layout_copy)           \
  X(kResample, swr_alloc_set_opts2)          \
  X(kResample, swr_init)                     \
  X(kResample, swr_free)                     \
  X(kResample, swr_convert)                  \
  X(kResample, swr_get_out_samples)          \
  X(kScale, sws_getContext)                  \
  X(kScale, sws_getCachedContext)            \
  X(kScale, sws_freeContext)                 \
  X(kScale, sws_scale)                       \
  X(kCodec, avcodec_find_decoder)            \
  X(kCodec, avcodec_find_encoder)            \
  X(kCodec, avcodec_alloc_context3)          \
  X(kCodec, avcodec_free_context)            \
  X(kCodec, avcodec_parameters_to_context)   \
  X(kCodec, avcodec_parameters_from_context) \
  X(kCodec, avcodec_open2)                   \
  X(kCodec, avcodec_flush_buffers)           \
  X(kCodec, avcodec_send_packet)             \
  X(kCodec, avcodec_receive_frame)           \
  X(kCodec, avcodec_send_frame)              \
  X(kCodec, avcodec_receive_packet)          \
  X(kCodec, av_packet_alloc)                 \
  X(kCodec, av_packet_free)                  \
  X(kCodec, av_packet_unref)                 \
  X(kCodec, av_packet_rescale_ts)            \
  X(kFormat, avformat_alloc_context)         \
  X(kFormat, avformat_free_context)          \
  X(kFormat, avformat_open_input)            \
  X(kFormat, avformat_close_input)           \
  X(kFormat, avformat_find_stream_info)      \
  X(kFormat, avformat_alloc_output_context2) \
  X(kFormat, avformat_new_stream)            \
  X(kFormat, avformat_write_header)          \
  X(kFormat, av_find_best_stream)            \
  X(kFormat, av_guess_frame_rate)            \
  X(kFormat, av_read_frame)                  \
  X(kFormat, av_seek_frame)                  \
  X(kFormat, av_interleaved_write_frame)     \
  X(kFormat, av_write_trailer)               \
  X(kFormat, avio_alloc_context)             \
  X(kFormat, avio_context_free)              \
  X(kFormat, avio_open)                      \
  X(kFormat, avio_closep)

struct Api {
#define FERRO_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  FERRO_FFMPEG_FUNCTIONS(FERRO_FFMPEG_POINTER)
#undef FERRO_FFMPEG_POINTER
};

// The file names the libraries are loaded by: "libavutil.so.57" and so on, from the headers' versions.
struct LibraryNames {
  std::string names[kLibraryCount];
};
LibraryNames CompiledLibraryNames();

// Loads the libraries and fills *api; false and the reason (the library or function missing) when one of
// them cannot be loaded. Libraries that loaded stay loaded.
bool LoadApi(const LibraryNames& names, Api* api, std::string* error);

// The functions, loaded once for the process by the first call (later calls return the same table, or
// null and the same reason). Safe to call from any thread.
const Api* Functions(std::string* error = nullptr);

// The table after a successful Functions(): for the code that only runs once a movie or writer exists.
const Api& ff();

}  // namespace platform::ffmpeg
