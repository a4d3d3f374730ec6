#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class c32bppDIB;

// Print templates (".PVF"): one kind of printed document laid out as 256 positioned fields and
// 10 picture slots (16 as the point of sale reads them), stored as XML in ISO-8859-9 with CR LF lines. The main program's renderer,
// the template designer and the point of sale read the same files, so the writer's output is
// fixed to the byte. Reader and writer are pure: bytes in, {status, template} out; callers do
// the file work. Lengths are in whole millimetres from the page's top-left corner, font sizes
// in points. Usable from any thread (no shared state).
namespace PrintTemplate {

constexpr int kFieldCount = 256;
constexpr int kPictureSlots = 10;    // the main program's renderer and the designer
constexpr int kMaxPictureSlots = 16; // the point of sale's engine
constexpr int kFixedText = 198;
constexpr int kPicture = 199;

struct Template_Field {
    bool Selected = false;
    int Code = 0;
    QString Caption;
    bool Border = false;
    int Justify = 0; // 0 left, 1 centred, 2 right
    bool Wrap = false;
    QString Font_Name = QStringLiteral("Arial Tur");
    int Font_Size = 8;
    bool Bold = false;
    bool Italic = false;
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    QString Extension; // picture fields: the extension of the file the picture came from
    int Image_Index = -1;
    int Last_Row_Y = 0; // the renderer's working value; never stored

    // Members stored in the file (Last_Row_Y is not).
    bool sameStored(const Template_Field& o) const;
};

// A picture slot: empty, or a decoded picture shared between copies of the template.
using Picture = std::shared_ptr<const c32bppDIB>;

struct Template {
    quint8 Form_Type = 0; // 1..7, 0 none
    std::array<Template_Field, kFieldCount> Fields{};
    std::array<Picture, kMaxPictureSlots> Pictures{}; // slots at or above the reader's count stay empty

    // The same stored fields, and pictures that save to the same bitmap bytes.
    bool sameStored(const Template& o) const;
};

// The `FORMTYPE` text of a type ("Invoice" ... "ItemLabel"); empty for 0 and unknown types.
QString Form_Type_Text(int type);
// The file name the designer proposes for a new design of the type ("FATURA.PVF" ...).
QString Default_File_Name(int type);

// An empty field slot as the renderer resets it (Wrap false) or as the designer makes it
// (Wrap true).
Template_Field Empty_Field(bool wrap = false);
// The designer's default design of a type 1..7 (any other type: 256 designer empty slots).
Template Default_Design(int type);

// The file's bytes. A picture field (code 199) whose slot holds a picture carries its
// extension and the picture as a Windows bitmap in upper-case hexadecimal; every other field
// has both empty. Texts are escaped for XML ("&", "<", ">", quotes) and characters outside
// ISO-8859-9 written as character references, so clean captions come out as they stand.
QByteArray Write(const Template& templ);

enum class Read_Code {
    Ok,
    Too_Large,          // the file is above the size limit: nothing read
    Not_Well_Formed,    // not XML, or cut off: nothing read
    Too_Deep,           // elements nested deeper than any template: nothing read
    Too_Many_Attributes,// an element with more attributes than any template: nothing read
    Missing_Element,    // reading stopped at `element` of `field` (-1: above the fields)
    Number_Out_Of_Range,// an integer outside -32768..32767
    Bad_Picture_Data,   // HEX odd, not hexadecimal, or above the picture limit
    Picture_Not_Loaded, // the bytes are no picture the image suite can decode
    Bad_Image_Index,    // a picture's slot outside 0..9 (0..pictureSlots - 1)
    Too_Many_Fields,    // more than 256 field elements: the first 256 are read
};

struct Read_Status {
    Read_Code code = Read_Code::Ok;
    int field = -1;  // the field index where reading stopped
    QString element; // the element that stopped it
    bool ok() const { return code == Read_Code::Ok; }
    // The template was changed (partly, unless ok()).
    bool touched() const
    {
        return code != Read_Code::Too_Large && code != Read_Code::Not_Well_Formed && code != Read_Code::Too_Deep
               && code != Read_Code::Too_Many_Attributes;
    }
    // Turkish text for a message box or the log.
    QString text() const;
};

struct Read_Limits {
    qint64 maxFileBytes = qint64(64) << 20;
    qint64 maxPictureBytes = qint64(8) << 20;   // decoded bytes of one picture
    std::int64_t maxPicturePixels = std::int64_t(1) << 24;
    // The picture slots a template may fill: 10, or kMaxPictureSlots for the point of sale.
    int pictureSlots = kPictureSlots;
    // The file is decoded and handed to the XML reader this many bytes at a time, so that a
    // large file never stands in memory as text as well.
    qint64 chunkBytes = qint64(64) << 10;
};

// How the fields are reset before they are read: the renderer's empty slots, or the
// designer's default design of the type read from the file.
enum class Reset_To { Empty_Slots, Default_Design };

struct Read_Result {
    Read_Status status;
    Template templ;
};

// Reads a template over `current`. A file that is too large or not well-formed leaves it as it
// was; otherwise the type is set when `FORMTYPE` names one, fields and slots are reset and the
// fields read in order; a missing element, a number out of range or a bad picture stops the
// reading there, and the result holds what was read until then (status says where).
Read_Result Read(const QByteArray& bytes, const Template& current, Reset_To reset = Reset_To::Empty_Slots,
                 const Read_Limits& limits = {});

// The largest Top + Height of the selected fields (the used height of item labels).
int Used_Height(const Template& templ);

// ISO-8859-9 by its own table: the byte of a character, or -1 when the set has none.
int Iso88599_Byte(char32_t c);
char16_t Iso88599_Char(unsigned char byte);

} // namespace PrintTemplate
