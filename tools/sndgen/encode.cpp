/*
 * Turns a block of 16-bit PCM into one complete encoded file in memory. The functions share no
 * state, and each replaces what `out` held before. Ogg and MP3 feed the samples to their library
 * in blocks and append whatever comes back, followed by a final flush for what the library still
 * holds. Plain WAVE is laid out by hand, while IMA-ADPCM lets libsndfile write through callbacks
 * that treat the vector as a seekable file.
 */
#include "encode.h"

#include <lame/lame.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace sndgen {

// Follows the fixed order of libvorbis: info, comment, analysis state and block are set up, the
// headers go out, and then the audio. `loop_start` is written as decimal text and counts sample
// frames.
bool EncodeOgg(const Pcm& pcm, float quality, std::vector<uint8_t>* out, std::string* error, int64_t loop_start) {
  out->clear();
  vorbis_info info;
  vorbis_info_init(&info);
  // Only `info` exists at this point, so it is all that has to be released on refusal.
  if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&info);
    *error = "vorbisenc refused the format";
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "ferro-sndgen");
  if (loop_start >= 0) vorbis_comment_add_tag(&comment, "LOOPSTART", std::to_string(loop_start).c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed serial number: the same recipe gives the same file.
  ogg_stream_init(&stream, 0x46657272);
  auto write_page = [&](const ogg_page& page) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
  };
  // Vorbis needs its three header packets ahead of any audio. The flush after them closes the page
  // even if it is not full, so the audio starts on a fresh page as the Ogg mapping demands.
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) write_page(page);

  const size_t frames = pcm.Frames();
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // A count of 0 means all input has been handed over, and passing that 0 on tells the encoder
    // that the stream ends. 10000 frames go in as 4096, 4096, 1808 and 0; an empty Pcm goes
    // straight to 0.
    size_t n = frames - done < 4096 ? frames - done : 4096;
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      // libvorbis takes one float array per channel, so the interleaved samples are split up and
      // scaled: -32768 becomes -1.0.
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < pcm.channels; ++c)
          buffer[c][i] = pcm.samples[(done + i) * static_cast<size_t>(pcm.channels) + static_cast<size_t>(c)] / 32768.f;
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    // One block of input may complete no analysis block or several, hence the nested loops. The
    // packets come from the bitrate manager, which is why vorbis_analysis gets no packet of its
    // own.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (!eos && ogg_stream_pageout(&stream, &page)) {
          write_page(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // The last page is usually not full and pageout would hold it back, so it is forced out here.
    // Setting `eos` ends the loop even if no page carried the end mark.
    if (n == 0) {
      while (ogg_stream_flush(&stream, &page)) write_page(page);
      eos = true;
    }
  }
  // Released in reverse order of set-up; `info` goes last because the analysis state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

// Encodes at the input's own rate, so LAME does not resample. Every exit after lame_init has to
// close the handle.
bool EncodeMp3(const Pcm& pcm, int kbps, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  lame_global_flags* lame = lame_init();
  if (!lame) {
    *error = "lame_init failed";
    return false;
  }
  lame_set_in_samplerate(lame, pcm.rate);
  lame_set_out_samplerate(lame, pcm.rate);
  lame_set_num_channels(lame, pcm.channels);
  lame_set_mode(lame, pcm.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  lame_set_VBR(lame, vbr_off);
  // With the tag on, LAME would put an extra frame at the front that has to be filled in after
  // encoding.
  lame_set_bWriteVbrTag(lame, 0);
  lame_set_quality(lame, 5);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    *error = "lame refused the format";
    return false;
  }
  const size_t frames = pcm.Frames();
  // LAME's worst case for n samples is 1.25 * n + 7200 bytes: 17440 for 8192, doubled here to
  // 34880.
  std::vector<uint8_t> chunk(static_cast<size_t>(1.25 * 8192 + 7200) * 2);
  std::vector<int16_t> left(8192), right(8192);
  for (size_t done = 0; done < frames;) {
    size_t n = frames - done < 8192 ? frames - done : 8192;
    int got;
    // Interleaved stereo advances two values per frame, hence 2 * done; mono goes in as the left
    // channel alone.
    if (pcm.channels == 2) {
      got = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.samples.data() + 2 * done), static_cast<int>(n),
                                           chunk.data(), static_cast<int>(chunk.size()));
    } else {
      got = lame_encode_buffer(lame, pcm.samples.data() + done, nullptr, static_cast<int>(n), chunk.data(),
                               static_cast<int>(chunk.size()));
    }
    // Negative means failure. Zero is normal, since LAME keeps samples back until a frame is full.
    if (got < 0) {
      lame_close(lame);
      *error = "lame failed";
      return false;
    }
    out->insert(out->end(), chunk.data(), chunk.data() + got);
    done += n;
  }
  // Brings out the frames LAME still holds; without it the end of the sound would be missing.
  int got = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
  if (got > 0) out->insert(out->end(), chunk.data(), chunk.data() + got);
  lame_close(lame);
  return true;
}

// Writes a 44-byte header and then the samples, byte by byte in little-endian order whatever the
// host's order is.
void EncodeWav(const Pcm& pcm, std::vector<uint8_t>* out) {
  uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
  out->assign(44 + data, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(out->data(), "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 44 + data - 8.
  put32(4, 36 + data);
  std::memcpy(out->data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, static_cast<uint32_t>(pcm.channels));
  put32(24, static_cast<uint32_t>(pcm.rate));
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  put32(28, static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
  put16(32, static_cast<uint32_t>(pcm.channels * 2));
  put16(34, 16);
  std::memcpy(out->data() + 36, "data", 4);
  put32(40, data);
  for (size_t i = 0; i < pcm.samples.size(); ++i) put16(44 + 2 * i, static_cast<uint16_t>(pcm.samples[i]));
}

namespace {
// A vector posing as an open file for libsndfile. It does not own the bytes, and `position` is the
// offset of the next read or write.
struct VirtualFile {
  std::vector<uint8_t>* bytes;
  sf_count_t position = 0;
};
sf_count_t VLength(void* p) { return static_cast<sf_count_t>(static_cast<VirtualFile*>(p)->bytes->size()); }
// May move past the end: a read there returns 0, and a write there fills the gap with zeros.
sf_count_t VSeek(sf_count_t offset, int whence, void* p) {
  auto* f = static_cast<VirtualFile*>(p);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : VLength(p);
  f->position = base + offset;
  return f->position;
}
sf_count_t VRead(void* out, sf_count_t n, void* p) {
  auto* f = static_cast<VirtualFile*>(p);
  sf_count_t left = VLength(p) - f->position;
  if (n > left) n = left;
  if (n <= 0) return 0;
  std::memcpy(out, f->bytes->data() + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}
// Overwrites in place and grows the vector only when the write passes its end, so libsndfile can
// go back to the header without cutting off the audio behind it.
sf_count_t VWrite(const void* in, sf_count_t n, void* p) {
  auto* f = static_cast<VirtualFile*>(p);
  size_t end = static_cast<size_t>(f->position + n);
  if (end > f->bytes->size()) f->bytes->resize(end);
  std::memcpy(f->bytes->data() + f->position, in, static_cast<size_t>(n));
  f->position += n;
  return n;
}
sf_count_t VTell(void* p) { return static_cast<VirtualFile*>(p)->position; }
}  // namespace

bool EncodeImaAdpcmWav(const Pcm& pcm, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  VirtualFile file{out};
  SF_VIRTUAL_IO io = {&VLength, &VSeek, &VRead, &VWrite, &VTell};
  SF_INFO info{};
  info.samplerate = pcm.rate;
  info.channels = pcm.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
  // `file` is handed to each callback, so it has to live until sf_close.
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sf) {
    *error = sf_strerror(nullptr);
    return false;
  }
  sf_writef_short(sf, pcm.samples.data(), static_cast<sf_count_t>(pcm.Frames()));
  // Closing writes the last, partly filled block and the final header, so `out` is complete only
  // after this.
  sf_close(sf);
  return true;
}

}  // namespace sndgen
