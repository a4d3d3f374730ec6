#pragma once

#include "ImageStatus.h"
#include "cPNGwriter.h"

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DrawingBridge;
class DrawingSurface;

// A byte array as the pixel-block members hand it out, bytes in memory order. With two
// dimensions `dim1` is the length of the first index (bytes of a row) and `dim2` of the
// second (rows); with one dimension `dim1` is the whole length and `dim2` is 1.
struct DIBBytes {
    std::vector<std::uint8_t> bytes;
    int dims = 0;
    std::int64_t dim1 = 0;
    std::int64_t dim2 = 0;
};

// The drawing engine's intermediate picture: width x height pixels in the bitmap's layout
// (premultiplied blue, green, red, alpha; rows bottom-up, no padding). Empty until allocated.
struct WorkImage {
    std::vector<std::uint8_t> bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool empty() const { return bytes.empty(); }
    // Zeroed (transparent) pixels; false, leaving it empty, for a size below 1 x 1, beyond
    // 2^31 bytes, or when the memory cannot be had.
    bool allocate(std::int32_t w, std::int32_t h);
    // Empties it and frees its memory.
    void clear();
    std::uint8_t* storedRow(std::int64_t row) { return bytes.data() + row * width * 4; }
};

// One rectangle of a region, in picture pixels with y from the top; right and bottom exclusive.
struct RegionRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const RegionRect&) const = default;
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
    // Refusals before the chain (a file that cannot be opened, an empty array, a start outside
    // it, fewer bytes than the smallest picture of the format the data starts like: 57 for PNG
    // and unknown data, 30 for a 1 x 1 core-header BMP, 31 for a GIF with a two-entry colour
    // table) leave the instance as it was; from the chain on it is emptied first, and stays empty when nothing loads.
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
    // The size at which the picture fits a box of destWidth x destHeight: ScaleMode 0 fits
    // (enlarging too), 1 fits without enlarging, 2 stretches to the box, any other keeps the
    // picture's size. The ratio is held in single precision, the sizes rounded down. Without a
    // picture the outputs are left as they are.
    void ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth,
                    std::int32_t& newHeight, std::int32_t ScaleMode = 1) const;
    // The region of the visible pixels (alpha not 0) as rectangles (RegionFromAlpha.h) moved by
    // the offsets: style 0 the bounding box, 1 one span a row, 2 exact runs; a picture whose
    // Alpha is false gives its whole rectangle. Empty without a picture, for another style, or
    // when no pixel is visible. The toolkit bridge makes its own region of it.
    std::vector<RegionRect> CreateRegion(std::int32_t style, std::int32_t xOffset = 0,
                                         std::int32_t yOffset = 0) const;
    // Copies the picture into `cDIBclass`, made when null (with this instance's token,
    // back-end switch and interpolation), at newWidth x newHeight (0: this side's size; a
    // negative size mirrors that way). A target of another size is initialised anew. It
    // receives Alpha and ImageType, and with CopyOriginalFormat the source bytes. The same
    // size is a byte copy; another size is drawn smoothly through the toolkit bridge when
    // isGDIplusEnabled (through the own stages when the bridge fails), else through the
    // mirroring and scaling stages. Nothing happens without a picture, when the target cannot
    // be made at that size, or when the target is this instance (Resize serves there).
    void CopyImageTo(std::unique_ptr<c32bppDIB>& cDIBclass, std::int32_t newWidth = 0, std::int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);
    void CopyImageTo(c32bppDIB& cDIBclass, std::int32_t newWidth = 0, std::int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);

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

    // 15. Draws the source rectangle (SrcX, SrcY, srcWidth, srcHeight: y from the top; a
    // negative start counts as 0; a size of 0 means the picture's; a negative size is made
    // positive and mirrors that way; cut at the picture's edges) onto `destinationDC`, or into
    // `destHostDIB` when given, at (destX, destY) (the centre with CenterOnDestXY) and
    // destWidth x destHeight (0: the picture's size; negative mirrors). Opacity is a
    // percentage: below 1 nothing is drawn (True with a picture); otherwise taken Mod 100, 0
    // meaning 100. grayScale is a formula code (-1 none), LightAdjustment -100..100 (outside:
    // 0), Angle in degrees, clockwise about the rectangle's centre. Plain drawing goes through
    // the own engine (the stand-in for the platform's blit: nearest pixel, or two-by-two
    // sampling with SetHalfTone); the rest through the toolkit bridge while isGDIplusEnabled,
    // else through the own engine. `blend` is ignored. False when nothing was drawn: no
    // picture, no destination, a source rectangle outside the picture, the destination being
    // this instance, or a failing stage (the bridge's failure has no fall-back, except for
    // rotation).
    bool Render(DrawingSurface* destinationDC, std::int32_t destX = 0, std::int32_t destY = 0,
                std::int32_t destWidth = 0, std::int32_t destHeight = 0, std::int32_t SrcX = 0,
                std::int32_t SrcY = 0, std::int32_t srcWidth = 0, std::int32_t srcHeight = 0,
                std::int32_t Opacity = 100, bool blend = true, bool SetHalfTone = true,
                c32bppDIB* destHostDIB = nullptr, std::int32_t grayScale = -1, float LightAdjustment = 0,
                float Angle = 0, bool CenterOnDestXY = false);

    // 16. Saving (c32bppDIBSaving.cpp). A file is never written in place: the new content goes
    // to a temporary file in the same folder, which replaces the old file only once it is
    // written whole, so a failed save leaves the old file as it was. With PromptOverwrite an
    // existing file is replaced only when the overwrite question answers yes (no question
    // installed: no).
    // BMP with a 54-byte header: 32 bits as stored (premultiplied) when Alpha, else 24 bits.
    // False for an empty name, no picture, a read-only existing file, or a failed write.
    bool SaveToFile(const std::string& FileName, bool PromptOverwrite = true);
    // The same BMP file image into `outStream` (emptied on failure).
    bool SaveToStream(std::vector<std::uint8_t>& outStream) const;
    // PNG through the suite's writer (with the properties set here), and through the toolkit
    // bridge's encoder when that fails. An existing file is replaced, a read-only one too
    // (as deleting it would). False for an empty name, no picture, or when no encoder succeeds.
    bool SaveToFile_PNG(const std::string& FileName, bool PromptOverwrite = true);
    bool SaveToStream_PNG(std::vector<std::uint8_t>& outStream);
    // PNG properties (cPNGwriter's identifiers): -1 drops them all (True); no value removes
    // one (False when none is set); otherwise stores it (the writer's answer).
    bool PngPropertySet(std::int32_t PropertyID, const std::optional<PngPropertyValue>& PropertyValue = std::nullopt,
                        const std::string& Caption_Misc = {});
    // The stored value; without properties -1 for the background colour, the empty time for
    // the modification time, otherwise empty text.
    PngPropertyValue PngPropertyGet(std::int32_t PropertyID, const std::string& Caption_Misc = {}) const;
    // The overwrite question of the file savers, asked with the file's name; true replaces the
    // file. A program with windows installs one at start-up (AskOverwrite.h); null removes it.
    // Not thread-safe: set it before saving.
    using OverwriteQuestion = bool (*)(const std::string& fileName);
    static void SetOverwriteQuestion(OverwriteQuestion question);

    // 17. Rescales the picture in place to newWidth x newHeight (0: that side stays; negative
    // mirrors), drawn as CopyImageTo draws, keeping Tag, ImageType, Alpha and the source bytes.
    // True at once for the current size. False without a picture, or when the new picture
    // cannot be made or drawn; the picture is then kept.
    bool Resize(std::int32_t newWidth, std::int32_t newHeight);
    // Effects (c32bppDIBEffects.cpp); colours are red + green x 256 + blue x 65536. All answer
    // False (CreateDropShadow null) without a picture.
    // The box of visible pixels, trimmed at the edges chosen by Method (1 left, 2 top, 4
    // right, 8 bottom; 0 all); with UpdateDIB the picture becomes that box. The whole picture
    // when Alpha is false; False, all outputs 0, when no pixel is visible; False for a
    // negative Method.
    bool TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y, std::int32_t& Width,
                   std::int32_t& Height);
    // Opaque squares of CheckerSize pixels from the top-left, rows starting with FirstColor
    // and SecondColor in turn; ImageType 64. False for a size below 1.
    bool CreateCheckerBoard(std::int32_t CheckerSize = 12, std::int32_t FirstColor = 0xFFFFFF,
                            std::int32_t SecondColor = 0xC0C0C0);
    // Every visible pixel grey by the formula's weights (-1: False, unchanged).
    bool MakeGrayScale(std::int32_t Formula);
    // Every visible colour byte c becomes alpha - c.
    bool MakeImageInverse();
    // Opaque pixels of exactly the colour become clear; with Revert clear pixels become it.
    bool MakeTransparent(std::int32_t TransparentColor, bool Revert = false);
    bool MirrorImage(bool MirrorAxisX, bool MirrorAxisY);
    // A new picture 2 x blurDepth (clamped to 0..10) larger each way: the alpha boxed-blurred
    // over (2 x blurDepth + 1) pixels a side, reaching down and right, in Color; ImageType 7.
    std::unique_ptr<c32bppDIB> CreateDropShadow(std::int32_t blurDepth = 4, std::int32_t Color = 0xC0C0C0) const;
    // Draws such a shadow at its own size with its top-left corner at (X, Y) through Render.
    bool RenderDropShadow_JIT(DrawingSurface* hDC, std::int32_t X, std::int32_t Y, std::int32_t blurDepth = 4,
                              std::int32_t Color = 0xC0C0C0, std::int32_t Opacity = 50, float LightAdjustment = 0,
                              c32bppDIB* destHostDIB = nullptr);
    // Lighter (positive) or darker by Percent of full scale (-100..100; 0 or outside: False).
    bool MakeLighterDarker(float Percent);
    // Moves every visible pixel BlendOpacity per cent (0 or less: unchanged; above 100: 100)
    // towards BlendColor.
    bool BlendToColor(std::int32_t BlendColor, std::int32_t BlendOpacity = 33);
    // Exchanges the pictures (pixels, size, ImageType, Alpha, source bytes) of the two
    // instances without copying pixels; an empty instance takes part like any other, so
    // no picture is lost. Contexts, Tag, switches, tokens and PNG properties stay.
    void SwapDIBs(c32bppDIB* SwapFromDIB);
    // Back-end tokens for the host program: a started token, or 0; and its end.
    std::int32_t CreateGDIplusToken();
    bool DestroyGDIplusToken(std::int32_t Token);

    // For the suite's own readers and loaders.
    void setImageType(std::int32_t code) { m_imageType = code; }
    const std::vector<std::uint8_t>& sourceBytes() const { return m_sourceBytes; }
    void SetSourceBytes(std::span<const std::uint8_t> bytes) { m_sourceBytes.assign(bytes.begin(), bytes.end()); }
    std::int32_t capabilityFlags() const { return m_capabilityFlags; }

    // The drawing engine's stages (c32bppDIBDrawing.cpp), for the suite's own use. An empty
    // work image stands for this bitmap's own pixels; a stage frees the input work image it
    // consumed. Rectangles of this bitmap have y counted from the top.
    //
    // Composes the source (the work image, or this bitmap's rectangle at (srcX, srcY)) onto
    // the rectangle (destX, destY, width, height) of `destinationDC`, or into `destHostDIB`
    // when given, with `opacity` 0..255, a grey-scale formula (-1 none) and a lightness
    // change. What lies left of or above the destination is cut off; pixels outside the
    // source or the destination bitmap are skipped. False when nothing is left to draw or the
    // surface can neither be read nor take a layer.
    bool BlendPixels(DrawingSurface* destinationDC, WorkImage& work, std::int32_t srcX, std::int32_t srcY,
                     std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                     std::int32_t opacity, c32bppDIB* destHostDIB, std::int32_t grayScale, float lightness);
    // A copy of the source rectangle flipped left to right (destWidth negative) and/or top to
    // bottom (destHeight negative), into `target` (its overlap with the rectangle's size) or a
    // new work image; then srcX, srcY 0, the sizes positive and the lightness applied and 0.
    // False when no flip is asked.
    bool MirrorPixels(std::int32_t& srcX, std::int32_t& srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                      std::int32_t& destWidth, std::int32_t& destHeight, WorkImage& work, c32bppDIB* target,
                      float& lightness);
    // With `source`, copies its rectangle into a new work image and lightens or darkens the
    // copy; without, changes the work image in place over the rectangle. x and y become 0.
    void AdjustLightness(const c32bppDIB* source, float lightness, WorkImage& work, std::int32_t& x,
                         std::int32_t& y, std::int32_t& width, std::int32_t& height);
    // Which sampler scales: the HighQualityInterpolation property's, or the one named.
    enum class Sampler { Property, Nearest, Linear };
    // The source rectangle (of `in`, or of this bitmap) scaled to |destWidth| x |destHeight|
    // into `out`, or into `target` at its size; the part left of or above the destination is
    // cut off. On success the sizes hold the output's, `in` is freed and the lightness is
    // applied and 0. False, sizes unchanged, when the output or the source rectangle is empty.
    bool StretchPixels(WorkImage& out, WorkImage& in, c32bppDIB* target, std::int32_t srcX, std::int32_t srcY,
                       std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t destX, std::int32_t destY,
                       std::int32_t& destWidth, std::int32_t& destHeight, float& lightness,
                       Sampler sampler = Sampler::Property);
    // Draws the source rectangle scaled to the destination rectangle and turned by round(angle)
    // degrees about its centre: through the toolkit bridge while isGDIplusEnabled, else (or
    // when the bridge fails) into a square work image blended by BlendPixels.
    bool RenderRotated(DrawingSurface* destinationDC, float angle, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                       std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t opacity, c32bppDIB* destHostDIB,
                       std::int32_t grayScale, float lightness);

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
        void swap(PixelMemory& other) noexcept;
        explicit operator bool() const { return m_data != nullptr; }

    private:
        std::uint8_t* m_data = nullptr;
        std::size_t m_bytes = 0;
        bool m_mapped = false;
    };
    // Keeps a bitmap (none for null) selected into its context for a scope; at the end it is
    // unselected only when it was not selected before, so scopes may nest.
    class SelectedInDC
    {
    public:
        explicit SelectedInDC(c32bppDIB* dib) : m_dib(dib), m_wasSelected(dib && dib->DCSelected())
        {
            if (m_dib)
                m_dib->LoadDIBinDC(true);
        }
        ~SelectedInDC()
        {
            if (m_dib && !m_wasSelected)
                m_dib->LoadDIBinDC(false);
        }
        SelectedInDC(const SelectedInDC&) = delete;
        SelectedInDC& operator=(const SelectedInDC&) = delete;

    private:
        c32bppDIB* m_dib;
        bool m_wasSelected;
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
    // As bridgeForCall, keeping a new bridge while KeepGDIplusActive (the drawing paths).
    DrawingBridge* bridgeForDrawing(std::unique_ptr<DrawingBridge>& ownBridge);
    // PaintBitmap of the bridge onto the surface's painter or into `host`; false without a bridge.
    bool paintThroughBridge(DrawingSurface* surface, c32bppDIB* host, float angle, std::int32_t opacityPercent,
                            std::int32_t destX, std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                            std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                            bool smooth, std::int32_t grayScale, float lightness);
    // The whole picture drawn into `target` at the signed size: through the bridge when
    // `throughBridge` (smoothly), else, or when that fails, through the own stages.
    bool drawInto(c32bppDIB& target, std::int32_t newWidth, std::int32_t newHeight, bool throughBridge,
                  bool smooth);
    // Takes over the pixel memory and size of `from` (a picture drawn for this one), which gets
    // this picture's in exchange. Kind, alpha, source bytes and Tag stay with their instances;
    // as in SwapDIBs neither bitmap stays selected and neither keeps its bridge.
    void adoptPixels(c32bppDIB& from);
    // The PNG file image from the own writer, else the bridge's encoder.
    bool encodePng(std::vector<std::uint8_t>& out);
    // Asks the overwrite question when `prompt` and the file exists.
    static bool mayReplace(const std::string& fileName, bool prompt);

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
    std::unique_ptr<cPNGwriter> m_pngProperties;
    DecodeLimits m_decodeLimits;
    ImageStatus m_lastLoadStatus = ImageStatus::NotRecognised;
};
