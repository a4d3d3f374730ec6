#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Inflates a zlib-wrapped deflate stream (RFC 1950 wrapper around RFC 1951 data) into
// `output`, writing at most output.size() bytes from index 0. The two header bytes are passed
// over unchecked (no preset dictionary); the Adler-32 value after the data must match the
// bytes produced. `wideWindow` selects the 64 KiB-window variant of deflate (length symbol
// 285 then takes 16 extra bits); distance codes 30 and 31 of that variant are accepted in
// either mode.
//
// Returns true when the final block was decoded and its Adler-32 value matched. False for:
// block type 3; a stored block whose NLEN does not match or that does not fit the input or
// the output; an over-subscribed or incomplete code (a single one-bit code word, and a
// distance code without any code word, are accepted as zlib does); a bad repeat of code
// lengths; an undecodable code word; data that runs past the end of the input (the four
// bytes of the Adler-32 value included); a write beyond the output; a distance before the
// start of the output; an Adler-32 value that does not match (then `checksumFailed`, when
// given, is set true; it is false otherwise). `produced`, when given, receives the bytes
// written either way; bytes of `output` past them are left as they were. No shared state;
// any thread.
bool Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input,
             bool wideWindow = false, std::size_t* produced = nullptr, bool* checksumFailed = nullptr);

// Where the stream comes from when it arrives in pieces (the data of several chunks, a file
// read a block at a time): next() gives the following piece, empty once there is none. A
// piece stays readable until next() is called again.
class InflateInput
{
public:
    virtual ~InflateInput() = default;
    virtual std::span<const std::uint8_t> next() = 0;
};

// As above, over the pieces of `input` in turn, with the same results as over the joined
// bytes; a stored block cut short by the end of the input may leave the bytes it had copied
// counted in `produced`.
bool Inflate(std::span<std::uint8_t> output, InflateInput& input,
             bool wideWindow = false, std::size_t* produced = nullptr, bool* checksumFailed = nullptr);

// Adler-32 (RFC 1950) of `bytes` continued from `adler` (1 to start). Any thread.
std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes);
