/*
 * Reads and writes GIF pictures with giflib, to have results to compare with. The data stays in
 * memory: giflib calls ReadBytes and WriteBytes, which find their buffer through UserData.
 * DecodeFirst turns a file into a Frame of indices and palette, and ToBgra turns that into pixels;
 * in the other direction Encode writes a Picture, with extensions such as the one from
 * GraphicControl placed before the image.
 */
#include "GifReference.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>

namespace GifReference {

namespace {

// The position at stays within data, since ReadBytes moves it by no more than what is left.
struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

// Near the end fewer bytes than asked are given, and giflib takes the short count as a read error.
int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(count), r->data.size() - r->at);
    std::memcpy(out, r->data.data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

int WriteBytes(GifFileType* gif, const GifByteType* in, int count)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), in, in + count);
    return count;
}

// An empty palette gives null, meaning no colour map. giflib also answers null unless the number
// of colours is a power of two. The caller frees the map.
ColorMapObject* MakeMap(const Bytes& palette)
{
    if (palette.empty())
        return nullptr;
    std::vector<GifColorType> colours(palette.size() / 3);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

// Gives the picture row written as number n. At height 10 the passes hold 2, 1, 2 and 5 rows, so n
// = 3 skips the first two passes and is row 2. From n = height on the answer is -1.
std::int64_t InterlacedRow(std::int64_t n, std::int64_t height)
{
    const std::int64_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const std::int64_t rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (n < rows)
            return starts[pass] + n * steps[pass];
        n -= rows;
    }
    return -1;
}

} // namespace

Frame DecodeFirst(std::span<const std::uint8_t> data)
{
    Frame f;
    Reader reader{data};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif)
        return f;
    // DGifSlurp reads the whole file, so damage behind the first picture also leaves ok false. It
    // puts interlaced rows into picture order.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        f.indices.assign(image.RasterBits, image.RasterBits + std::size_t(f.width) * f.height);
        // The picture's own colour map goes before the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (map)
            for (int i = 0; i < map->ColorCount; ++i)
                f.palette.insert(f.palette.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK)
            f.transparent = gcb.TransparentColor;
        f.ok = true;
    }
    // Closing frees the saved images, so the indices and palette had to be copied out before.
    DGifCloseFile(gif, &error);
    return f;
}

Bytes ToBgra(const Frame& f)
{
    Bytes out(std::size_t(f.width) * f.height * 4, 0);
    const std::size_t entries = f.palette.size() / 3;
    for (std::int32_t y = 0; y < f.height; ++y)
        for (std::int32_t x = 0; x < f.width; ++x) {
            const std::uint8_t index = f.indices[std::size_t(y) * f.width + x];
            // Output rows go bottom first: with height 3, y = 0 lands in row 2.
            std::uint8_t* p = out.data() + (std::size_t(f.height - 1 - y) * f.width + x) * 4;
            if (index == f.transparent)
                continue;
            p[3] = 255;
            // An index beyond the palette stays opaque black, as the buffer starts out zeroed.
            if (index < entries) {
                p[0] = f.palette[3 * index + 2];
                p[1] = f.palette[3 * index + 1];
                p[2] = f.palette[3 * index];
            }
        }
    return out;
}

Extension GraphicControl(int transparentIndex)
{
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparentIndex < 0 ? NO_TRANSPARENT_COLOR : transparentIndex;
    GifByteType block[4];
    const std::size_t n = EGifGCBToExtension(&gcb, block);
    return {GRAPHICS_EXT_FUNC_CODE, {Bytes(block, block + n)}};
}

Bytes Encode(const Picture& p)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteBytes, &error);
    if (!gif)
        return {};
    // The version has to be set before the screen description, because that call writes the file
    // header.
    EGifSetGifVersion(gif, p.gif89);
    // giflib copies the maps it is given, so these are still owned here and freed on return.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> global(MakeMap(p.globalPalette), GifFreeMapObject);
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> local(MakeMap(p.localPalette), GifFreeMapObject);
    bool ok = EGifPutScreenDesc(gif, p.screenWidth, p.screenHeight, 8, 0, global.get()) == GIF_OK;
    for (const Extension& e : p.before) {
        ok = ok && EGifPutExtensionLeader(gif, e.label) == GIF_OK;
        for (const Bytes& b : e.blocks)
            ok = ok && EGifPutExtensionBlock(gif, static_cast<int>(b.size()), b.data()) == GIF_OK;
        ok = ok && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, p.left, p.top, p.width, p.height, p.interlace, local.get()) == GIF_OK;
    // giflib writes the rows in the order given: an interlaced picture's rows go pass by pass.
    Bytes row(std::size_t(p.width));
    for (int n = 0; ok && n < p.height; ++n) {
        const std::int64_t y = p.interlace ? InterlacedRow(n, p.height) : n;
        // EGifPutLine takes a row it may change, so it gets a copy and not the caller's indices.
        std::copy_n(p.indices.begin() + y * p.width, p.width, row.begin());
        ok = EGifPutLine(gif, row.data(), p.width) == GIF_OK;
    }
    // The close stands first in the condition so that it runs even after a failed step; it also
    // writes the end of the file.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return out;
}

} // namespace GifReference
