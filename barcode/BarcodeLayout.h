#pragma once

#include "Code39Symbol.h"
#include "Zebrik.h"

#include <cstdint>
#include <string>
#include <vector>

// The geometry of one symbol, from the parameter block to the metafile's records. Lengths
// are hundredths of a millimetre; y runs from 0 at the top to negative values downwards.
namespace zebrik {

struct Barcode_Layout {
    int32_t narrow = 0;     // X, after defaults and snapping
    int32_t wide = 0;       // nearest(ratio * X)
    int32_t reduction = 0;  // nearest(X * percent / 100), taken off every bar
    int32_t barHeight = 0;  // G
    int32_t fontHeight = 0; // F
    int32_t textBand = 0;   // E
    int32_t captionBand = 0;// C
    int32_t quiet = 0;      // q, narrow spaces each side
    int32_t symbolWidth = 0;  // W
    int32_t symbolHeight = 0; // H = G + E + C
    int32_t orientation = 0;  // quarter turns
    int32_t pictureWidth = 0; // W, or H when turned a quarter
    int32_t pictureHeight = 0;
    uint32_t flags = 0;
    uint32_t barColour = 0;
    uint32_t background = 0;  // 0xFFFFFFFF transparent
    uint32_t textColour = 0;
    std::string caption;
    std::string faceName;
    Code39Symbol::Encoded symbol;
};

// The nearest whole number, halves to the even one.
int32_t Nearest(double value);
// nearest(num / den), halves to the even number; den > 0.
int64_t Nearest_Fraction(int64_t num, int64_t den);

// Checks the block in the library's order from the message length on (the output mode and
// the device are the caller's checks), snaps X to the target's dots, encodes the message and
// computes the sizes. Returns ZEBRIK_OK or the error code. With snapping at orientation 1
// or 3 the block's horizontal resolution receives the vertical one.
int32_t Prepare_Layout(Barcode_Parameters& block, Barcode_Layout& out);

// The symbol as a metafile: disk (type 2) for files, memory (type 1) otherwise.
std::vector<uint8_t> Draw_Layout(const Barcode_Layout& layout, bool disk);

} // namespace zebrik
