#pragma once

#include "DrawingBridge.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QImage;

// The suite's bridge to the toolkit (QtGui: QImageReader, QImageWriter, QPainter), the one
// place of the image suite that uses Qt. It decodes the formats the suite's own readers do not
// read (JPEG, TIFF and whatever image plug-ins are installed), encodes PNG and JPEG, and draws
// a bitmap smoothly with mirroring, rotation, opacity, grey scale and lightness. The contracts
// of the operations are those of DrawingBridge; a host program installs the bridge with
// Install() once at start-up.
//
// The toolkit needs no start: tokens are plain numbers handed out and taken back, kept so that
// the bitmap class's bookkeeping works unchanged. Pictures are wrapped, never kept: the bridge
// holds no reference to a bitmap between calls. Use a bridge on the thread that made it;
// drawing onto a painter happens on the thread that owns the painter's device.
class cGDIPlus final : public DrawingBridge
{
public:
    cGDIPlus() = default;
    ~cGDIPlus() override;

    // Makes this bridge the one the suite uses (DrawingBridge's factory).
    static void Install();

    bool isGDIplusOk(std::int32_t& token, bool keepToken) override;
    bool ShutdownToken(std::int32_t token) override;
    // Starts (a new token into `token`; true when it is not 0) or stops (`token` taken back and
    // set to 0; answers false) the back end.
    bool StartOrStop(std::int32_t& token, bool stop);

    bool DecodeImage(std::span<const std::uint8_t> bytes, c32bppDIB& cHost, std::int32_t GlobalToken,
                     const DecodeLimits& limits) override;
    bool SaveToPNG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                   std::int32_t GlobalToken) override;
    bool EncodeJPEG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                    std::int32_t GlobalToken) override;
    // PaintDestination::painter is a QPainter* that is active on its device.
    bool PaintBitmap(const c32bppDIB& cHost, const PaintDestination& destination, float Angle, std::int32_t Opacity,
                     std::int32_t destX, std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                     std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth, std::int32_t srcHeight, bool smooth,
                     std::int32_t grayScale, std::int32_t GlobalToken, float LightAdjustment) override;

    // Position of the toolkit's encoder for a MIME type ("image/png"), compared without regard
    // to case, or -1 when there is none.
    static std::int32_t FindEncoder(const std::string& mimeType);

    // The bitmap upright as a toolkit picture (a copy, premultiplied); a null picture for an
    // empty bitmap.
    static QImage ToQImage(const c32bppDIB& dib);
    // The reverse: `image` into `dib` (emptied first), premultiplied as the suite does it; Alpha
    // set when the picture has an alpha channel. False, with `dib` empty, for a null picture or
    // one the bitmap cannot hold. ImageType is left to the caller.
    static bool FromQImage(const QImage& image, c32bppDIB& dib);

private:
    bool tokenRule(std::int32_t GlobalToken);
    bool encode(const char* mimeType, const char* format, int quality, const std::string& FileName,
                std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost, std::int32_t GlobalToken);

    std::int32_t m_ownToken = 0;
};
