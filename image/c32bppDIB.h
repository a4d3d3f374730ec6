#pragma once

#include "ImageStatus.h"

#include <any>
#include <array>
#include <cstdint>
#include <string>
#include <memory>
#include <span>
#include <vector>

class DrawingBridge;

// A byte array as the pixel-block members hand it out, bytes in memory order. With two
// dimensions `dim1` is the length of the first index (bytes of a row) and `dim2` of the
// second (rows); with one dimension `dim1` is the whole length and `dim2` is 1.
struct DIBBytes {
    std::vector<std::uint8_t> bytes;
    int dims = 0;
    std::int64_t dim1 = 0;
    std::int64_t dim2 = 0;
};

// The one picture object: at most one bitmap of Width x Height pixels, 4 bytes a pixel in
// the order blue, green, red, alpha, colour premultiplied by alpha (c x a \ 255, so no colour
// byte exceeds its alpha; alpha 0 means four zero bytes). Rows are stored bottom-up without
// padding: pixel (x, y), y from the top, is at BitsPointer() + (Height - 1 - y) x scanWidth
// + x x 4. The instance owns the pixel memory; readers fill it through InitializeDIB and
// BitsPointer. Members report failure by their result (false, 0 or -1) and never throw.
// Used on one thread; an instance is not shared between threads.
class c32bppDIB
{
public:
    // Format codes of ImageType().
    enum ImageTypeCode : std::int32_t {
        imgNone = -1,
        imgBlank = 0,                  // made by EraseDIB or InitializeDIB
        imgBitmap = 1,                 // bitmap without alpha
        imgWMF = 2,
        imgIcon = 3,                   // icon, transparency from its mask
        imgEMF = 4,
        imgCursor = 5,
        imgBitmapStraightAlpha = 6,    // alpha was straight and was premultiplied on loading
        imgBitmapPremultiplied = 7,
        imgIconAlpha = 8,
        imgGIF = 9,
        imgPNG = 10,                   // also every picture of the toolkit decoder
        imgPNGIcon = 11,
        imgCursorAlpha = 12,
        imgCheckerBoard = 64,
    };

    // Bits of the capability flags.
    enum Capability : std::int32_t {
        capAlphaBlendFriendly = 1,
        capGDIplusEnabled = 2,
        capBlendsReliably = 8,
        capLegacy98 = 16,
        capLegacy95 = 32,
        capNT = 64,
    };

    // Creation runs the drawing back end's start test (DrawingBridge.h); without a bridge
    // it fails, so HighQualityInterpolation starts False.
    c32bppDIB();
    ~c32bppDIB();
    c32bppDIB(const c32bppDIB&) = delete;
    c32bppDIB& operator=(const c32bppDIB&) = delete;

    // 1. The picture has transparency (some alpha byte below 255).
    void setAlpha(bool value) { m_alpha = value; }
    bool Alpha() const { return m_alpha; }
    // 2. Smooth scaling wanted.
    void setHighQualityInterpolation(bool value) { m_highQuality = value; }
    bool HighQualityInterpolation() const { return m_highQuality; }
    // 3. Format code (ImageTypeCode); -1 without a picture.
    std::int32_t ImageType() const { return m_imageType; }
    // 4. Keep the drawing context alive between operations. False releases the context
    // (unselecting the bitmap first); True creates it when a bitmap exists.
    void setManageOwnDC(bool bManage);
    bool ManageOwnDC() const { return m_manageOwnDC; }
    // 5. Flag 1 of the capabilities. Setting True takes effect only where the platform
    // blends reliably (flag 8 or 16); any other value clears it.
    bool isAlphaBlendFriendly() const { return (m_capabilityFlags & capAlphaBlendFriendly) != 0; }
    void setAlphaBlendFriendly(bool Enabled);
    // 6. Flag 2 of the capabilities. Setting True runs the back end's start test (through
    // the kept bridge, or a bridge made for the test) and sets the flag when it passes.
    bool isGDIplusEnabled() const { return (m_capabilityFlags & capGDIplusEnabled) != 0; }
    void setGDIplusEnabled(bool Enabled);
    // 7. Back-end token supplied by the host program; 0 = none.
    void setGdiToken(std::int32_t Token) { m_gdiToken = Token; }
    std::int32_t gdiToken() const { return m_gdiToken; }
    // 8. Free value for the caller. Store a shared_ptr for an object held by reference.
    void setTag(std::any vValue) { m_tag = std::move(vValue); }
    const std::any& Tag() const { return m_tag; }
    // 9. Size in pixels (0 without a picture), first byte of the pixel memory (the bottom
    // row; null without a picture), bytes per row, and the bitmap's handle (0 = no picture).
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::uint8_t* BitsPointer() const { return m_pixels.get(); }
    std::int32_t scanWidth() const { return m_width * 4; }
    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(m_pixels.get()); }
    // 10. A zlib library exporting "crc32" can be loaded.
    bool isZlibEnabled() const;
    // 11. Keep one bridge object between calls; True is refused while isGDIplusEnabled is
    // False, False releases the kept bridge.
    bool KeepGDIplusActive() const { return m_keepGDIplusActive; }
    void setKeepGDIplusActive(bool keepActive);

    // 12. Loading (c32bppDIBLoading.cpp). Files and byte arrays go through one detection
    // chain: the PNG, GIF, ICO/CUR and BMP readers in turn (the content decides, never the
    // name), and, when none of them takes the data and isGDIplusEnabled, the bridge's decoder
    // (ImageType 10). Data a reader takes but cannot decode is not offered to the bridge. The
    // result is true when the instance holds a picture afterwards; LastLoadStatus says why not.
    // Refusals before the chain (a file that cannot be opened or is shorter than 57 bytes, an
    // empty array, a start outside it, fewer than 57 bytes to read) leave the instance as it
    // was; from the chain on it is emptied first, and stays empty when nothing loads.
    // iconCx, iconCy: the icon size wanted (below 1: 32 x 32); iconBitDepth: the icon depth
    // wanted (outside 0..32: 32). SaveFormat keeps the bytes read in sourceBytes (PNG bytes
    // made by the bridge for a picture only the bridge read).
    bool LoadPicture_File(const std::string& FileName, std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                          bool SaveFormat = false, std::int32_t iconBitDepth = 32);
    // The picture of `streamLength` bytes (0 or less: to the end; cut at the end) from
    // `streamStart` (below 0: 0) of `inStream`.
    bool LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                            std::int64_t streamStart = 0, std::int64_t streamLength = 0, bool SaveFormat = false,
                            std::int32_t iconBitDepth = 32);
    // Loads again from sourceBytes (another icon size, say), keeping them. False, with the
    // picture kept, when there are none.
    bool LoadPicture_FromOrignalFormat(std::int32_t iconCx, std::int32_t iconCy, std::int32_t iconBitDepth);
    // A copy of sourceBytes (empty when there are none); true when there are some.
    bool GetOrginalFormat(std::vector<std::uint8_t>& outStream) const;
    // For a picture read from an icon or cursor: one row per stored image (width, height, bit
    // depth, colour count: 2, 4, 16, 256, -16777216 for 24 bits, -1 above), and their number.
    // Without sourceBytes one row of this picture (Width, Height, 32, -1). 0, with
    // `sizeArray` untouched, for any other picture.
    std::int32_t SourceIconSizes(std::vector<std::array<std::int32_t, 4>>& sizeArray) const;
    // Outcome of the last load through the chain: Ok, NotRecognised (no reader took the data),
    // or the failure of the reader that took it.
    ImageStatus LastLoadStatus() const { return m_lastLoadStatus; }
    // Limits of the readers; a caller that shows only small pictures should lower them.
    void setDecodeLimits(const DecodeLimits& limits) { m_decodeLimits = limits; }
    const DecodeLimits& decodeLimits() const { return m_decodeLimits; }

    // 13. Pixel access.
    // The colour of pixel (X, Y), Y from the top, as red + green x 256 + blue x 65536, or -1
    // outside the picture. `AlphaValue` receives its alpha (0 outside). Unless
    // asPreMultiplied, a partly transparent colour is un-premultiplied (c x 255 \ alpha).
    std::int32_t GetPixel(std::int32_t X, std::int32_t Y, std::int32_t& AlphaValue,
                          bool asPreMultiplied) const;
    // Copies a rectangle out (Width or Height 0: to the picture's edge; cut at the edges).
    // 3-byte pixels when !as32bpp, rows padded to 4 bytes when asWordAligned; top row last
    // when asBottomUp; red first unless asBGRformat; un-premultiplied unless asPreMultiplied.
    // False without a picture, with X or Y below 0, or when the rectangle holds no pixel.
    bool GetDIBbits(DIBBytes& outStream, bool as2dArray = true, bool asBGRformat = true,
                    bool as32bpp = true, bool asWordAligned = true, bool asBottomUp = true,
                    std::int32_t X = 0, std::int32_t Y = 0, std::int32_t Width = 0,
                    std::int32_t Height = 0, bool asPreMultiplied = true) const;
    // Sets pixel (X, Y) to `Color` (red in the low byte) with `AlphaValue` 0..255; a
    // premultiplied colour byte above the alpha is scaled down. Ignored outside the picture.
    void SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color, std::int32_t AlphaValue = 255,
                  bool isPreMultiplied = false);
    // Copies pixels in, with the layout flags of GetDIBbits, then classifies and normalises
    // the alpha of the whole picture (ClassifyAlpha), which sets Alpha. The input must hold
    // the picture's whole height of rows of the rectangle's width. False without a picture,
    // with dstX or dstY below 0, an input too short, or a rectangle holding no pixel.
    bool SetDIBbits(std::span<const std::uint8_t> inStream, bool isBGRformat = true, bool is32bpp = true,
                    bool isWordAligned = true, bool isBottomUp = true, std::int32_t dstX = 0,
                    std::int32_t dstY = 0, std::int32_t dstWidth = 0, std::int32_t dstHeight = 0);
    // The alpha bytes of a rectangle, one byte a pixel, with the rules of GetDIBbits.
    bool GetAlphaMask(DIBBytes& outStream, bool as2dArray = true, bool asWordAligned = true,
                      bool asBottomUp = true, std::int32_t X = 0, std::int32_t Y = 0,
                      std::int32_t Width = 0, std::int32_t Height = 0) const;

    // 14. Life cycle.
    // Selects the bitmap into the instance's drawing context (made when missing) and returns
    // the context, or 0 without a bitmap; False unselects it again and, unless ManageOwnDC,
    // releases the context. A member that needs the context notes DCSelected() first and
    // unselects afterwards only when it was not selected before.
    std::uintptr_t LoadDIBinDC(bool bLoad);
    bool DCSelected() const { return m_displacedObject != 0; }
    std::uintptr_t ownDC() const { return m_ownDC; }
    // Makes an empty bitmap (all bytes 0, ImageType 0, Alpha True). A negative Height is
    // taken as its absolute value. False for Width below 1, Height 0, a byte count beyond a
    // signed 32-bit number, or when the memory cannot be had; the instance is then empty.
    bool InitializeDIB(std::int32_t Width, std::int32_t Height);
    // Releases the bitmap, the kept bridge and the context; Tag, gdiToken, the switches and
    // the capability flags stay.
    void DestroyDIB();
    // Clears every pixel to transparent black; ImageType 0, Alpha True. Nothing without a bitmap.
    void EraseDIB();

    // 17. Back-end tokens for the host program: a started token, or 0; and its end.
    std::int32_t CreateGDIplusToken();
    bool DestroyGDIplusToken(std::int32_t Token);

    // For the suite's own readers and loaders.
    void setImageType(std::int32_t code) { m_imageType = code; }
    const std::vector<std::uint8_t>& sourceBytes() const { return m_sourceBytes; }
    void SetSourceBytes(std::span<const std::uint8_t> bytes) { m_sourceBytes.assign(bytes.begin(), bytes.end()); }
    std::int32_t capabilityFlags() const { return m_capabilityFlags; }

private:
    // Zeroed pixel memory. Large pictures are mapped with all their pages made present at
    // once, which costs far less than faulting them in one at a time while a decoder writes
    // them; small ones come from the heap.
    class PixelMemory
    {
    public:
        PixelMemory() = default;
        ~PixelMemory() { reset(); }
        PixelMemory(const PixelMemory&) = delete;
        PixelMemory& operator=(const PixelMemory&) = delete;
        bool allocate(std::size_t bytes);
        void reset();
        std::uint8_t* get() const { return m_data; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        std::uint8_t* m_data = nullptr;
        std::size_t m_bytes = 0;
        bool m_mapped = false;
    };
    std::uint8_t* pixelAt(std::int32_t x, std::int32_t y) const
    {
        return m_pixels.get() + (std::int64_t{m_height} - 1 - y) * scanWidth() + std::int64_t{x} * 4;
    }
    void releaseDC();
    // The detection chain on the open file `fd` (bytes empty) or on `bytes`.
    bool DetectAndLoad(int fd, std::span<const std::uint8_t> bytes, std::int32_t iconCx, std::int32_t iconCy,
                       bool SaveFormat, std::int32_t iconBitDepth);
    // The kept bridge, or a new one held in `ownBridge` for the call; null without a bridge.
    DrawingBridge* bridgeForCall(std::unique_ptr<DrawingBridge>& ownBridge);

    PixelMemory m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uintptr_t m_ownDC = 0;
    std::uintptr_t m_displacedObject = 0;
    std::int32_t m_capabilityFlags = 0;
    std::int32_t m_imageType = imgNone;
    bool m_alpha = false;
    bool m_highQuality = false;
    bool m_manageOwnDC = false;
    std::int32_t m_gdiToken = 0;
    bool m_keepGDIplusActive = false;
    std::unique_ptr<DrawingBridge> m_keptBridge;
    std::vector<std::uint8_t> m_sourceBytes;
    std::any m_tag;
    DecodeLimits m_decodeLimits;
    ImageStatus m_lastLoadStatus = ImageStatus::NotRecognised;
};
