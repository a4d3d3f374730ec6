#pragma once

#include <cstddef>
#include <cstdint>

// Entry points of the fuzz targets, one input each; they return 0 and abort on a finding.
// The fuzzers (libFuzzer) and the replay test of the corpus folders call the same functions.

// Inflates the input with the own decoder and with zlib's uncompress: whatever zlib accepts
// the own decoder must accept, with the same bytes.
int FuzzInflateOne(const std::uint8_t* data, std::size_t size);

// Reads the input as a PNG picture through zlib and through the own inflate decoder: both
// must give the same status and pixels, and the pixels must be validly premultiplied.
int FuzzPngOne(const std::uint8_t* data, std::size_t size);

// The BMP, GIF and ICO readers and the whole loading chain on the input: a picture exactly when
// the answer says so, validly premultiplied, opaque when Alpha is false. The GIF reader's
// opaque pixels must have giflib's colours wherever giflib decodes the picture; the icon
// directory alone is judged as with a picture; the chain loads its kept bytes again to the
// same pixels.
int FuzzBmpOne(const std::uint8_t* data, std::size_t size);
int FuzzGifOne(const std::uint8_t* data, std::size_t size);
int FuzzIcoOne(const std::uint8_t* data, std::size_t size);
int FuzzChainOne(const std::uint8_t* data, std::size_t size);
