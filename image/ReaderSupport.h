#pragma once

#include <cstdint>
#include <span>

// Small routines the picture readers share: the view of a picture inside the caller's array,
// and little-endian numbers. Pure; any thread.
namespace ReaderSupport {

// The `length` bytes from `offset` of `bytes`: a negative length, or one past the end, runs to
// the end. False (and `view` untouched) for an offset outside the array.
inline bool View(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length,
                 std::span<const std::uint8_t>& view)
{
    const std::int64_t total = static_cast<std::int64_t>(bytes.size());
    if (offset < 0 || offset > total)
        return false;
    if (length < 0 || length > total - offset)
        length = total - offset;
    view = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return true;
}

inline std::uint16_t LittleEndian16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)
        | (std::uint32_t{p[3]} << 24);
}

} // namespace ReaderSupport
