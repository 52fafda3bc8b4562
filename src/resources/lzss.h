#pragma once
// The LZSS of the archives: a 4096-byte ring that starts zero-filled with its write position at 4078,
// flag bytes read least significant bit first (1 = literal byte, 0 = a two-byte reference), references of
// a 12-bit absolute ring position and a 4-bit length (3..18).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

inline constexpr size_t kLzssRingSize = 4096;
inline constexpr size_t kLzssRingStart = 4096 - 18;
inline constexpr size_t kLzssMinMatch = 3;
inline constexpr size_t kLzssMaxMatch = 18;

// Decodes into exactly `dst_size` bytes and returns how many were produced. Decoding stops as soon as
// dst_size bytes exist (also inside a reference); a stream that runs out earlier yields fewer, and the
// bytes it did not produce are set to 0.
size_t LzssDecode(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size);

// Encodes with a lazy longest-match search over the ring (references may point into its never-written
// zero area and may overlap the bytes they produce), so that LzssDecode gives back exactly the input.
// `progress`, when given, is called now and then with the number of input bytes done.
std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size,
                                const std::function<void(size_t done)>& progress = {});
