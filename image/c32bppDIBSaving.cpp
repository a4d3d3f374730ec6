// Saving members of c32bppDIB: BMP written here, PNG through cPNGwriter or the toolkit bridge,
// files replaced only once the new content is written whole.
#include "c32bppDIB.h"

#include "DrawingBridge.h"
#include "modParsers.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// One question for every bitmap in the process, null until SetOverwriteQuestion stores one; it is
// read and written without a lock.
c32bppDIB::OverwriteQuestion g_overwriteQuestion = nullptr;

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first, so the result is little-endian whatever the host: 54 becomes 36 00 00 00 in hex.
// Put16 keeps just the low 16 bits of what it gets.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

} // namespace

void c32bppDIB::SetOverwriteQuestion(OverwriteQuestion question)
{
    g_overwriteQuestion = question;
}

// True means the save may go on. With prompting asked for, an existing file and no question
// installed, the answer is no, so nothing is replaced unasked.
bool c32bppDIB::mayReplace(const std::string& fileName, bool prompt)
{
    if (!prompt || !modParsers::FileExists(fileName))
        return true;
    return g_overwriteQuestion != nullptr && g_overwriteQuestion(fileName);
}

// Writes a 54-byte header and then the rows, 32-bit when the bitmap has alpha, else 24-bit.
// Without pixels outStream keeps its old content; the later failures empty it.
bool c32bppDIB::SaveToStream(std::vector<std::uint8_t>& outStream) const
{
    if (!m_pixels)
        return false;
    const int bits = m_alpha ? 32 : 24;
    const std::int64_t row = modParsers::AlignedRowBytes(bits, m_width);
    const std::int64_t imageSize = row * m_height;
    // Computed in 64 bits, so an oversized picture is caught here before the casts to 32-bit
    // header fields could cut it.
    if (imageSize + 54 > INT32_MAX) {
        outStream.clear();
        return false;
    }
    try {
        // The zero fill matters: header fields not set below and the padding at the end of 24-bit
        // rows rely on it.
        outStream.assign(static_cast<std::size_t>(imageSize + 54), 0);
    } catch (const std::bad_alloc&) {
        outStream.clear();
        return false;
    }
    std::uint8_t* h = outStream.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<std::uint32_t>(imageSize + 54));
    // Pixels start at 54, the 14-byte file header plus the 40-byte info header.
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<std::uint32_t>(m_width));
    // A positive height marks the rows as bottom-up, the order in which the pixel memory holds
    // them.
    Put32(h + 22, static_cast<std::uint32_t>(m_height));
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<std::uint32_t>(bits));
    Put32(h + 34, static_cast<std::uint32_t>(imageSize));
    std::uint8_t* out = h + 54;
    if (bits == 32) {
        // The pixel memory is already a bottom-up 32-bit BMP body.
        std::memcpy(out, m_pixels.get(), static_cast<std::size_t>(imageSize));
        return true;
    }
    const std::uint8_t* in = m_pixels.get();
    // Drops each pixel's fourth byte. The input runs on without gaps, while out moves by the
    // padded row: 3 pixels fill 9 bytes of a 12-byte row.
    for (std::int64_t y = 0; y < m_height; ++y, out += row)
        for (std::int64_t x = 0; x < m_width; ++x, in += 4)
            std::memcpy(out + x * 3, in, 3);
    return true;
}

bool c32bppDIB::SaveToFile(const std::string& FileName, bool PromptOverwrite)
{
    if (FileName.empty() || !m_pixels || !mayReplace(FileName, PromptOverwrite))
        return false;
    // A read-only file stays: it could not be opened for writing.
    if (modParsers::FileExists(FileName) && modParsers::FileIsReadOnly(FileName))
        return false;
    std::vector<std::uint8_t> bytes;
    // The whole file is built in memory first, so a failed encoding never touches the file on
    // disk.
    return SaveToStream(bytes) && modParsers::WriteFileReplacing(FileName, bytes);
}

bool c32bppDIB::encodePng(std::vector<std::uint8_t>& out)
{
    // The suite's writer first (with the properties when they are set), the bridge's encoder
    // when it fails.
    cPNGwriter plain;
    cPNGwriter& writer = m_pngProperties ? *m_pngProperties : plain;
    if (writer.SavePng(*this, {}, out))
        return true;
    // Declared outside the call so that a bridge placed in it lives until SaveToPNG has returned.
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForCall(ownBridge);
    return bridge != nullptr && bridge->SaveToPNG({}, out, *this, m_gdiToken);
}

bool c32bppDIB::SaveToFile_PNG(const std::string& FileName, bool PromptOverwrite)
{
    if (FileName.empty() || !m_pixels || !mayReplace(FileName, PromptOverwrite))
        return false;
    std::vector<std::uint8_t> png;
    return encodePng(png) && modParsers::WriteFileReplacing(FileName, png);
}

// Unlike a missing picture, which leaves outStream as it was, a failed encoding empties it, so no
// partial PNG remains.
bool c32bppDIB::SaveToStream_PNG(std::vector<std::uint8_t>& outStream)
{
    if (!m_pixels)
        return false;
    if (encodePng(outStream))
        return true;
    outStream.clear();
    return false;
}

// A PropertyID of -1 drops the writer with all its properties, an empty value removes one
// property, and any other call sets one. Removing fails when no writer exists yet.
bool c32bppDIB::PngPropertySet(std::int32_t PropertyID, const std::optional<PngPropertyValue>& PropertyValue,
                               const std::string& Caption_Misc)
{
    if (PropertyID == -1) {
        m_pngProperties.reset();
        return true;
    }
    if (!PropertyValue)
        return m_pngProperties != nullptr && m_pngProperties->RemoveProperty(PropertyID, Caption_Misc);
    // The writer is made on the first set and then kept, so later encodePng calls use it.
    if (!m_pngProperties)
        m_pngProperties = std::make_unique<cPNGwriter>();
    return m_pngProperties->SetProperty(PropertyID, *PropertyValue, Caption_Misc);
}

PngPropertyValue c32bppDIB::PngPropertyGet(std::int32_t PropertyID, const std::string& Caption_Misc) const
{
    // Without a writer the defaults keep the type a caller expects: a number for the background, a
    // PngTime for the time, a string for the rest.
    if (m_pngProperties)
        return m_pngProperties->GetProperty(PropertyID, Caption_Misc);
    if (PropertyID == cPNGwriter::pngBackground)
        return std::int64_t{-1};
    if (PropertyID == cPNGwriter::pngTime)
        return PngTime{};
    return std::string{};
}
