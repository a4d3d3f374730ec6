#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A writer of 16-bit Windows metafiles: records are appended in call order and Finish()
// puts the 18-byte header in front and the end record behind. Objects take the lowest free
// slot of the metafile's object table in creation order; nothing is ever deleted inside the
// metafile, so the slots are 0, 1, 2, ... Coordinates and sizes are 16-bit: the caller keeps
// them within -32768 to 32767. Not thread-safe; one writer per metafile.
namespace zebrik {

// Record function numbers of the records we write.
enum WmfFunction : uint16_t {
    META_EOF = 0x0000,
    META_SETBKCOLOR = 0x0201,
    META_SETBKMODE = 0x0102,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTALIGN = 0x012E,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SELECTOBJECT = 0x012D,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEFONTINDIRECT = 0x02FB,
};

enum : uint16_t {
    PS_SOLID = 0,
    PS_INSIDEFRAME = 6,
    BS_SOLID = 0,
    TRANSPARENT = 1,
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_CENTER = 6,
    ANSI_CHARSET = 0,
    CLIP_LH_ANGLES = 0x10,
};

// The fields of a logical font as a 16-bit metafile stores them.
struct WmfFont {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;  // tenths of a degree, counter-clockwise
    int16_t orientation = 0;
    int16_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = ANSI_CHARSET;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;    // at most 31 bytes are kept
};

class WmfWriter {
public:
    void SetWindowExt(int x, int y);
    void SetWindowOrg(int x, int y);
    // Each Create... returns the object's slot for SelectObject.
    int CreatePen(uint16_t style, int width, uint32_t colour);
    int CreateBrush(uint16_t style, uint32_t colour);
    int CreateFont(const WmfFont& font);
    void SelectObject(int slot);
    void Rectangle(int left, int top, int right, int bottom);
    void SetBkMode(uint16_t mode);
    void SetBkColor(uint32_t colour);
    void SetTextColor(uint32_t colour);
    void SetTextAlign(uint16_t align);
    void TextOut(int x, int y, const std::string& bytes);

    // The whole metafile: header (type 1 memory or 2 disk), records, end record.
    std::vector<uint8_t> Finish(bool disk) const;

private:
    void Record(uint16_t function, const std::vector<uint16_t>& params);

    std::vector<uint16_t> words_;
    uint32_t maxRecord_ = 3;
    int objects_ = 0;
};

// The 22-byte placeable header for a picture of width x height units at 2540 units per
// inch, with its checksum.
std::vector<uint8_t> Placeable_Header(int width, int height);

} // namespace zebrik
