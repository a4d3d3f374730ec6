#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a 16-bit Windows metafile, with or without its placeable header, into its records.
// A pure function from bytes to {status, value}: every size is checked before use, input
// over the limit is refused before anything is allocated, and any inconsistency fails.
namespace zebrik {

struct WmfRecord {
    uint16_t function = 0;
    std::vector<uint16_t> params;

    int16_t Param(size_t i) const { return i < params.size() ? static_cast<int16_t>(params[i]) : 0; }
    uint32_t Colour(size_t i) const;        // two words from i, low word first
    std::string Bytes(size_t firstWord, size_t count) const;
};

struct WmfMetafile {
    bool placeable = false;
    int16_t bounds[4] = {0, 0, 0, 0};       // placeable: left, top, right, bottom
    uint16_t unitsPerInch = 0;              // placeable only
    uint16_t type = 0;                      // 1 memory, 2 disk
    uint16_t objects = 0;
    uint32_t maxRecord = 0;                 // words
    std::vector<WmfRecord> records;         // without the end record
};

enum class WmfStatus { Ok, TooLarge, Truncated, BadPlaceableHeader, BadHeader, BadRecord, NoEndRecord };

struct WmfParseResult {
    WmfStatus status = WmfStatus::Ok;
    WmfMetafile value;
};

inline constexpr size_t Default_Metafile_Limit = 16u << 20;

WmfParseResult Parse_Metafile(const uint8_t* data, size_t size, size_t limit = Default_Metafile_Limit);

} // namespace zebrik
