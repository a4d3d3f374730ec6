/*
 * Builds a metafile as a growing list of 16-bit words. Each drawing call puts its arguments into
 * the order the format wants and hands them to Record, which adds the size and function number and
 * tracks the largest record. The Create calls also count objects, so a slot number follows from
 * call order alone. Finish comes after the drawing calls, because it computes the header from
 * these totals; Placeable_Header makes a separate prefix for the caller to put in front.
 */
#include "WmfWriter.h"

#include <algorithm>

namespace zebrik {

namespace {

// Stores a signed value in two's complement: -1 becomes 0xFFFF. Just 16 bits survive, which is why
// callers must keep to the range.
uint16_t Word(int value)
{
    return static_cast<uint16_t>(static_cast<int16_t>(value));
}

uint16_t Low(uint32_t value)
{
    return static_cast<uint16_t>(value & 0xFFFFu);
}

uint16_t High(uint32_t value)
{
    return static_cast<uint16_t>(value >> 16);
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, Low(value));
    Put16(out, High(value));
}

// Bytes packed two to a word, little-endian, padded with a zero byte to an even length.
void Append_Bytes(std::vector<uint16_t>& params, const std::string& bytes)
{
    // "ABC" becomes the words 0x4241 and 0x0043.
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint8_t lo = static_cast<uint8_t>(bytes[i]);
        const uint8_t hi = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
        params.push_back(static_cast<uint16_t>(lo | (hi << 8)));
    }
}

} // namespace

void WmfWriter::Record(uint16_t function, const std::vector<uint16_t>& params)
{
    // The size is in words and counts itself (two words) and the function number (one), so a
    // record with one parameter has size 4.
    const uint32_t size = 3 + static_cast<uint32_t>(params.size());
    words_.push_back(Low(size));
    words_.push_back(High(size));
    words_.push_back(function);
    words_.insert(words_.end(), params.begin(), params.end());
    // Goes into the file header, where Parse_Metafile uses it as the upper bound for each record.
    // It starts at 3, the size of the end record.
    maxRecord_ = std::max(maxRecord_, size);
}

// Point parameters are stored y first, as the format has them.
void WmfWriter::SetWindowExt(int x, int y)
{
    Record(META_SETWINDOWEXT, {Word(y), Word(x)});
}

void WmfWriter::SetWindowOrg(int x, int y)
{
    Record(META_SETWINDOWORG, {Word(y), Word(x)});
}

int WmfWriter::CreatePen(uint16_t style, int width, uint32_t colour)
{
    // The format stores the pen width as a point; its y part is the 0 after the width.
    Record(META_CREATEPENINDIRECT, {style, Word(width), 0, Low(colour), High(colour)});
    return objects_++;
}

int WmfWriter::CreateBrush(uint16_t style, uint32_t colour)
{
    // The last word is the hatch, which a solid brush does not use.
    Record(META_CREATEBRUSHINDIRECT, {style, Low(colour), High(colour), 0});
    return objects_++;
}

int WmfWriter::CreateFont(const WmfFont& font)
{
    // Five signed words, then eight one-byte fields packed in pairs with the first of each pair in
    // the low byte: italic 1 and underline 1 give 0x0101.
    std::vector<uint16_t> params = {
        Word(font.height),
        Word(font.width),
        Word(font.escapement),
        Word(font.orientation),
        Word(font.weight),
        static_cast<uint16_t>(font.italic | (font.underline << 8)),
        static_cast<uint16_t>(font.strikeOut | (font.charSet << 8)),
        static_cast<uint16_t>(font.outPrecision | (font.clipPrecision << 8)),
        static_cast<uint16_t>(font.quality | (font.pitchAndFamily << 8)),
    };
    // Without a zero byte, find returns npos and substr keeps the whole name. The cut to 31 bytes
    // leaves room for the terminator in the 32-byte face field; "Arial" with its zero fills three
    // words.
    std::string face = font.faceName.substr(0, font.faceName.find('\0'));
    face = face.substr(0, 31);
    face.push_back('\0');
    Append_Bytes(params, face);
    Record(META_CREATEFONTINDIRECT, params);
    return objects_++;
}

void WmfWriter::SelectObject(int slot)
{
    Record(META_SELECTOBJECT, {Word(slot)});
}

void WmfWriter::Rectangle(int left, int top, int right, int bottom)
{
    // The corners go in reverse order: (10, 20, 30, 40) is stored as 40, 30, 20, 10.
    Record(META_RECTANGLE, {Word(bottom), Word(right), Word(top), Word(left)});
}

void WmfWriter::SetBkMode(uint16_t mode)
{
    Record(META_SETBKMODE, {mode});
}

void WmfWriter::SetBkColor(uint32_t colour)
{
    Record(META_SETBKCOLOR, {Low(colour), High(colour)});
}

void WmfWriter::SetTextColor(uint32_t colour)
{
    Record(META_SETTEXTCOLOR, {Low(colour), High(colour)});
}

void WmfWriter::SetTextAlign(uint16_t align)
{
    Record(META_SETTEXTALIGN, {align});
}

void WmfWriter::TextOut(int x, int y, const std::string& bytes)
{
    // The count is the length without padding, so a reader can drop the pad byte. The position
    // follows the padded string: for "ABC" the count is word 0, the text words 1 and 2, y word 3
    // and x word 4.
    std::vector<uint16_t> params = {static_cast<uint16_t>(bytes.size())};
    Append_Bytes(params, bytes);
    params.push_back(Word(y));
    params.push_back(Word(x));
    Record(META_TEXTOUT, params);
}

std::vector<uint8_t> WmfWriter::Finish(bool disk) const
{
    const uint32_t headerWords = 9;
    // Header, records and the 3-word end record, without any placeable header. A single 4-word
    // record gives 9 + 4 + 3 = 16 words, or 32 bytes; Parse_Metafile insists on an exact match.
    const uint32_t totalWords = headerWords + static_cast<uint32_t>(words_.size()) + 3;
    std::vector<uint8_t> out;
    out.reserve(totalWords * 2);
    Put16(out, disk ? 2 : 1);  // type
    Put16(out, headerWords);   // header size in words
    Put16(out, 0x0300);        // version
    Put32(out, totalWords);    // size in words
    Put16(out, static_cast<uint16_t>(objects_));
    Put32(out, maxRecord_);
    Put16(out, 0);             // number of parameters, unused
    for (uint16_t w : words_)
        Put16(out, w);
    // The end record is written here and not kept in words_, so Finish leaves the writer unchanged
    // and can be called again, for instance for the other type.
    Put32(out, 3);
    Put16(out, META_EOF);
    return out;
}

std::vector<uint8_t> Placeable_Header(int width, int height)
{
    const uint16_t words[10] = {
        0xCDD7, 0x9AC6,            // key 9AC6CDD7
        0,                          // handle
        0, 0, Word(width), Word(height), // bounding box left, top, right, bottom
        2540,                       // units per inch
        0, 0,                       // reserved
    };
    uint16_t checksum = 0;
    std::vector<uint8_t> out;
    // The checksum is the XOR of these ten words and is appended after them, as Parse_Metafile
    // recomputes it.
    for (uint16_t w : words) {
        checksum ^= w;
        Put16(out, w);
    }
    Put16(out, checksum);
    return out;
}

} // namespace zebrik
