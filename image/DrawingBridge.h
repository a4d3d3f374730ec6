#pragma once

#include "ImageStatus.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;

// Where PaintBitmap draws: into a bitmap of the suite (its pixel memory, premultiplied,
// bottom-up; the bitmap must not be the one drawn), or onto a painter of the toolkit that the
// host program holds open (for the Qt bridge a QPainter*, opaque here). Exactly one is set.
struct PaintDestination {
    c32bppDIB* dib = nullptr;
    void* painter = nullptr;
};

// The toolkit back end of the suite (decoding of formats the suite has no reader for, PNG and
// JPEG encoding, smooth drawing), supplied by the toolkit bridge library: this library does not
// depend on a toolkit. A host program installs the bridge's factory once at start-up, before it
// makes bitmaps. Without a factory the suite behaves as on a system without the back end: its
// start test fails, no token is made, and every operation below answers false.
//
// A bridge object is used on the thread that made it. Tokens: the back end needs no start, but
// the bitmap class's token bookkeeping is kept (0 = none); an operation given a non-zero
// GlobalToken never stops it. Operations report failure by their result and never throw;
// on failure they leave their output as each says.
class DrawingBridge
{
public:
    virtual ~DrawingBridge() = default;
    // Starts the back end; with keepToken it stays started and `token` receives its token,
    // otherwise it is stopped again. True when the back end works.
    virtual bool isGDIplusOk(std::int32_t& token, bool keepToken) = 0;
    // Stops the back end for a token made with keepToken. True when it was stopped.
    virtual bool ShutdownToken(std::int32_t token) = 0;

    // Decodes the picture in `bytes` (format told by its content, never by a name) into
    // `cHost`: premultiplied pixels at the picture's own size, Alpha true only when the
    // picture has an alpha channel, ImageType 10. Pictures over `limits` are refused before
    // their pixels are decoded. On failure `cHost` is left empty and the answer is false.
    virtual bool DecodeImage(std::span<const std::uint8_t> bytes, c32bppDIB& cHost, std::int32_t GlobalToken,
                             const DecodeLimits& limits)
    {
        (void)bytes, (void)cHost, (void)GlobalToken, (void)limits;
        return false;
    }
    // Encodes `cHost` upright as PNG into the file `FileName`, or, with an empty name, into
    // `outStream` (replaced by the whole file image; emptied on failure). False without a
    // picture or when the encoder fails.
    virtual bool SaveToPNG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                           std::int32_t GlobalToken)
    {
        (void)FileName, (void)outStream, (void)cHost, (void)GlobalToken;
        return false;
    }
    // As SaveToPNG, as JPEG of quality 90 (opaque: colours as premultiplied over black).
    virtual bool EncodeJPEG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                            std::int32_t GlobalToken)
    {
        (void)FileName, (void)outStream, (void)cHost, (void)GlobalToken;
        return false;
    }
    // Draws the source rectangle (SrcX, SrcY, srcWidth, srcHeight; pixels, y from the top) of
    // `cHost` into the destination rectangle, composited source-over:
    // - destWidth negative mirrors left to right, destHeight negative top to bottom (both: a
    //   half turn); the rectangle is then the one with the positive sizes;
    // - Angle (degrees, clockwise) turns the picture about the destination rectangle's centre
    //   (destX + destWidth \ 2, destY + destHeight \ 2);
    // - Opacity 0..100 percent (0 draws nothing and answers true);
    // - smooth: high-quality interpolation, else nearest pixel;
    // - grayScale -1 none, else the formula of modParsers::GrayScaleWeights: each colour
    //   becomes the weighted grey; LightAdjustment (-100..100) adds that share of full scale to
    //   each colour channel (both on un-premultiplied colour, clamped).
    // True when drawn. Nothing is drawn without a picture or a destination.
    virtual bool PaintBitmap(const c32bppDIB& cHost, const PaintDestination& destination, float Angle,
                             std::int32_t Opacity, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                             std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                             std::int32_t srcHeight, bool smooth, std::int32_t grayScale, std::int32_t GlobalToken,
                             float LightAdjustment)
    {
        (void)cHost, (void)destination, (void)Angle, (void)Opacity, (void)destX, (void)destY, (void)destWidth;
        (void)destHeight, (void)SrcX, (void)SrcY, (void)srcWidth, (void)srcHeight, (void)smooth, (void)grayScale;
        (void)GlobalToken, (void)LightAdjustment;
        return false;
    }
};

using DrawingBridgeFactory = std::unique_ptr<DrawingBridge> (*)();

// Installs (or, with nullptr, removes) the factory. Not thread-safe: call it at start-up.
void SetDrawingBridgeFactory(DrawingBridgeFactory factory);
// A new bridge object, or null when no factory is installed.
std::unique_ptr<DrawingBridge> MakeDrawingBridge();
