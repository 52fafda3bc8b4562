/*
 * Copies a message page to and from its fixed byte form, field by field, so struct padding and the
 * machine's byte order don't affect the stored bytes. Writer and Reader each advance a bare
 * pointer, so a field's position follows purely from the order of the calls, and both functions
 * must list the same fields in the same order. Reading then terminates the texts and limits cell
 * counts and span indexes, with count settled first because the later limits depend on it.
 */
#include "presentation/message_record.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian field writer and reader over a fixed buffer.
class Writer {
 public:
  // Neither this class nor Reader checks bounds; the buffer must hold everything the calls add up
  // to.
  explicit Writer(uint8_t* out) : p_(out) {}
  void I32(int32_t v) {
    // Shifting the unsigned form gives defined bytes for negative values: -2 becomes FE FF FF FF,
    // and Reader::I32 reverses it.
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) *p_++ = static_cast<uint8_t>(u >> (8 * i));
  }
  void F32(float v) {
    int32_t bits;
    // Copies the bit pattern rather than converting the value, so the float comes back bit for
    // bit.
    std::memcpy(&bits, &v, 4);
    I32(bits);
  }
  void Bytes(const void* data, size_t n) {
    std::memcpy(p_, data, n);
    p_ += n;
  }

 private:
  uint8_t* p_;
};

class Reader {
 public:
  explicit Reader(const uint8_t* in) : p_(in) {}
  int32_t I32() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(*p_++) << (8 * i);
    return static_cast<int32_t>(u);
  }
  float F32() {
    int32_t bits = I32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  void Bytes(void* data, size_t n) {
    std::memcpy(data, p_, n);
    p_ += n;
  }

 private:
  const uint8_t* p_;
};

// N is deduced from the array, so the write always hits its last element. A text that fills the
// field loses its final byte.
template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

}  // namespace

// settings.vertical survives as part of the settings, while the record's own vertical goes back to
// 0.
void MessageRecord::Clear() {
  WindowSettings keep = settings;
  int32_t x = window_x, y = window_y;
  *this = MessageRecord{};
  settings = keep;
  window_x = x;
  window_y = y;
}

void WriteMessageRecord(const MessageRecord& r, uint8_t* out) {
  Writer w(out);
  for (const MessageCell& c : r.cells) {
    w.Bytes(c.bytes, 4);
    w.I32(c.kind);
    w.I32(c.size);
    w.I32(c.x);
    w.I32(c.y);
    // The unused fourth byte is stored too, which keeps the cell at 36 bytes and lets it read back
    // unchanged.
    uint8_t rgb[4] = {c.red, c.green, c.blue, c.unused};
    w.Bytes(rgb, 4);
    w.I32(c.line);
    w.I32(c.icon);
    w.I32(c.fade);
  }
  // The 400 cells before this take 14400 bytes. Everything up to and including typing comes to
  // 21172, then 8 bytes of window position and 80 of settings make 21260.
  w.I32(r.count);
  w.F32(r.column);
  for (int32_t h : r.line_height) w.I32(h);
  for (int32_t e : r.line_end) w.I32(e);
  for (const RubySpan& s : r.ruby) {
    w.I32(s.active);
    w.I32(s.first);
    w.I32(s.last);
    w.Bytes(s.text, kRubyTextSize);
    w.I32(s.x);
    w.I32(s.y);
    w.I32(s.fade);
  }
  w.I32(r.ruby_count);
  for (const ChoiceSpan& s : r.choices) {
    w.I32(s.active);
    w.I32(s.first);
    w.I32(s.end);
    w.Bytes(s.text, kChoiceTextSize);
  }
  w.I32(r.vertical);
  w.Bytes(r.speaker, kSpeakerNameSize);
  w.I32(r.typing);
  w.I32(r.window_x);
  w.I32(r.window_y);
  const WindowSettings& ws = r.settings;
  w.Bytes(ws.image, kWindowImageNameSize);
  w.I32(ws.hidden);
  w.I32(ws.fade);
  w.Bytes(ws.colour, 3);
  w.Bytes(ws.default_colour, 3);
  // With the two 3-byte colours these make 8 bytes, so font_size starts at offset 48 of the
  // settings.
  w.Bytes(ws.unused, 2);
  w.I32(ws.font_size);
  w.I32(ws.font_size2);
  w.I32(ws.default_size);
  w.I32(ws.default_size2);
  w.I32(ws.home_x);
  w.I32(ws.home_y);
  w.I32(ws.vertical);
  w.I32(ws.align);
}

bool ReadMessageRecord(const uint8_t* in, size_t size, MessageRecord* out) {
  // The only failure, tested before `out` is touched. A longer buffer is accepted and its extra
  // bytes are ignored.
  if (in == nullptr || size < MessageRecord::kStoredSize) return false;
  Reader rd(in);
  MessageRecord& r = *out;
  for (MessageCell& c : r.cells) {
    rd.Bytes(c.bytes, 4);
    c.kind = rd.I32();
    c.size = rd.I32();
    c.x = rd.I32();
    c.y = rd.I32();
    uint8_t rgb[4];
    rd.Bytes(rgb, 4);
    c.red = rgb[0];
    c.green = rgb[1];
    c.blue = rgb[2];
    c.unused = rgb[3];
    c.line = rd.I32();
    c.icon = rd.I32();
    c.fade = rd.I32();
    // Cell bytes are used as a string, so the fourth is forced to NUL whatever was stored.
    Terminate(c.bytes);
  }
  r.count = rd.I32();
  r.column = rd.F32();
  for (int32_t& h : r.line_height) h = rd.I32();
  for (int32_t& e : r.line_end) e = rd.I32();
  for (RubySpan& s : r.ruby) {
    s.active = rd.I32();
    s.first = rd.I32();
    s.last = rd.I32();
    rd.Bytes(s.text, kRubyTextSize);
    s.x = rd.I32();
    s.y = rd.I32();
    s.fade = rd.I32();
    Terminate(s.text);
  }
  r.ruby_count = rd.I32();
  for (ChoiceSpan& s : r.choices) {
    s.active = rd.I32();
    s.first = rd.I32();
    s.end = rd.I32();
    rd.Bytes(s.text, kChoiceTextSize);
    Terminate(s.text);
  }
  r.vertical = rd.I32();
  rd.Bytes(r.speaker, kSpeakerNameSize);
  Terminate(r.speaker);
  r.typing = rd.I32();
  r.window_x = rd.I32();
  r.window_y = rd.I32();
  WindowSettings& ws = r.settings;
  rd.Bytes(ws.image, kWindowImageNameSize);
  Terminate(ws.image);
  ws.hidden = rd.I32();
  ws.fade = rd.I32();
  rd.Bytes(ws.colour, 3);
  rd.Bytes(ws.default_colour, 3);
  rd.Bytes(ws.unused, 2);
  ws.font_size = rd.I32();
  ws.font_size2 = rd.I32();
  ws.default_size = rd.I32();
  ws.default_size2 = rd.I32();
  ws.home_x = rd.I32();
  ws.home_y = rd.I32();
  ws.vertical = rd.I32();
  ws.align = rd.I32();

  // Indexes from outside are brought inside the record.
  r.count = std::clamp(r.count, 0, kMessageCells);
  // Needs count already limited: std::clamp requires its lower bound not to exceed the upper,
  // which a negative count would break. A stored count of 500 with typing 450 becomes 400 and 400.
  r.typing = std::clamp(r.typing, 0, r.count);
  r.ruby_count = std::clamp(r.ruby_count, 0, kRubySpans);
  // last is inclusive, so with count 10 a span over cells 8 to 10 is switched off. Its indexes
  // stay as stored; inactive spans are not checked, so test active before using them.
  for (RubySpan& s : r.ruby)
    if (s.active && (s.first < 0 || s.last < s.first || s.last >= r.count)) s.active = 0;
  // Choice spans are trimmed rather than switched off. end may equal count, one past the last
  // cell: with count 10, first -3 and end 25 become 0 and 10.
  for (ChoiceSpan& s : r.choices) {
    s.first = std::clamp(s.first, 0, r.count);
    s.end = std::clamp(s.end, 0, r.count);
  }
  return true;
}
