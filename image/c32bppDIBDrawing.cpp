// The drawing members of c32bppDIB: Render and the drawing engine's stages (blending,
// mirroring, lightness, scaling and rotation). The arithmetic is the suite's own and fixed to
// the bit, so that drawings come out the same on every back end; only the toolkit bridge's
// smooth drawing differs.
#include "c32bppDIB.h"

#include "DrawingBridge.h"
#include "DrawingSurface.h"
#include "PixelStages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace PixelStages;

namespace {

// Composes `count` source pixels over destination pixels, both 4 bytes apart, by the rules
// of the composition table. kBitmap: the destination keeps an alpha byte (a bitmap, or a
// layer for a surface); otherwise it is an opaque background whose fourth byte is left alone.
// kGrey: the source colour is its grey value. kFull: opacity 255, which has rules of its own
// (a fully opaque source is copied; a partial one is s + d x (255 - a) \ 255). A result that
// does not fit a byte (only possible for pixels that are not premultiplied) keeps the old value.
template <bool kBitmap, bool kGrey, bool kFull>
void ComposeRow(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op, const GreyFormula& grey)
{
    constexpr int kBytes = kBitmap ? 4 : 3;
    for (std::int64_t i = 0; i < count; ++i, s += 4, d += 4) {
        const unsigned a = s[3];
        if (a == 0)
            continue;
        unsigned src[4];
        if constexpr (kGrey) {
            const long g = grey.of(s);
            if (kFull && a == 255) {
                if (g >= 0 && g <= 255)
                    d[0] = d[1] = d[2] = static_cast<std::uint8_t>(g);
                if constexpr (kBitmap)
                    d[3] = 255;
                continue;
            }
            const unsigned g8 = static_cast<unsigned>(g) & 255u;
            src[0] = src[1] = src[2] = g8;
            src[3] = a;
        } else {
            if (kFull && a == 255) {
                std::memcpy(d, s, kBytes);
                continue;
            }
            src[0] = s[0], src[1] = s[1], src[2] = s[2], src[3] = a;
        }
        if constexpr (kFull) {
            const unsigned inv = 255 - a;
            for (int k = 0; k < kBytes; ++k) {
                const unsigned v = src[k] + d[k] * inv / 255;
                if (v <= 255)
                    d[k] = static_cast<std::uint8_t>(v);
            }
        } else {
            const unsigned inv = 255 - a * op / 255;
            for (int k = 0; k < kBytes; ++k) {
                const unsigned v = (d[k] * inv + src[k] * op) / 255;
                if (v <= 255)
                    d[k] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

#if defined(__SSE2__)
// x \ 255 for every x of 16 bits, in each 16-bit lane.
inline __m128i Div255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// ComposeRow without grey, four pixels at a time where their colour bytes do not exceed their
// alpha (the rest go through ComposeRow). For such pixels the table needs no cases: a clear
// source is all zero and leaves d x 255 \ 255 = d; an opaque one at full opacity gives s + 0;
// no result exceeds 255 and no sum exceeds 65,279 before its division. So the results are the
// same to the bit.
template <bool kBitmap, bool kFull>
void ComposeRowWide(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op, const GreyFormula& grey)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i opacity = _mm_set1_epi16(static_cast<short>(op));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i a = _mm_srli_epi32(sv, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF)
            continue;  // all clear
        const __m128i ab = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                                        _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(sv, ab), zero)) != 0xFFFF) {
            ComposeRow<kBitmap, false, kFull>(d, s, 4, op, grey);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i out;
        if (kFull && _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) == 0xFFFF) {
            out = sv;  // all opaque
        } else {
            __m128i v[2];
            for (int half = 0; half < 2; ++half) {
                const __m128i s16 = half ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
                const __m128i d16 = half ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
                const __m128i a16 = half ? _mm_unpackhi_epi8(ab, zero) : _mm_unpacklo_epi8(ab, zero);
                if (kFull) {
                    v[half] = _mm_add_epi16(s16, Div255(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16))));
                } else {
                    const __m128i inv = _mm_sub_epi16(full, Div255(_mm_mullo_epi16(a16, opacity)));
                    v[half] = Div255(_mm_add_epi16(_mm_mullo_epi16(d16, inv), _mm_mullo_epi16(s16, opacity)));
                }
            }
            out = _mm_packus_epi16(v[0], v[1]);
        }
        if (!kBitmap)  // an opaque background keeps its fourth byte
            out = _mm_or_si128(_mm_andnot_si128(alphaBytes, out), _mm_and_si128(alphaBytes, dv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    if (i < count)
        ComposeRow<kBitmap, false, kFull>(d, s, count - i, op, grey);
}
#endif

using ComposeFn = void (*)(std::uint8_t*, const std::uint8_t*, std::int64_t, unsigned, const GreyFormula&);

ComposeFn ChooseCompose(bool bitmap, bool grey, bool full)
{
    static constexpr ComposeFn table[8] = {
#if defined(__SSE2__)
        ComposeRowWide<false, false>,    ComposeRowWide<false, true>,    ComposeRow<false, true, false>,
        ComposeRow<false, true, true>,   ComposeRowWide<true, false>,    ComposeRowWide<true, true>,
#else
        ComposeRow<false, false, false>, ComposeRow<false, false, true>, ComposeRow<false, true, false>,
        ComposeRow<false, true, true>,   ComposeRow<true, false, false>, ComposeRow<true, false, true>,
#endif
        ComposeRow<true, true, false>,   ComposeRow<true, true, true>,
    };
    return table[(bitmap ? 4 : 0) + (grey ? 2 : 0) + (full ? 1 : 0)];
}

// Degrees of a turn, whole, within -359..359: round(angle) Mod 360.
std::int32_t WholeDegrees(double angle)
{
    return static_cast<std::int32_t>(std::fmod(std::nearbyint(angle), 360.0));
}

} // namespace

bool c32bppDIB::BlendPixels(DrawingSurface* destinationDC, WorkImage& work, std::int32_t srcX, std::int32_t srcY,
                            std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                            std::int32_t opacity, c32bppDIB* destHostDIB, std::int32_t grayScale, float lightness)
{
    // 1. The source, and what is cut at the left and top edges.
    WorkImage lit;
    PixelView src;
    std::int64_t x = destX, y = destY, w = width, h = height, srcCol = 0, firstRow = 0;
    if (!work.empty()) {
        src = ViewOf(work);
        if (x < 0) {
            w += x;
            srcCol = -x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        firstRow = h - 1;
    } else if (lightness != 0) {
        // A lightened copy; what falls outside the destination is skipped below.
        std::int32_t ax = srcX, ay = srcY, aw = width, ah = height;
        AdjustLightness(this, lightness, lit, ax, ay, aw, ah);
        src = ViewOf(lit);
        firstRow = h - 1;
    } else {
        src = ViewOf(*this);
        std::int64_t sx = srcX, sy = srcY;
        if (x < 0) {
            sx -= x;
            w += x;
            x = 0;
        }
        if (y < 0) {
            sy -= y;
            h += y;
            y = 0;
        }
        srcCol = sx;
        firstRow = std::int64_t{m_height} - 1 - sy;
    }
    // 2. A destination bitmap bounds the size.
    if (destHostDIB) {
        w = std::min<std::int64_t>(w, destHostDIB->Width());
        h = std::min<std::int64_t>(h, destHostDIB->Height());
    }
    // 3. Something to draw, and somewhere to draw it.
    if (src.base == nullptr || w < 1 || h < 1 || (destinationDC == nullptr && destHostDIB == nullptr)
        || (destHostDIB && destHostDIB->Handle() == 0)) {
        work.clear();
        return false;
    }

    // 4. The destination: the bitmap's own pixels, or a copy of the surface's rectangle.
    std::vector<std::uint8_t> buffer;
    bool layer = false;
    // Rectangle rows and columns that exist at the destination.
    std::int64_t rowBegin = 0, rowEnd = h, colBegin = 0, colEnd = w;
    if (destHostDIB) {
        rowBegin = std::clamp<std::int64_t>(-y, 0, h);
        rowEnd = std::clamp<std::int64_t>(destHostDIB->Height() - y, 0, h);
        colBegin = std::clamp<std::int64_t>(-x, 0, w);
        colEnd = std::clamp<std::int64_t>(destHostDIB->Width() - x, 0, w);
    } else {
        try {
            buffer.assign(static_cast<std::size_t>(w * h * 4), 0);
        } catch (const std::bad_alloc&) {
            work.clear();
            return false;
        }
        // Surfaces whose pixels cannot be read get the drawing as a layer over them.
        layer = !destinationDC->ReadPixels(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                           static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), buffer.data(),
                                           w * 4);
    }

    // 5. Compose row by row from the top; pixels outside the source or the destination are skipped.
    const ComposeFn compose = ChooseCompose(destHostDIB != nullptr || layer, grayScale != -1, opacity >= 255);
    const GreyFormula grey(grayScale);
    const unsigned op = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    colBegin = std::max(colBegin, -srcCol);
    colEnd = std::min(colEnd, src.width - srcCol);
    for (std::int64_t i = rowBegin; i < rowEnd && colBegin < colEnd; ++i) {
        const std::int64_t row = firstRow - i;
        if (row < 0 || row >= src.height)
            continue;
        std::uint8_t* d = destHostDIB
            ? destHostDIB->BitsPointer() + (destHostDIB->Height() - 1 - (y + i)) * std::int64_t{destHostDIB->scanWidth()}
                + (x + colBegin) * 4
            : buffer.data() + (i * w + colBegin) * 4;
        compose(d, src.row(row) + (srcCol + colBegin) * 4, colEnd - colBegin, op, grey);
    }

    // 6, 7. Free the input; put the surface's copy back.
    work.clear();
    if (destHostDIB)
        return true;
    const auto sx = static_cast<std::int32_t>(x), sy = static_cast<std::int32_t>(y);
    const auto sw = static_cast<std::int32_t>(w), sh = static_cast<std::int32_t>(h);
    return layer ? destinationDC->DrawLayer(sx, sy, sw, sh, buffer.data(), w * 4)
                 : destinationDC->WritePixels(sx, sy, sw, sh, buffer.data(), w * 4);
}

bool c32bppDIB::MirrorPixels(std::int32_t& srcX, std::int32_t& srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                             std::int32_t& destWidth, std::int32_t& destHeight, WorkImage& work, c32bppDIB* target,
                             float& lightness)
{
    if (destWidth >= 0 && destHeight >= 0)
        return false;
    if (!m_pixels || srcWidth < 1 || srcHeight < 1)
        return false;
    const bool flipX = destWidth < 0, flipY = destHeight < 0;
    MutablePixelView out;
    if (target) {
        if (target == this || target->Handle() == 0)
            return false;
        out = MutableViewOf(*target);
    } else {
        if (!work.allocate(srcWidth, srcHeight))
            return false;
        out = MutableViewOf(work);
    }
    const std::int64_t rows = std::min<std::int64_t>(srcHeight, out.height);
    const std::int64_t cols = std::min<std::int64_t>(srcWidth, out.width);
    // Output column m reads source column first + step x m; only those inside the picture.
    const std::int64_t first = flipX ? std::int64_t{srcX} + srcWidth - 1 : srcX;
    const std::int64_t step = flipX ? -1 : 1;
    std::int64_t mBegin = 0, mEnd = cols;
    if (flipX) {
        mBegin = std::max<std::int64_t>(0, first - (m_width - 1));
        mEnd = std::min<std::int64_t>(cols, first + 1);
    } else {
        mBegin = std::max<std::int64_t>(0, -first);
        mEnd = std::min<std::int64_t>(cols, m_width - first);
    }
    for (std::int64_t k = 0; k < rows && mBegin < mEnd; ++k) {
        const std::int64_t sy = flipY ? std::int64_t{srcY} + srcHeight - 1 - k : std::int64_t{srcY} + k;
        if (sy < 0 || sy >= m_height)
            continue;
        const std::uint8_t* in = m_pixels.get() + (m_height - 1 - sy) * std::int64_t{scanWidth()};
        std::uint8_t* o = out.row(out.height - 1 - k);
        if (!flipX) {
            std::memcpy(o + mBegin * 4, in + (first + mBegin) * 4, static_cast<std::size_t>((mEnd - mBegin) * 4));
        } else {
            for (std::int64_t m = mBegin; m < mEnd; ++m)
                std::memcpy(o + m * 4, in + (first + step * m) * 4, 4);
        }
    }
    srcX = 0;
    srcY = 0;
    destWidth = destWidth < 0 ? -destWidth : destWidth;
    destHeight = destHeight < 0 ? -destHeight : destHeight;
    ApplyLightness(out, out.height - rows, out.height, 0, cols, lightness);
    return true;
}

void c32bppDIB::AdjustLightness(const c32bppDIB* source, float lightness, WorkImage& work, std::int32_t& x,
                                std::int32_t& y, std::int32_t& width, std::int32_t& height)
{
    if (lightness == 0 || (source && source->Handle() == 0))
        return;
    if (source) {
        if (!work.allocate(width, height))
            return;
        const Lightness light(lightness);
        const PixelView in = ViewOf(*source);
        const std::int64_t mBegin = std::max<std::int64_t>(0, -std::int64_t{x});
        const std::int64_t mEnd = std::min<std::int64_t>(width, in.width - x);
        for (std::int64_t k = 0; k < height && mBegin < mEnd; ++k) {
            const std::int64_t sy = std::int64_t{y} + k;
            if (sy < 0 || sy >= in.height)
                continue;
            light.apply(in.row(in.height - 1 - sy) + (x + mBegin) * 4, work.storedRow(height - 1 - k) + mBegin * 4,
                        mEnd - mBegin);
        }
    } else if (!work.empty()) {
        // Rows from the top k0 .. k1 - 1 are stored rows height - k1 .. height - 1 - k0.
        const std::int64_t mBegin = std::max<std::int64_t>(0, x);
        const std::int64_t mEnd = std::min<std::int64_t>(std::int64_t{x} + width, work.width);
        const std::int64_t k0 = std::max<std::int64_t>(0, y);
        const std::int64_t k1 = std::min<std::int64_t>(std::int64_t{y} + height, work.height);
        ApplyLightness(MutableViewOf(work), work.height - k1, work.height - k0, mBegin, mEnd - mBegin, lightness);
    }
    x = 0;
    y = 0;
}

bool c32bppDIB::StretchPixels(WorkImage& out, WorkImage& in, c32bppDIB* target, std::int32_t srcX, std::int32_t srcY,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t destX, std::int32_t destY,
                              std::int32_t& destWidth, std::int32_t& destHeight, float& lightness, Sampler sampler)
{
    if (srcWidth == 0)
        srcWidth = m_width;
    if (srcHeight == 0)
        srcHeight = m_height;
    const PixelView input = in.empty() ? ViewOf(*this) : ViewOf(in);
    // A source rectangle that is not inside the input draws nothing.
    if (input.base == nullptr || srcX < 0 || srcY < 0 || srcWidth < 1 || srcHeight < 1
        || std::int64_t{srcX} + srcWidth > input.width || std::int64_t{srcY} + srcHeight > input.height
        || target == this)
        return false;

    std::int64_t outW, outH, offX = 0, offY = 0;
    double xs, ys;
    if (!target) {
        outW = std::abs(std::int64_t{destWidth});
        outH = std::abs(std::int64_t{destHeight});
        if (outW == 0 || outH == 0)
            return false;
        xs = static_cast<double>(srcWidth) / static_cast<double>(outW);
        ys = static_cast<double>(srcHeight) / static_cast<double>(outH);
        if (destX < 0) {
            outW += destX;
            offX = -std::int64_t{destX};
        }
        // Rows are made from the bottom, so those cut at the top are simply not made.
        if (destY < 0)
            outH += destY;
    } else {
        if (target->Handle() == 0)
            return false;
        outW = target->Width();
        outH = target->Height();
        xs = static_cast<double>(srcWidth) / static_cast<double>(outW);
        ys = static_cast<double>(srcHeight) / static_cast<double>(outH);
        offX = destX;
        offY = destY;
    }
    if (outW <= 0 || outH <= 0)
        return false;
    MutablePixelView output;
    if (target) {
        output = MutableViewOf(*target);
    } else {
        if (!out.allocate(static_cast<std::int32_t>(outW), static_cast<std::int32_t>(outH)))
            return false;
        output = MutableViewOf(out);
    }
    const std::int64_t bottom = input.height - srcHeight - srcY;
    const std::int64_t lastCol = std::int64_t{srcX} + srcWidth - 1;
    const bool linear = sampler == Sampler::Linear || (sampler == Sampler::Property && m_highQuality);

    if (!linear) {
        // Source byte columns once per call; each output row copies whole pixels.
        std::vector<std::int64_t> column(static_cast<std::size_t>(outW));
        for (std::int64_t i = 0; i < outW; ++i)
            column[i] =
                std::clamp<std::int64_t>(FloorOf(static_cast<double>(i + offX) * xs + srcX), srcX, lastCol) * 4;
        for (std::int64_t y = outH - 1; y >= 0; --y) {
            const std::int64_t row = std::clamp<std::int64_t>(FloorOf(static_cast<double>(y + offY) * ys) + bottom,
                                                              bottom, bottom + srcHeight - 1);
            const std::uint8_t* s = input.row(row);
            std::uint8_t* o = output.row(y);
            for (std::int64_t i = 0; i < outW; ++i)
                std::memcpy(o + i * 4, s + column[i], 4);
        }
    } else {
        std::vector<LinearColumn> columns(static_cast<std::size_t>(outW));
        for (std::int64_t i = 0; i < outW; ++i)
            columns[i] = LinearColumn::At(static_cast<double>(i + offX) * xs + srcX, lastCol);
        for (std::int64_t y = outH - 1; y >= 0; --y) {
            const LinearRow r = LinearRow::At(static_cast<double>(y + offY) * ys + static_cast<double>(bottom));
            SampleLinearRow(input, r, columns.data(), outW, output.row(y));
        }
    }

    destWidth = static_cast<std::int32_t>(outW);
    destHeight = static_cast<std::int32_t>(outH);
    in.clear();
    ApplyLightness(output, 0, outH, 0, outW, lightness);
    return true;
}

bool c32bppDIB::RenderRotated(DrawingSurface* destinationDC, float angle, std::int32_t destX, std::int32_t destY,
                              std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t opacity,
                              c32bppDIB* destHostDIB, std::int32_t grayScale, float lightness)
{
    if (isGDIplusEnabled()
        && paintThroughBridge(destinationDC, destHostDIB, angle, opacity, destX, destY, destWidth, destHeight, srcX,
                              srcY, srcWidth, srcHeight, m_highQuality, grayScale, lightness))
        return true;
    if (!m_pixels || !std::isfinite(angle) || srcWidth < 1 || srcHeight < 1 || destWidth == 0 || destHeight == 0
        || srcX < 0 || srcY < 0 || std::int64_t{srcX} + srcWidth > m_width
        || std::int64_t{srcY} + srcHeight > m_height)
        return false;

    // 2. Mirrored, or lightened, copy of the source rectangle.
    WorkImage work;
    if (!MirrorPixels(srcX, srcY, srcWidth, srcHeight, destWidth, destHeight, work, nullptr, lightness)
        && (destWidth < 0 || destHeight < 0))
        return false;
    if (work.empty() && lightness != 0) {
        AdjustLightness(this, lightness, work, srcX, srcY, srcWidth, srcHeight);
        if (work.empty())
            return false;
    }

    // 3 - 5. Scale, whole degrees, and a square that holds the turned picture.
    const double xs = static_cast<double>(destWidth) / srcWidth;
    const double ys = static_cast<double>(destHeight) / srcHeight;
    const std::int32_t ang = WholeDegrees(angle);
    const double pi = 4.0 * std::atan(1.0);
    const double theta = -ang * pi / 180.0;
    const double C = std::cos(theta), S = std::sin(theta);
    const double diagonal = std::nearbyint(
        std::sqrt(static_cast<double>(destWidth) * destWidth + static_cast<double>(destHeight) * destHeight));
    if (diagonal > INT32_MAX)
        return false;
    const auto D = static_cast<std::int64_t>(diagonal);
    WorkImage square;
    if (!square.allocate(static_cast<std::int32_t>(D), static_cast<std::int32_t>(D)))
        return false;

    // 6, 7. Source, its centre and the square's offsets.
    const PixelView src = work.empty() ? ViewOf(*this) : ViewOf(work);
    const std::int64_t bottom = work.empty() ? std::int64_t{m_height} - srcHeight - srcY : 0;
    const std::int64_t xEnd = std::int64_t{srcX} + srcWidth, yEnd = bottom + srcHeight;
    const std::int64_t cx = srcWidth / 2 + std::int64_t{srcX}, cy = srcHeight / 2 + bottom;
    const std::int64_t offX = (D - srcWidth) / 2 - srcX, offY = (D - srcHeight) / 2 - bottom;
    const bool linear = m_highQuality;

    // 8. Each output row walks the source incrementally along the inverse mapping.
    const double stepX = C / xs, stepY = S / ys;
    const double left = static_cast<double>(-offX - cx);
    for (std::int64_t i = -offY; i <= D - offY - 1; ++i) {
        const double di = static_cast<double>(i - cy);
        double sx = left * C / xs + di * S / xs + static_cast<double>(cx);
        double sy = static_cast<double>(cy) + di * C / ys - left * S / ys;
        std::uint8_t* o = square.storedRow(i + offY);
        for (std::int64_t j = 0; j < D; ++j, o += 4) {
            if (sx >= srcX && sx < xEnd && sy >= bottom && sy < yEnd) {
                if (linear)
                    SampleLinear(src, sx, sy, xEnd - 1, o);
                else
                    std::memcpy(o, src.row(FloorOf(sy)) + FloorOf(sx) * 4, 4);
            }
            sx = sx + stepX;
            sy = sy - stepY;
        }
    }

    // 9, 10. The square, centred on the destination rectangle.
    work.clear();
    return BlendPixels(destinationDC, square, 0, 0, static_cast<std::int32_t>(destX + destWidth / 2 - D / 2),
                       static_cast<std::int32_t>(destY + destHeight / 2 - D / 2), static_cast<std::int32_t>(D),
                       static_cast<std::int32_t>(D), opacity * 255 / 100, destHostDIB, grayScale, 0);
}

bool c32bppDIB::paintThroughBridge(DrawingSurface* surface, c32bppDIB* host, float angle, std::int32_t opacityPercent,
                                   std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                                   std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                                   std::int32_t srcWidth, std::int32_t srcHeight, bool smooth, std::int32_t grayScale,
                                   float lightness)
{
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForDrawing(ownBridge);
    if (!bridge)
        return false;
    PaintDestination destination;
    if (host)
        destination.dib = host;
    else if (surface)
        destination.painter = surface->Painter();
    const SelectedInDC selected(host);
    return bridge->PaintBitmap(*this, destination, angle, opacityPercent, destX, destY, destWidth, destHeight, srcX,
                               srcY, srcWidth, srcHeight, smooth, grayScale, m_gdiToken, lightness);
}

bool c32bppDIB::Render(DrawingSurface* destinationDC, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                       std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                       std::int32_t srcHeight, std::int32_t Opacity, bool blend, bool SetHalfTone,
                       c32bppDIB* destHostDIB, std::int32_t grayScale, float LightAdjustment, float Angle,
                       bool CenterOnDestXY)
{
    (void)blend;
    // 1, 2. Nothing to draw, or nowhere to draw it.
    if (Opacity < 1)
        return Handle() != 0;
    if (Handle() == 0 || (destinationDC == nullptr && destHostDIB == nullptr) || destHostDIB == this)
        return false;
    // Sizes that cannot be made positive.
    if (destWidth == INT32_MIN || destHeight == INT32_MIN || srcWidth == INT32_MIN || srcHeight == INT32_MIN
        || !std::isfinite(Angle))
        return false;

    // 3. Defaults and the source rectangle cut to the picture.
    if (destWidth == 0)
        destWidth = m_width;
    if (destHeight == 0)
        destHeight = m_height;
    SrcX = std::max(SrcX, 0);
    SrcY = std::max(SrcY, 0);
    if (srcWidth == 0) {
        srcWidth = m_width;
    } else if (srcWidth < 0) {
        destWidth = -destWidth;
        srcWidth = -srcWidth;
    }
    if (srcHeight == 0) {
        srcHeight = m_height;
    } else if (srcHeight < 0) {
        destHeight = -destHeight;
        srcHeight = -srcHeight;
    }
    if (std::int64_t{SrcX} + srcWidth > m_width)
        srcWidth = m_width - SrcX;
    if (std::int64_t{SrcY} + srcHeight > m_height)
        srcHeight = m_height - SrcY;
    // A source rectangle outside the picture draws nothing on every path.
    if (srcWidth < 1 || srcHeight < 1)
        return false;

    // 4 - 7. Rotation, opacity percentage, lightness range, centring.
    const bool rotate = Angle != std::trunc(Angle) || WholeDegrees(Angle) != 0;
    std::int32_t percent = Opacity % 100;
    if (percent == 0)
        percent = 100;
    if (!(LightAdjustment >= -100 && LightAdjustment <= 100))
        LightAdjustment = 0;
    if (CenterOnDestXY) {
        destX -= std::abs(destWidth) / 2;
        destY -= std::abs(destHeight) / 2;
    }

    // 8. Turned drawing.
    // The bridge's drawing selects the host itself; the own stages write its memory directly.
    if (rotate)
        return RenderRotated(destinationDC, Angle, destX, destY, destWidth, destHeight, SrcX, SrcY, srcWidth, srcHeight,
                             percent, destHostDIB, grayScale, LightAdjustment);

    // 9 - 11. Plain drawing takes the blit's place; the rest goes to the bridge when enabled.
    const bool mirrored = destWidth <= 0 || destHeight < 0;
    const bool stretched = std::abs(destWidth) != srcWidth || std::abs(destHeight) != srcHeight;
    const bool blit = !m_keepGDIplusActive && !(isGDIplusEnabled() && m_gdiToken != 0) && isAlphaBlendFriendly()
        && !mirrored && grayScale == -1 && LightAdjustment == 0 && (!stretched || !m_highQuality);
    if (!blit && isGDIplusEnabled())
        return paintThroughBridge(destinationDC, destHostDIB, 0, percent, destX, destY, destWidth, destHeight, SrcX, SrcY,
                                  srcWidth, srcHeight, m_highQuality, grayScale, LightAdjustment);

    // 12, 13. The own engine; in the blit's place the halftone stretch is the two-by-two sampler.
    const Sampler sampler = !blit ? Sampler::Property
        : SetHalfTone && (m_capabilityFlags & capNT) ? Sampler::Linear
                                                     : Sampler::Nearest;
    const std::int32_t opacity = percent * 255 / 100;
    WorkImage work;
    if (mirrored && !MirrorPixels(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, work, nullptr, LightAdjustment))
        return false;
    if (stretched) {
        WorkImage scaled;
        std::int32_t outW = destWidth, outH = destHeight;
        if (!StretchPixels(scaled, work, nullptr, SrcX, SrcY, srcWidth, srcHeight, destX, destY, outW, outH,
                           LightAdjustment, sampler))
            return false;
        // The part cut off at the left and top is not in the scaled picture.
        return BlendPixels(destinationDC, scaled, 0, 0, std::max(destX, 0), std::max(destY, 0), outW, outH, opacity,
                           destHostDIB, grayScale, LightAdjustment);
    }
    return BlendPixels(destinationDC, work, SrcX, SrcY, destX, destY, destWidth, destHeight, opacity, destHostDIB,
                       grayScale, LightAdjustment);
}

bool c32bppDIB::RenderDropShadow_JIT(DrawingSurface* hDC, std::int32_t X, std::int32_t Y, std::int32_t blurDepth,
                                     std::int32_t Color, std::int32_t Opacity, float LightAdjustment,
                                     c32bppDIB* destHostDIB)
{
    const std::unique_ptr<c32bppDIB> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow)
        return false;
    return shadow->Render(hDC, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, destHostDIB, -1, LightAdjustment, 0, false);
}
