/*
 * Carries pictures between the suite's bitmap, whose rows lie bottom-up and premultiplied, and the
 * toolkit's upright QImage, so that the toolkit can decode, encode and draw them. Decoding reads a
 * QImage and hands it to FromQImage; encoding takes the QImage of ToQImage to a file or a byte
 * vector; painting works on a changed copy of the source rectangle. When the caller brings no
 * token, tokenRule starts one for the bridge itself. The set of live tokens is shared by all
 * bridges and guarded by one mutex.
 */
#include "cGDIPlus.h"

#include "c32bppDIB.h"
#include "modParsers.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace {

std::mutex g_tokensMutex;
std::set<std::int32_t> g_liveTokens;
std::int32_t g_nextToken = 0;

std::unique_ptr<DrawingBridge> MakeBridge()
{
    return std::make_unique<cGDIPlus>();
}

// The bitmap's memory seen by the toolkit: rows in memory order, so the picture is upside down.
QImage MemoryView(const c32bppDIB& dib)
{
    // The QImage neither copies nor owns the memory, so it must be gone before the bitmap is
    // destroyed or resized.
    return QImage(dib.BitsPointer(), dib.Width(), dib.Height(), dib.scanWidth(), QImage::Format_ARGB32_Premultiplied);
}

// The colour matrix of the grey-scale formula and the lightness (a share of full scale added to
// each colour), on straight colour, rounded and clamped.
void ApplyColourMatrix(QImage& image, std::int32_t grayScale, float light)
{
    const modParsers::GrayWeights w = modParsers::GrayScaleWeights(grayScale);
    const float add = light / 100.0f * 255.0f;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const unsigned a = qAlpha(row[x]);
            // A fully transparent pixel has no colour left to recover, and the division below
            // needs a non-zero alpha.
            if (a == 0)
                continue;
            // Weights and lightness apply to straight colour, so alpha is divided out first. With
            // alpha 128 and light 20, a stored 50 becomes 99.6, plus 51 gives 150.6, rounded to
            // 151, and is stored again as 151 * 128 / 255 = 75.
            float c[3] = {qRed(row[x]) * 255.0f / a, qGreen(row[x]) * 255.0f / a, qBlue(row[x]) * 255.0f / a};
            if (grayScale != -1) {
                const float grey = w.red * c[0] + w.green * c[1] + w.blue * c[2];
                c[0] = c[1] = c[2] = grey;
            }
            int out[3];
            for (int k = 0; k < 3; ++k) {
                const int straight = static_cast<int>(std::lround(std::clamp(c[k] + add, 0.0f, 255.0f)));
                out[k] = static_cast<int>(straight * a / 255);
            }
            row[x] = qRgba(out[0], out[1], out[2], static_cast<int>(a));
        }
    }
}

} // namespace

cGDIPlus::~cGDIPlus()
{
    // The bridge's own token ends here; one handed out by isGDIplusOk lives on until it is given
    // back.
    if (m_ownToken != 0)
        StartOrStop(m_ownToken, true);
}

void cGDIPlus::Install()
{
    SetDrawingBridgeFactory(MakeBridge);
}

bool cGDIPlus::StartOrStop(std::int32_t& token, bool stop)
{
    const std::lock_guard lock(g_tokensMutex);
    if (stop) {
        if (token != 0)
            g_liveTokens.erase(token);
        token = 0;
        return false;
    }
    if (g_nextToken == INT32_MAX)
        g_nextToken = 0;
    token = ++g_nextToken;
    g_liveTokens.insert(token);
    return true;
}

bool cGDIPlus::isGDIplusOk(std::int32_t& token, bool keepToken)
{
    if (m_ownToken != 0)
        return true;
    if (!StartOrStop(token, false))
        return false;
    // A mere test gives the token back at once: `token` is 0 again although the answer is true.
    if (!keepToken)
        StartOrStop(token, true);
    return true;
}

bool cGDIPlus::ShutdownToken(std::int32_t token)
{
    {
        // The lock ends with this block because StartOrStop takes the same mutex, which a thread
        // cannot lock twice.
        const std::lock_guard lock(g_tokensMutex);
        if (token == 0 || g_liveTokens.count(token) == 0)
            return false;
    }
    StartOrStop(token, true);
    return true;
}

bool cGDIPlus::tokenRule(std::int32_t GlobalToken)
{
    // The order matters: a caller's token is taken as it is, without a look in the live set, and
    // an own token is started at most once and then kept until the destructor.
    return GlobalToken != 0 || m_ownToken != 0 || StartOrStop(m_ownToken, false);
}

std::int32_t cGDIPlus::FindEncoder(const std::string& mimeType)
{
    const QByteArray wanted = QByteArray::fromStdString(mimeType).toLower();
    const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
    for (qsizetype i = 0; i < types.size(); ++i)
        if (types[i].toLower() == wanted)
            return static_cast<std::int32_t>(i);
    return -1;
}

QImage cGDIPlus::ToQImage(const c32bppDIB& dib)
{
    if (dib.Handle() == 0)
        return {};
    return MemoryView(dib).mirrored(false, true);
}

bool cGDIPlus::FromQImage(const QImage& image, c32bppDIB& dib)
{
    dib.DestroyDIB();
    if (image.isNull())
        return false;
    // Asked of the original, since the converted picture has an alpha channel whatever came in.
    const bool alpha = image.hasAlphaChannel();
    // Straight colour is needed because the suite truncates when it premultiplies: 201 at alpha
    // 128 becomes 100, where rounding would give 101.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull() || !dib.InitializeDIB(straight.width(), straight.height()))
        return false;
    // Rows bottom-up, premultiplied as the suite does it (c x a \ 255).
    for (int y = 0; y < straight.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        // With a height of 3, picture row 0 goes to memory row 2 and row 2 to memory row 0.
        std::uint8_t* const row = dib.BitsPointer() + std::int64_t{straight.height() - 1 - y} * dib.scanWidth();
        std::uint8_t* out = row;
        for (int x = 0; x < straight.width(); ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qRed(in[x]));
            out[3] = static_cast<std::uint8_t>(qAlpha(in[x]));
        }
        modParsers::PremultiplyAlpha({row, static_cast<std::size_t>(dib.scanWidth())});
    }
    dib.setAlpha(alpha);
    return true;
}

bool cGDIPlus::DecodeImage(std::span<const std::uint8_t> bytes, c32bppDIB& cHost, std::int32_t GlobalToken,
                           const DecodeLimits& limits)
{
    cHost.DestroyDIB();
    if (!tokenRule(GlobalToken) || bytes.empty() || static_cast<std::int64_t>(bytes.size()) > limits.maxInputBytes)
        return false;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    // Refused before its pixels are decoded when the header tells the size.
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t{size.width()} * size.height() > limits.maxPixels)
        return false;
    const QImage image = reader.read();
    // Checked again on the decoded picture, because a format may not tell its size beforehand.
    if (image.isNull() || std::int64_t{image.width()} * image.height() > limits.maxPixels
        || !FromQImage(image, cHost))
        return false;
    cHost.setImageType(c32bppDIB::imgPNG);
    return true;
}

bool cGDIPlus::encode(const char* mimeType, const char* format, int quality, const std::string& FileName,
                      std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost, std::int32_t GlobalToken)
{
    // A file name leaves `outStream` untouched; otherwise it is emptied even when the call then
    // fails.
    if (FileName.empty())
        outStream.clear();
    // The encoder is looked up before the file is opened, so a missing format touches nothing on
    // disk.
    if (cHost.Handle() == 0 || !tokenRule(GlobalToken) || FindEncoder(mimeType) < 0)
        return false;
    const QImage image = ToQImage(cHost);
    if (!FileName.empty()) {
        // An existing file gives way only to a whole new one.
        QSaveFile file(QString::fromStdString(FileName));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QImageWriter writer(&file, format);
        writer.setQuality(quality);
        if (!writer.write(image)) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return false;
    outStream.assign(data.begin(), data.end());
    return true;
}

bool cGDIPlus::SaveToPNG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                         std::int32_t GlobalToken)
{
    return encode("image/png", "png", -1, FileName, outStream, cHost, GlobalToken);
}

bool cGDIPlus::EncodeJPEG(const std::string& FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB& cHost,
                          std::int32_t GlobalToken)
{
    return encode("image/jpeg", "jpeg", 90, FileName, outStream, cHost, GlobalToken);
}

bool cGDIPlus::PaintBitmap(const c32bppDIB& cHost, const PaintDestination& destination, float Angle,
                           std::int32_t Opacity, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                           std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                           std::int32_t srcHeight, bool smooth, std::int32_t grayScale, std::int32_t GlobalToken,
                           float LightAdjustment)
{
    // Nothing would show, so this counts as drawn, even for an empty bitmap or destination.
    if (Opacity == 0)
        return true;
    if (cHost.Handle() == 0 || (GlobalToken == 0 && !tokenRule(0)))
        return false;
    if (destination.dib == &cHost || (destination.dib == nullptr) == (destination.painter == nullptr))
        return false;
    if (destination.dib && destination.dib->Handle() == 0)
        return false;
    // The source rectangle, cut to the picture, upright.
    const QRect source = QRect(SrcX, SrcY, srcWidth, srcHeight).intersected(QRect(0, 0, cHost.Width(), cHost.Height()));
    if (source.isEmpty() || destWidth == 0 || destHeight == 0)
        return false;
    // The rectangle counts rows from the top, the memory from the bottom: in a height of 100, rows
    // 10 to 29 start at memory row 100 - 10 - 20 = 70. Flipping makes the part upright, so a
    // negative height, which wants it upside down, skips the flip. The colour change below works
    // on this copy and does not reach the bitmap.
    QImage picture = MemoryView(cHost)
                         .copy(source.x(), cHost.Height() - source.y() - source.height(), source.width(), source.height())
                         .mirrored(destWidth < 0, destHeight >= 0);
    const int w = std::abs(destWidth), h = std::abs(destHeight);
    if (grayScale != -1 || LightAdjustment != 0)
        ApplyColourMatrix(picture, grayScale, LightAdjustment);

    QImage target;
    // Declared after `target` so that it is destroyed first; a painter must not outlive its image.
    QPainter own;
    QPainter* painter = static_cast<QPainter*>(destination.painter);
    if (destination.dib) {
        // Drawn in picture coordinates into memory whose rows are bottom-up.
        target = MemoryView(*destination.dib);
        if (!own.begin(&target))
            return false;
        // Maps y to height - y: in a height of 100, a rectangle from 10 to 30 lands on memory rows
        // 70 to 89.
        own.setTransform(QTransform(1, 0, 0, -1, 0, destination.dib->Height()));
        painter = &own;
    } else if (!painter->isActive()) {
        return false;
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(std::clamp(Opacity, 0, 100) / 100.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (Angle != 0) {
        // Turned about the centre of the destination rectangle.
        painter->translate(destX + w / 2, destY + h / 2);
        painter->rotate(Angle);
        // The same truncated halves as in the shift, so a width of 5 starts at destX + 2 - 2
        // before it is turned.
        painter->drawImage(QRectF(-(w / 2), -(h / 2), w, h), picture);
    } else if (smooth && (w != picture.width() || h != picture.height())) {
        // The toolkit's own smooth scaling averages areas when it shrinks.
        painter->drawImage(QPoint(destX, destY), picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter->drawImage(QRect(destX, destY, w, h), picture);
    }
    painter->restore();
    if (own.isActive())
        own.end();
    return true;
}
