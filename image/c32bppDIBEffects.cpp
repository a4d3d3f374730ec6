// Effects of c32bppDIB: each is one pass over the premultiplied pixels in place, or makes a new
// picture from them (the drop shadow).
#include "c32bppDIB.h"

#include "PixelStages.h"
#include "RegionFromAlpha.h"
#include "modParsers.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace PixelStages;

// Finds the box around the pixels whose alpha is not zero. Method is a set of bits for the sides
// that may move in: 1 left, 2 top, 4 right, 8 bottom, with 0 standing for all four. A negative
// Method or a missing picture returns false and leaves the outputs untouched.
bool c32bppDIB::TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y,
                          std::int32_t& Width, std::int32_t& Height)
{
    if (!m_pixels)
        return false;
    if (!m_alpha) {
        X = 0;
        Y = 0;
        Width = m_width;
        Height = m_height;
        return true;
    }
    if (Method < 0)
        return false;
    if (Method == 0)
        Method = 15;
    // Whether picture row y (from the top) has a visible pixel in columns first..last.
    auto visible = [this](std::int64_t y, std::int64_t first, std::int64_t last) {
        const std::uint8_t* p = pixelAt(0, static_cast<std::int32_t>(y));
        for (std::int64_t x = first; x <= last; ++x)
            if (p[x * 4 + 3] != 0)
                return true;
        return false;
    };
    // This scan runs whatever Method says, because it also detects a fully clear picture. Once
    // past it, some row is known to be visible, so the later scans have something to stop at.
    std::int64_t top = 0;
    while (top < m_height && !visible(top, 0, m_width - 1))
        ++top;
    if (top == m_height) {
        X = Y = Width = Height = 0;
        return false;
    }
    // With the top side not asked for, the clear rows already counted go back into the box.
    if (!(Method & 2))
        top = 0;
    std::int64_t below = 0;
    if (Method & 8)
        while (m_height - 1 - below > top && !visible(m_height - 1 - below, 0, m_width - 1))
            ++below;
    const std::int64_t rows = m_height - top - below;
    auto columnVisible = [&](std::int64_t x) {
        for (std::int64_t y = top; y < top + rows; ++y)
            if (pixelAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))[3] != 0)
                return true;
        return false;
    };
    // Columns are tested over the kept rows alone. With visible columns 3 to 6 in a picture 10
    // wide, left stops at 3 and right at 6, giving X = 3 and Width = 4.
    std::int64_t left = 0;
    if (Method & 1)
        while (left < m_width - 1 && !columnVisible(left))
            ++left;
    std::int64_t right = m_width - 1;
    if (Method & 4)
        while (right > left && !columnVisible(right))
            --right;
    X = static_cast<std::int32_t>(left);
    Y = static_cast<std::int32_t>(top);
    Width = static_cast<std::int32_t>(right - left + 1);
    Height = static_cast<std::int32_t>(rows);

    // The outputs are already set here, so a failed allocation returns false with the box filled
    // in and the picture unchanged. After the crop, X and Y become 0 since they now refer to the
    // smaller picture, while Width and Height stay valid.
    if (UpdateDIB && (Width != m_width || Height != m_height)) {
        c32bppDIB box;
        if (!box.InitializeDIB(Width, Height))
            return false;
        for (std::int32_t k = 0; k < Height; ++k)
            std::memcpy(box.pixelAt(0, k), pixelAt(X, Y + k), static_cast<std::size_t>(Width) * 4);
        adoptPixels(box);
        X = 0;
        Y = 0;
    }
    return true;
}

// Overwrites the whole picture with opaque squares, starting with FirstColor at the top left;
// nothing of the former pixels shows through.
bool c32bppDIB::CreateCheckerBoard(std::int32_t CheckerSize, std::int32_t FirstColor, std::int32_t SecondColor)
{
    if (!m_pixels || CheckerSize < 1)
        return false;
    const auto first = ColourBytes(FirstColor), second = ColourBytes(SecondColor);
    for (std::int32_t y = 0; y < m_height; ++y) {
        std::uint8_t* p = pixelAt(0, y);
        const bool oddRow = (y / CheckerSize) % 2 != 0;
        for (std::int32_t x = 0; x < m_width; ++x, p += 4) {
            // The second colour is used where exactly one of the row and column squares is odd.
            // With CheckerSize 8, pixel (8, 0) gets the second colour and (8, 8) the first again.
            const auto& c = (oddRow != ((x / CheckerSize) % 2 != 0)) ? second : first;
            p[0] = static_cast<std::uint8_t>(c[0]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[2]);
            p[3] = 255;
        }
    }
    m_alpha = false;
    m_imageType = imgCheckerBoard;
    return true;
}

bool c32bppDIB::MakeGrayScale(std::int32_t Formula)
{
    if (!m_pixels || Formula == -1)
        return false;
    const GreyFormula grey(Formula);
    std::uint8_t* p = m_pixels.get();
    const std::int64_t count = std::int64_t{m_width} * m_height;
    for (std::int64_t i = 0; i < count; ++i, p += 4) {
        // Clear pixels must keep zero colour bytes to stay validly premultiplied.
        if (p[3] == 0)
            continue;
        const long g = grey.of(p);
        // A value that does not fit a byte (only for pixels that are not premultiplied) is skipped.
        if (g >= 0 && g <= 255)
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(g);
    }
    return true;
}

// Inverts colour and leaves alpha alone. In premultiplied form the inverse of a channel is alpha
// minus the channel, not 255 minus it: alpha 128 with value 100 gives 28.
bool c32bppDIB::MakeImageInverse()
{
    if (!m_pixels)
        return false;
    std::uint8_t* p = m_pixels.get();
    const std::int64_t count = std::int64_t{m_width} * m_height;
    for (std::int64_t i = 0; i < count; ++i, p += 4) {
        const std::uint8_t a = p[3];
        if (a == 0)
            continue;
        // The min keeps a channel larger than its alpha from wrapping round; it becomes 0.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(a - std::min(p[c], a));
    }
    return true;
}

// Turns opaque pixels of exactly TransparentColor into clear ones, or with Revert fills clear
// pixels with that colour. Revert cannot tell which pixels an earlier call cleared, so it fills
// those that were clear from the start as well. Finding no match still returns true.
bool c32bppDIB::MakeTransparent(std::int32_t TransparentColor, bool Revert)
{
    if (!m_pixels)
        return false;
    const auto c = ColourBytes(TransparentColor);
    const std::uint8_t key[4] = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                 static_cast<std::uint8_t>(c[2]), 255};
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    std::uint8_t* p = m_pixels.get();
    const std::int64_t count = std::int64_t{m_width} * m_height;
    if (!Revert) {
        bool changed = false;
        for (std::int64_t i = 0; i < count; ++i, p += 4)
            if (std::memcmp(p, key, 4) == 0) {
                // Colour is zeroed along with alpha, as premultiplied pixels require; the Revert
                // pass also looks for four zero bytes.
                std::memset(p, 0, 4);
                changed = true;
            }
        if (changed) {
            m_alpha = true;
            if (m_imageType == imgBitmap)
                m_imageType = imgBitmapPremultiplied;
        }
        return true;
    }
    for (std::int64_t i = 0; i < count; ++i, p += 4)
        if (std::memcmp(p, clear, 4) == 0)
            std::memcpy(p, key, 4);
    // Filling may have removed the last transparency or left partly clear pixels, so the alpha
    // flag is worked out again from all the bytes.
    bool hasAlpha = false;
    std::int32_t kind = 0;
    modParsers::ClassifyAlpha({m_pixels.get(), static_cast<std::size_t>(count) * 4}, false, hasAlpha, kind);
    m_alpha = hasAlpha;
    if (!hasAlpha && (m_imageType == imgBitmapStraightAlpha || m_imageType == imgBitmapPremultiplied))
        m_imageType = imgBitmap;
    return true;
}

// MirrorAxisY exchanges rows, top with bottom; MirrorAxisX exchanges pixels within each row, left
// with right. Both together turn the picture by 180 degrees. Asking for neither returns false.
bool c32bppDIB::MirrorImage(bool MirrorAxisX, bool MirrorAxisY)
{
    if (!m_pixels || (!MirrorAxisX && !MirrorAxisY))
        return false;
    // Rows and pixels change places in the picture's own memory.
    const std::int64_t scan = scanWidth();
    std::uint8_t* const base = m_pixels.get();
    if (MirrorAxisY)
        for (std::int64_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(base + top * scan, base + (top + 1) * scan, base + bottom * scan);
    if (MirrorAxisX)
        for (std::int64_t y = 0; y < m_height; ++y) {
            std::uint8_t* const row = base + y * scan;
            for (std::int64_t left = 0, right = m_width - 1; left < right; ++left, --right) {
                std::uint8_t a[4], b[4];
                std::memcpy(a, row + left * 4, 4);
                std::memcpy(b, row + right * 4, 4);
                std::memcpy(row + left * 4, b, 4);
                std::memcpy(row + right * 4, a, 4);
            }
        }
    return true;
}

// Makes a new picture holding the blurred alpha of this one in a single colour, larger by the blur
// depth on each side. The source pixel (0, 0) lies at (d, d) of the result, so a caller has to
// draw the shadow shifted back by d to line it up. Returns null without pixels or when the
// allocation fails.
std::unique_ptr<c32bppDIB> c32bppDIB::CreateDropShadow(std::int32_t blurDepth, std::int32_t Color) const
{
    if (!m_pixels)
        return nullptr;
    // The depth is held to 0..10 and the box is k pixels square. Depth 2 gives k = 5, so a lone
    // opaque pixel spreads to a 5 x 5 patch of alpha 255 / 25 = 10.
    const std::int64_t d = std::clamp(blurDepth, 0, 10), k = 2 * d + 1;
    auto shadow = std::make_unique<c32bppDIB>();
    if (!shadow->InitializeDIB(static_cast<std::int32_t>(m_width + 2 * d), static_cast<std::int32_t>(m_height + 2 * d)))
        return nullptr;
    const std::int64_t w = shadow->Width(), h = shadow->Height(), area = k * k;
    // The colour premultiplied by each alpha.
    const auto colour = ColourBytes(Color);
    // Entry 0 stays all zero. Colour 200 at alpha 128 gives 128 * 200 / 255 = 100, rounded down.
    std::array<std::array<std::uint8_t, 4>, 256> premultiplied{};
    for (unsigned a = 1; a < 256; ++a)
        for (int c = 0; c < 3; ++c)
            premultiplied[a][c] = static_cast<std::uint8_t>(a == 255 ? colour[c] : a * colour[c] / 255);
    for (unsigned a = 1; a < 256; ++a)
        premultiplied[a][3] = static_cast<std::uint8_t>(a);

    // A running box: column sums over the last k source rows, then a sum moved along each row.
    std::vector<std::uint32_t> columnSum(static_cast<std::size_t>(m_width), 0);
    // Rows outside the source count as clear, which lets the window run over the margins.
    // Subtraction goes through unsigned wraparound and comes out exact, since a row is taken away
    // only after it was added.
    auto addRow = [&](std::int64_t y, int sign) {
        if (y < 0 || y >= m_height)
            return;
        const std::uint8_t* p = pixelAt(0, static_cast<std::int32_t>(y));
        for (std::int64_t x = 0; x < m_width; ++x)
            columnSum[x] += static_cast<std::uint32_t>(sign * p[x * 4 + 3]);
    };
    for (std::int64_t y = 0; y < h; ++y) {
        addRow(y, 1);
        addRow(y - k, -1);
        std::uint8_t* out = shadow->pixelAt(0, static_cast<std::int32_t>(y));
        std::uint32_t sum = 0;
        // The window covers source columns x - k + 1 to x, so each step adds one column and drops
        // one, whatever the blur depth.
        for (std::int64_t x = 0; x < w; ++x, out += 4) {
            if (x < m_width)
                sum += columnSum[x];
            if (x - k >= 0 && x - k < m_width)
                sum -= columnSum[x - k];
            // The sum is at most 255 * area, so the quotient is a valid index into the table.
            const std::uint32_t a = sum / static_cast<std::uint32_t>(area);
            if (a != 0)
                std::memcpy(out, premultiplied[a].data(), 4);
        }
    }
    shadow->m_alpha = true;
    shadow->m_imageType = imgBitmapPremultiplied;
    return shadow;
}

bool c32bppDIB::MakeLighterDarker(float Percent)
{
    // Written as a negated range test so that NaN fails it too. Values out of range are not
    // clamped but count as 0, so the call returns false without a change.
    if (!(Percent >= -100 && Percent <= 100))
        Percent = 0;
    if (!m_pixels || Percent == 0)
        return false;
    // In place: a clear pixel is four zero bytes, which the change leaves as they are.
    ApplyLightness(MutableViewOf(*this), 0, m_height, 0, m_width, Percent);
    return true;
}

// Mixes each visible pixel with BlendColor by a percentage, keeping its alpha. An opacity of 0 or
// less succeeds without a change, and more than 100 counts as 100.
bool c32bppDIB::BlendToColor(std::int32_t BlendColor, std::int32_t BlendOpacity)
{
    if (!m_pixels)
        return false;
    if (BlendOpacity <= 0)
        return true;
    const unsigned o = static_cast<unsigned>(std::min(BlendOpacity, 100));
    std::array<unsigned, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = i * (100 - o);
    const auto colour = ColourBytes(BlendColor);
    const unsigned target[3] = {o * colour[0], o * colour[1], o * colour[2]};
    std::uint8_t* p = m_pixels.get();
    const std::int64_t count = std::int64_t{m_width} * m_height;
    // Both terms are scaled by 255 * 100 and divided once, so rounding happens once. With alpha
    // 128, channel 100, opacity 50 and blend value 200: (255 * 5000 + 128 * 10000) / 25500 = 100.
    // The result cannot exceed 255.
    for (std::int64_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 0)
            continue;
        // The stored colour is already multiplied by alpha; only the blend colour is, here.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((255 * t[p[c]] + a * target[c]) / 25500);
    }
    return true;
}

// The rectangles come back in picture coordinates; shifting opposite edges by the same offset
// keeps their sizes.
std::vector<RegionRect> c32bppDIB::CreateRegion(std::int32_t style, std::int32_t xOffset, std::int32_t yOffset) const
{
    std::vector<RegionRect> rects = RegionFromAlpha(*this, style);
    for (RegionRect& r : rects) {
        r.left += xOffset;
        r.right += xOffset;
        r.top += yOffset;
        r.bottom += yOffset;
    }
    return rects;
}
