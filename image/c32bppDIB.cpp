/*
 * Owns the memory of one bitmap, four bytes a pixel as premultiplied blue, green, red, alpha with
 * the bottom row first, and copies rectangles of it in and out in other layouts. InitializeDIB
 * starts with DestroyDIB, so the old pixels, context token and kept bridge are gone even when it
 * then fails. The pixel members check for memory or bounds first and do nothing on an empty
 * bitmap. GDI+ calls go through a DrawingBridge, either the kept one or one that lives only for
 * the call.
 */
#include "c32bppDIB.h"

#include "DrawingBridge.h"
#include "PixelStages.h"
#include "modParsers.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by this macro and Clang through __has_feature, so both are asked.
// With the value 1 every allocation goes to calloc.
#define ORDOLIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORDOLIN_UNDER_ASAN 1
#endif
#endif
#ifndef ORDOLIN_UNDER_ASAN
#define ORDOLIN_UNDER_ASAN 0
#endif

namespace {

// Capabilities of this platform: the alpha-blending path is usable and reliable, and
// halftone stretching exists (the value a current Windows gives before the back-end test).
constexpr std::int32_t kPlatformFlags =
    c32bppDIB::capAlphaBlendFriendly | c32bppDIB::capBlendsReliably | c32bppDIB::capNT;

// The drawing context and the object the bitmap pushes out of it are bookkeeping only here
// (the toolkit bridge draws straight from the pixel memory); they are distinct non-zero tokens.
constexpr std::uintptr_t kStockObject = 1;
// Starting at 0x100 keeps new tokens apart from 0, which stands for no context, and from
// kStockObject.
std::atomic<std::uintptr_t> g_nextContext{0x100};

std::uintptr_t NewContext()
{
    // Bitmaps on several threads may draw numbers here. Relaxed order is enough because no other
    // data is published through the counter.
    return g_nextContext.fetch_add(1, std::memory_order_relaxed);
}

std::uint8_t Unpremultiply(std::uint8_t c, unsigned a)
{
    // Rounds down, so a round trip can lose a level: 128 at alpha 128 is stored as 64, and 64 *
    // 255 / 128 gives 127. `a` must not be 0, and `c` must not exceed it for the result to fit a
    // byte.
    return static_cast<std::uint8_t>(c * 255u / a);
}

// The rectangle rules of the pixel-block members: X and Y not below 0, a size of 0 meaning
// up to the picture's edge, cut at the edges. False when no pixel is left.
bool ClipRect(std::int32_t picWidth, std::int32_t picHeight, std::int32_t x, std::int32_t y,
              std::int32_t& width, std::int32_t& height)
{
    if (x < 0 || y < 0)
        return false;
    if (width == 0)
        width = picWidth;
    if (height == 0)
        height = picHeight;
    // The sum is taken in 64 bits because x + width can pass the 32-bit range. In a picture 100
    // wide, x 90 with width 0 becomes 100 and then 10; an x of 100 or more leaves no positive
    // width, which the last line rejects.
    if (std::int64_t{x} + width > picWidth)
        width = picWidth - x;
    if (std::int64_t{y} + height > picHeight)
        height = picHeight - y;
    return width > 0 && height > 0;
}

} // namespace

bool c32bppDIB::PixelMemory::allocate(std::size_t bytes)
{
    // The old block goes first, so its contents are lost even when the new allocation fails.
    reset();
#if !ORDOLIN_UNDER_ASAN
    // AddressSanitizer guards heap memory only, so the tests keep every picture there.
    // Pictures of at least 4 MB get memory in huge pages where the system gives them: the
    // first write to each small page of fresh memory costs as much as decoding it, and a
    // huge page takes one such step for 512 small ones. The mapping is whole huge pages,
    // aligned; their pages are made present at once.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes >= 2 * kHugePage) {
        // Rounds up to whole huge pages, 5 MB to 6 MB; the mask works because kHugePage is a power
        // of two.
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        // mmap promises only small-page alignment. One huge page more than needed guarantees an
        // aligned start with `rounded` bytes behind it.
        void* p = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            const auto base = reinterpret_cast<std::uintptr_t>(p);
            // The surplus around the aligned block is given back. A base at 3 MB is aligned to 4
            // MB, so 1 MB goes before the block and 1 MB after it.
            const std::uintptr_t aligned = (base + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
            if (aligned > base)
                munmap(p, aligned - base);
            if (base + kHugePage > aligned)
                munmap(reinterpret_cast<void*>(aligned + rounded), base + kHugePage - aligned);
            m_data = reinterpret_cast<std::uint8_t*>(aligned);
            // reset() passes this length to munmap, so it has to be the rounded size and not the
            // picture's.
            m_bytes = rounded;
            m_mapped = true;
            // The results of both madvise calls are ignored: they only affect speed, and the
            // mapping is usable without them.
            madvise(m_data, rounded, MADV_HUGEPAGE);
            // Kernels before 5.14 do not know this; their pages come at the first write.
            madvise(m_data, rounded, MADV_POPULATE_WRITE);
            return true;
        }
    }
    // Pictures of at least 1 MB (512 x 512 pixels) get mapped memory.
    if (bytes >= (std::size_t{1} << 20)) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            m_data = static_cast<std::uint8_t*>(p);
            m_bytes = bytes;
            m_mapped = true;
            return true;
        }
    }
#endif
    // Smaller pictures end here, and so do larger ones whose mapping failed. Like anonymous
    // mappings, calloc gives zeroed bytes, which InitializeDIB relies on.
    m_data = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    m_bytes = bytes;
    m_mapped = false;
    return m_data != nullptr;
}

void c32bppDIB::PixelMemory::reset()
{
    // Each block must go back the way it came. In the empty state m_mapped is false and free
    // accepts null, so a repeated reset does no harm.
    if (m_mapped)
        munmap(m_data, m_bytes);
    else
        std::free(m_data);
    m_data = nullptr;
    m_bytes = 0;
    m_mapped = false;
}

void c32bppDIB::PixelMemory::swap(PixelMemory& other) noexcept
{
    // All three fields travel together, since length and origin decide how reset() releases the
    // block.
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_mapped, other.m_mapped);
}

bool WorkImage::allocate(std::int32_t w, std::int32_t h)
{
    clear();
    // The limit is on bytes: the largest square that fits is 23170 x 23170 pixels, or
    // 2,147,395,600 bytes. Any failure leaves the image empty, as clear() has already run.
    if (w < 1 || h < 1 || std::int64_t{w} * h * 4 > INT32_MAX)
        return false;
    try {
        bytes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

void WorkImage::clear()
{
    // Swapping with an empty temporary frees the storage; vector::clear would keep the capacity.
    std::vector<std::uint8_t>().swap(bytes);
    width = 0;
    height = 0;
}

c32bppDIB::c32bppDIB() : m_capabilityFlags(kPlatformFlags)
{
    // The platform flags do not name GDI+, so this call asks the bridge. The quality setting
    // follows the answer and must come after it.
    setGDIplusEnabled(true);
    m_highQuality = isGDIplusEnabled();
}

c32bppDIB::~c32bppDIB()
{
    DestroyDIB();
}

void c32bppDIB::setManageOwnDC(bool bManage)
{
    // Turning management off drops the token even while the bitmap is loaded. Turning it on
    // without pixels creates none yet; InitializeDIB does that later.
    if (!bManage) {
        releaseDC();
    } else if (m_ownDC == 0 && m_pixels) {
        m_ownDC = NewContext();
    }
    m_manageOwnDC = bManage;
}

void c32bppDIB::setAlphaBlendFriendly(bool Enabled)
{
    if (Enabled) {
        // Enabling is silently ignored unless one of these two capabilities is present, while
        // disabling works in any case.
        if (m_capabilityFlags & (capBlendsReliably | capLegacy98))
            m_capabilityFlags |= capAlphaBlendFriendly;
    } else {
        m_capabilityFlags &= ~capAlphaBlendFriendly;
    }
}

void c32bppDIB::setGDIplusEnabled(bool Enabled)
{
    if (Enabled == isGDIplusEnabled())
        return;
    // The flag is cleared before the test, so a missing bridge or a refusal leaves GDI+ off.
    m_capabilityFlags &= ~capGDIplusEnabled;
    if (!Enabled)
        return;
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForCall(ownBridge);
    std::int32_t token = 0;
    if (bridge && bridge->isGDIplusOk(token, false))
        m_capabilityFlags |= capGDIplusEnabled;
}

bool c32bppDIB::isZlibEnabled() const
{
    std::string name;
    int flag = 0;
    bool hasCompress2 = false;
    return modParsers::FindZlib(name, flag, hasCompress2);
}

void c32bppDIB::setKeepGDIplusActive(bool keepActive)
{
    // Asking for this without GDI+ has no effect. No bridge is made here: bridgeForDrawing keeps
    // the first one it creates.
    m_keepGDIplusActive = keepActive && isGDIplusEnabled();
    if (!m_keepGDIplusActive)
        m_keptBridge.reset();
}

std::int32_t c32bppDIB::GetPixel(std::int32_t X, std::int32_t Y, std::int32_t& AlphaValue,
                                 bool asPreMultiplied) const
{
    // Set before the bounds test, so a caller outside the picture gets alpha 0 along with -1.
    AlphaValue = 0;
    if (X < 0 || X >= m_width || Y < 0 || Y >= m_height)
        return -1;
    const std::uint8_t* p = pixelAt(X, Y);
    std::uint8_t b = p[0], g = p[1], r = p[2];
    const unsigned a = p[3];
    AlphaValue = static_cast<std::int32_t>(a);
    // Alpha 0 cannot be divided by, and at 255 the stored colour is already the plain one.
    if (!asPreMultiplied && a != 0 && a != 255) {
        b = Unpremultiply(b, a);
        g = Unpremultiply(g, a);
        r = Unpremultiply(r, a);
    }
    // Red is the lowest byte, the reverse of the order in memory: red 255, green 128, blue 0 gives
    // 33023.
    return r + g * 256 + b * 65536;
}

bool c32bppDIB::GetDIBbits(DIBBytes& outStream, bool as2dArray, bool asBGRformat, bool as32bpp,
                           bool asWordAligned, bool asBottomUp, std::int32_t X, std::int32_t Y,
                           std::int32_t Width, std::int32_t Height, bool asPreMultiplied) const
{
    // ClipRect changes Width and Height in place, and all sizes below use the cut values. On
    // failure outStream is untouched.
    if (!m_pixels || !ClipRect(m_width, m_height, X, Y, Width, Height))
        return false;
    const int pixelBytes = as32bpp ? 4 : 3;
    // Rows of four-byte pixels are multiples of 4 anyway, so asWordAligned matters only at 24
    // bits.
    const std::int64_t row = as32bpp ? std::int64_t{Width} * 4
        : asWordAligned           ? modParsers::AlignedRowBytes(24, Width)
                                  : std::int64_t{Width} * 3;
    outStream.bytes.assign(static_cast<std::size_t>(row * Height), 0);
    outStream.dims = as2dArray ? 2 : 1;
    outStream.dim1 = as2dArray ? row : row * Height;
    outStream.dim2 = as2dArray ? Height : 1;

    // This is exactly the layout in memory, so one copy does it. X and Y need no test: after
    // clipping, full width and height are possible only from 0, 0.
    if (as32bpp && asBGRformat && asBottomUp && asPreMultiplied && Width == m_width
        && Height == m_height) {
        std::memcpy(outStream.bytes.data(), m_pixels.get(), outStream.bytes.size());
        return true;
    }
    for (std::int32_t r = 0; r < Height; ++r) {
        // `r` counts from the top of the rectangle; with Height 3 a bottom-up result takes row 0
        // as its row 2.
        const std::int64_t outRow = asBottomUp ? Height - 1 - r : r;
        std::uint8_t* out = outStream.bytes.data() + outRow * row;
        const std::uint8_t* in = pixelAt(X, Y + r);
        for (std::int32_t c = 0; c < Width; ++c, in += 4, out += pixelBytes) {
            std::uint8_t b = in[0], g = in[1], red = in[2];
            const unsigned a = in[3];
            if (!asPreMultiplied && a != 0 && a != 255) {
                b = Unpremultiply(b, a);
                g = Unpremultiply(g, a);
                red = Unpremultiply(red, a);
            }
            out[0] = asBGRformat ? b : red;
            out[1] = g;
            out[2] = asBGRformat ? red : b;
            if (as32bpp)
                out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

void c32bppDIB::SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color, std::int32_t AlphaValue,
                         bool isPreMultiplied)
{
    if (!m_pixels || AlphaValue < 0 || AlphaValue > 255 || X < 0 || X >= m_width || Y < 0
        || Y >= m_height)
        return;
    const unsigned a = static_cast<unsigned>(AlphaValue);
    std::uint8_t* p = pixelAt(X, Y);
    // The flag is only raised here, because one opaque pixel says nothing about the others.
    if (a != 255)
        m_alpha = true;
    if (a == 0) {
        std::memset(p, 0, 4);
        return;
    }
    const auto colour = PixelStages::ColourBytes(Color);
    const bool asGiven = isPreMultiplied || a == 255;
    for (int k = 0; k < 3; ++k) {
        const unsigned c = colour[k];
        // Keeps each colour byte at or below alpha, even when the caller's premultiplied value is
        // not: 200 at alpha 100 is scaled to 78, while 80 is stored as given.
        p[k] = static_cast<std::uint8_t>(asGiven && c <= a ? c : a * c / 255);
    }
    p[3] = static_cast<std::uint8_t>(a);
}

bool c32bppDIB::SetDIBbits(std::span<const std::uint8_t> inStream, bool isBGRformat, bool is32bpp,
                           bool isWordAligned, bool isBottomUp, std::int32_t dstX, std::int32_t dstY,
                           std::int32_t dstWidth, std::int32_t dstHeight)
{
    if (!m_pixels || inStream.empty()
        || !ClipRect(m_width, m_height, dstX, dstY, dstWidth, dstHeight))
        return false;
    const int pixelBytes = is32bpp ? 4 : 3;
    const std::int64_t row = is32bpp ? std::int64_t{dstWidth} * 4
        : isWordAligned           ? modParsers::AlignedRowBytes(24, dstWidth)
                                  : std::int64_t{dstWidth} * 3;
    // The size rule counts the picture's whole height, not the rectangle's.
    if (static_cast<std::int64_t>(inStream.size()) < row * m_height)
        return false;
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        const std::int32_t rectRow = isBottomUp ? dstHeight - 1 - i : i;
        const std::uint8_t* in = inStream.data() + i * row;
        std::uint8_t* out = pixelAt(dstX, dstY + rectRow);
        for (std::int32_t c = 0; c < dstWidth; ++c, in += pixelBytes, out += 4) {
            out[0] = isBGRformat ? in[0] : in[2];
            out[1] = in[1];
            out[2] = isBGRformat ? in[2] : in[0];
            // 24-bit input has no alpha, so the alpha byte already in the bitmap stays.
            if (is32bpp)
                out[3] = in[3];
        }
    }
    bool hasAlpha = false;
    std::int32_t kind = 0;
    // The whole picture is examined, not just the rectangle, since pixels outside it count for
    // m_alpha too.
    modParsers::ClassifyAlpha({m_pixels.get(), static_cast<std::size_t>(scanWidth()) * m_height},
                              true, hasAlpha, kind);
    m_alpha = hasAlpha;
    return true;
}

bool c32bppDIB::GetAlphaMask(DIBBytes& outStream, bool as2dArray, bool asWordAligned, bool asBottomUp,
                             std::int32_t X, std::int32_t Y, std::int32_t Width,
                             std::int32_t Height) const
{
    if (!m_pixels || !ClipRect(m_width, m_height, X, Y, Width, Height))
        return false;
    const std::int64_t row = asWordAligned ? modParsers::AlignedRowBytes(8, Width) : Width;
    // Zero filling matters when rows are aligned, as the loop writes Width bytes and leaves the
    // padding alone.
    outStream.bytes.assign(static_cast<std::size_t>(row * Height), 0);
    outStream.dims = as2dArray ? 2 : 1;
    outStream.dim1 = as2dArray ? row : row * Height;
    outStream.dim2 = as2dArray ? Height : 1;
    for (std::int32_t r = 0; r < Height; ++r) {
        std::uint8_t* out = outStream.bytes.data() + (asBottomUp ? Height - 1 - r : r) * row;
        const std::uint8_t* in = pixelAt(X, Y + r);
        for (std::int32_t c = 0; c < Width; ++c)
            out[c] = in[c * 4 + 3];
    }
    return true;
}

std::uintptr_t c32bppDIB::LoadDIBinDC(bool bLoad)
{
    if (bLoad) {
        if (!m_pixels)
            return 0;
        // Loading again without unloading returns the same token.
        if (m_ownDC == 0)
            m_ownDC = NewContext();
        if (m_displacedObject == 0)
            m_displacedObject = kStockObject;
        return m_ownDC;
    }
    // Unloading always returns 0. A managed context survives for the next load, any other is
    // forgotten, and without a prior load nothing changes.
    if (m_displacedObject != 0) {
        m_displacedObject = 0;
        if (!m_manageOwnDC)
            m_ownDC = 0;
    }
    return 0;
}

bool c32bppDIB::InitializeDIB(std::int32_t Width, std::int32_t Height)
{
    DestroyDIB();
    if (Width < 1 || Height == 0)
        return false;
    // A negative height counts by its size and is stored positive. It is widened before the sign
    // change because the lowest 32-bit number has no positive counterpart.
    const std::int64_t rows = Height < 0 ? -std::int64_t{Height} : Height;
    const std::int64_t bytes = std::int64_t{Width} * rows * 4;
    if (bytes > INT32_MAX)
        return false;
    // The memory comes zeroed, which is the erased state: no separate clearing pass.
    if (!m_pixels.allocate(static_cast<std::size_t>(bytes)))
        return false;
    if (m_manageOwnDC && m_ownDC == 0)
        m_ownDC = NewContext();
    m_width = Width;
    m_height = static_cast<std::int32_t>(rows);
    m_imageType = imgBlank;
    // A blank picture is fully transparent, so it has alpha from the start.
    m_alpha = true;
    return true;
}

DrawingBridge* c32bppDIB::bridgeForCall(std::unique_ptr<DrawingBridge>& ownBridge)
{
    if (m_keptBridge)
        return m_keptBridge.get();
    // The caller's pointer owns the new bridge, which keeps the returned one alive until the
    // caller returns. It is not kept in the bitmap, whatever m_keepGDIplusActive says.
    ownBridge = MakeDrawingBridge();
    return ownBridge.get();
}

DrawingBridge* c32bppDIB::bridgeForDrawing(std::unique_ptr<DrawingBridge>& ownBridge)
{
    if (m_keptBridge)
        return m_keptBridge.get();
    ownBridge = MakeDrawingBridge();
    // Ownership moves to the bitmap here, leaving ownBridge empty, so the return has to look at
    // m_keptBridge first. The result is null when no bridge could be made.
    if (ownBridge && m_keepGDIplusActive)
        m_keptBridge = std::move(ownBridge);
    return m_keptBridge ? m_keptBridge.get() : ownBridge.get();
}

void c32bppDIB::releaseDC()
{
    m_displacedObject = 0;
    m_ownDC = 0;
}

void c32bppDIB::DestroyDIB()
{
    m_keptBridge.reset();
    releaseDC();
    // The source bytes go only together with pixels; on a bitmap without memory they survive this
    // call.
    if (m_pixels) {
        m_pixels.reset();
        m_sourceBytes.clear();
    }
    m_width = 0;
    m_height = 0;
    m_alpha = false;
    m_imageType = imgNone;
}

void c32bppDIB::EraseDIB()
{
    if (!m_pixels)
        return;
    // Clears by picture size, as the mapping behind it may be longer. Size, context and source
    // bytes stay.
    std::memset(m_pixels.get(), 0, static_cast<std::size_t>(scanWidth()) * m_height);
    m_imageType = imgBlank;
    m_alpha = true;
}

std::int32_t c32bppDIB::CreateGDIplusToken()
{
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForCall(ownBridge);
    std::int32_t token = 0;
    if (bridge && bridge->isGDIplusOk(token, true))
        return token;
    return 0;
}

bool c32bppDIB::DestroyGDIplusToken(std::int32_t Token)
{
    // 0 is what CreateGDIplusToken returns on failure, so it is turned away before a bridge is
    // made.
    if (Token == 0)
        return false;
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForCall(ownBridge);
    return bridge && bridge->ShutdownToken(Token);
}
