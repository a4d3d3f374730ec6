/*
 * Draws a metafile on a QPainter without the platform's own metafile support. The bytes are
 * parsed, every record is checked, and only then does a Player step through them in order, mapping
 * window coordinates to the viewport. Create records append to an object list, select records copy
 * an entry into the current pen, brush or font, and rectangles and text are drawn with whatever is
 * current at that moment.
 */
#include "WmfPainterReplay.h"

#include "WmfReader.h"
#include "WmfWriter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QStringDecoder>

#include <cmath>
#include <optional>
#include <variant>

namespace zebrik {

namespace {

// Metafile colours hold red in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor Colour(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

struct Pen {
    uint16_t style = PS_SOLID;
    int16_t width = 0;
    QColor colour;
};
struct Brush {
    uint16_t style = BS_SOLID;
    QColor colour;
};
struct Font {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;
    int16_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = ANSI_CHARSET;
    QString face;
};
using Object = std::variant<Pen, Brush, Font>;

constexpr uint16_t PS_NULL = 5;
constexpr uint16_t BS_NULL = 1;
constexpr uint16_t TA_RIGHT = 2;
constexpr uint16_t TA_BOTTOM = 8;
constexpr uint16_t TA_BASELINE = 24;

// Replays one metafile. Playable() must have accepted it first, because Step() indexes parameters
// and objects without checking them again. The current pen, brush, font and window carry over from
// record to record, so each replay needs a fresh Player.
class Player {
public:
    Player(QPainter& painter, const QRect& viewport) : p_(painter), viewport_(viewport) {}

    // Checks every record before anything is drawn.
    static bool Playable(const WmfMetafile& mf)
    {
        // Counts the objects created so far, so a select record can only name one that already
        // exists at its place in the sequence. Records that delete objects are refused by the
        // default case, so an index keeps its meaning to the end.
        size_t objects = 0;
        for (const WmfRecord& r : mf.records) {
            const size_t n = r.params.size();
            switch (r.function) {
            case META_SETWINDOWEXT:
                // Map() and the scales divide by both extents.
                if (n != 2 || r.Param(0) == 0 || r.Param(1) == 0)
                    return false;
                break;
            case META_SETWINDOWORG:
            case META_SETBKCOLOR:
            case META_SETTEXTCOLOR:
                if (n != 2)
                    return false;
                break;
            case META_SETBKMODE:
            case META_SETTEXTALIGN:
                if (n != 1)
                    return false;
                break;
            case META_RECTANGLE:
                if (n != 4)
                    return false;
                break;
            case META_CREATEPENINDIRECT:
            case META_CREATEBRUSHINDIRECT:
                if (n < 4)
                    return false;
                ++objects;
                break;
            case META_CREATEFONTINDIRECT:
                if (n < 9)
                    return false;
                ++objects;
                break;
            case META_SELECTOBJECT:
                if (n != 1 || r.params[0] >= objects)
                    return false;
                break;
            case META_TEXTOUT:
                // The words are the byte count, the text padded to whole words, then y and x.
                // Three bytes need 1 + 2 + 2 = 5 words. The test for n < 1 has to come first
                // because the count is read from word 0.
                if (n < 1 || n != 1 + (size_t{r.params[0]} + 1) / 2 + 2)
                    return false;
                break;
            default:
                return false;
            }
        }
        return true;
    }

    void Play(const WmfMetafile& mf)
    {
        for (const WmfRecord& r : mf.records)
            Step(r);
    }

private:
    // The extents keep their sign here, which turns the y axis over. With a window of 1000 by -500
    // and a viewport of 200 by 100 at 0,0, the point (500, -250) lands on (100, 50).
    QPointF Map(double x, double y) const
    {
        return {viewport_.x() + (x - windowOrg_.x()) * viewport_.width() / windowExt_.x(),
                viewport_.y() + (y - windowOrg_.y()) * viewport_.height() / windowExt_.y()};
    }
    // Lengths need the size of the scale only; the sign of an extent merely gives the axis
    // direction.
    double Scale_X() const { return std::abs(double(viewport_.width()) / windowExt_.x()); }
    double Scale_Y() const { return std::abs(double(viewport_.height()) / windowExt_.y()); }

    void Add(Object object) { objects_.push_back(std::move(object)); }

    // One record, already checked by Playable().
    void Step(const WmfRecord& r)
    {
        switch (r.function) {
        case META_SETWINDOWEXT:
            // Metafile records store their parameters in reverse order, y before x; the same holds
            // for the origin, rectangle and text records.
            windowExt_ = QPoint(r.Param(1), r.Param(0));
            deviceFont_.reset(); // the font's device size follows the scale
            break;
        case META_SETWINDOWORG:
            windowOrg_ = QPoint(r.Param(1), r.Param(0));
            break;
        case META_CREATEPENINDIRECT:
            Add(Pen{r.params[0], r.Param(1), Colour(r.Colour(3))});
            break;
        case META_CREATEBRUSHINDIRECT:
            Add(Brush{r.params[0], Colour(r.Colour(1))});
            break;
        case META_CREATEFONTINDIRECT: {
            Font f;
            f.height = r.Param(0);
            f.width = r.Param(1);
            f.escapement = r.Param(2);
            f.weight = r.Param(4);
            // Two one-byte fields share each word, the first in the low byte: italic and underline
            // here, strike-out and character set in the next.
            f.italic = (r.params[5] & 0xFF) != 0;
            f.underline = (r.params[5] >> 8) != 0;
            f.strikeOut = (r.params[6] & 0xFF) != 0;
            f.charSet = static_cast<uint8_t>(r.params[6] >> 8);
            // The face name fills the words from 9 on. c_str() ends it at its first zero byte,
            // dropping the padding; with exactly nine words it is empty and Qt's default family is
            // used.
            f.face = QString::fromLatin1(r.Bytes(9, (r.params.size() - 9) * 2).c_str());
            Add(f);
            break;
        }
        case META_SELECTOBJECT: {
            // The selected object is copied, so the current pen, brush or font does not depend on
            // the list, which may move its elements when it grows.
            const Object& object = objects_[r.params[0]];
            if (const auto* pen = std::get_if<Pen>(&object))
                pen_ = *pen;
            else if (const auto* brush = std::get_if<Brush>(&object))
                brush_ = *brush;
            else {
                font_ = std::get<Font>(object);
                deviceFont_.reset();
            }
            break;
        }
        case META_RECTANGLE:
            Rectangle(r.Param(3), r.Param(2), r.Param(1), r.Param(0));
            break;
        case META_SETTEXTCOLOR:
            textColour_ = Colour(r.Colour(0));
            break;
        case META_SETTEXTALIGN:
            textAlign_ = r.params[0];
            break;
        case META_TEXTOUT: {
            const size_t count = r.params[0];
            const size_t words = (count + 1) / 2;
            // The text takes whole words, so an odd count is followed by a padding byte; y comes
            // right after it and x last.
            Text(r.Param(1 + words + 1), r.Param(1 + words), r.Bytes(1, count));
            break;
        }
        default: // background mode and colour: text is drawn without a background box
            break;
        }
    }

    void Rectangle(int left, int top, int right, int bottom)
    {
        // Depending on the signs of the extents, the first corner may map to the right of or below
        // the second, hence the normalising.
        const QRectF rect = QRectF(Map(left, top), Map(right, bottom)).normalized();
        if (brush_.style != BS_NULL)
            p_.fillRect(rect, brush_.colour);
        if (pen_.style == PS_NULL)
            return;
        // Inside-frame pen: the frame lies within the rectangle.
        const double w = std::max(1.0, pen_.width * Scale_X());
        // When the two opposite strips would meet or overlap, the frame covers the whole
        // rectangle. A bar two pixels wide with a one-pixel pen is therefore filled with the pen
        // colour alone.
        if (rect.width() <= 2 * w || rect.height() <= 2 * w) {
            p_.fillRect(rect, pen_.colour);
            return;
        }
        p_.fillRect(QRectF(rect.left(), rect.top(), rect.width(), w), pen_.colour);
        p_.fillRect(QRectF(rect.left(), rect.bottom() - w, rect.width(), w), pen_.colour);
        p_.fillRect(QRectF(rect.left(), rect.top(), w, rect.height()), pen_.colour);
        p_.fillRect(QRectF(rect.right() - w, rect.top(), w, rect.height()), pen_.colour);
    }

    // The selected font at the current scale, with its metrics. A symbol writes its text one
    // character a record, so this is built once per selection or window change, not per record.
    struct Device_Text_Font {
        QFont font;
        QFontMetricsF metrics;
    };

    // Built at the first text that needs it. Whatever changes the selected font or the window
    // extent must reset deviceFont_, or text would go on in the old size.
    const Device_Text_Font& Device_Font()
    {
        if (!deviceFont_)
            deviceFont_.emplace(Build_Device_Font());
        return *deviceFont_;
    }

    Device_Text_Font Build_Device_Font() const
    {
        QFont font;
        if (!font_.face.isEmpty())
            font.setFamily(font_.face);
        const double height = std::max(1.0, std::abs(font_.height * Scale_Y()));
        font.setPixelSize(std::max(1, qRound(height)));
        // The logical height is the character cell; Qt's pixel size is the em.
        const double cell = QFontMetricsF(font).height();
        // A font's cell grows in proportion to its pixel size, so one measurement is enough. For a
        // wanted height of 40 whose trial font has a cell of 50, the size becomes 40 * 40 / 50 =
        // 32, and its cell is about 40.
        if (cell > 0)
            font.setPixelSize(std::max(1, qRound(height * height / cell)));
        font.setWeight(font_.weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(font_.italic);
        font.setUnderline(font_.underline);
        font.setStrikeOut(font_.strikeOut);
        // Width 0 keeps the natural proportions. Otherwise the font is stretched to the wanted
        // average: 12 pixels against a measured 10 gives 120 percent. This comes after size,
        // weight and slant because they affect the measured average.
        if (font_.width > 0) {
            const double average = QFontMetricsF(font).averageCharWidth();
            if (average > 0)
                font.setStretch(std::clamp(qRound(100 * font_.width * Scale_X() / average), 1, 4000));
        }
        return {font, QFontMetricsF(font)};
    }

    QStringDecoder& Decoder(uint8_t charSet)
    {
        // Code pages by character set: ANSI and the Turkish one.
        const bool turkish = charSet == 162;
        // Each code page keeps its own decoder, created on first use and then reused for the many
        // one-character records.
        std::optional<QStringDecoder>& decoder = turkish ? turkishDecoder_ : ansiDecoder_;
        if (!decoder)
            decoder.emplace(turkish ? "windows-1254" : "windows-1252");
        return *decoder;
    }

    QString Decode_Text(const std::string& bytes, uint8_t charSet)
    {
        QStringDecoder& decoder = Decoder(charSet);
        // Not every Qt build knows the Windows code pages. Latin-1 agrees with windows-1252 except
        // for the bytes 0x80 to 0x9F.
        if (!decoder.isValid())
            return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        decoder.resetState(); // each record decodes on its own
        return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }

    void Text(int x, int y, const std::string& bytes)
    {
        const QString text = Decode_Text(bytes, font_.charSet);
        // Blank text ends here, before a font is built for it, and so draws no underline or
        // strike-out either.
        if (text.trimmed().isEmpty())
            return;
        const auto& [font, metrics] = Device_Font();
        const double width = metrics.horizontalAdvance(text);
        double dx = 0;
        // TA_CENTER contains the bit of TA_RIGHT, so its full mask must be compared first;
        // otherwise centred text would be taken for right-aligned.
        if ((textAlign_ & TA_CENTER) == TA_CENTER)
            dx = -width / 2;
        else if (textAlign_ & TA_RIGHT)
            dx = -width;
        // drawText() places the baseline, while the default reference point is the top of the
        // cell, so the text moves down by the ascent. TA_BASELINE contains the bit of TA_BOTTOM
        // and is likewise tested by its full mask first.
        double dy = metrics.ascent();
        if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
            dy = 0;
        else if (textAlign_ & TA_BOTTOM)
            dy = -metrics.descent();
        p_.save();
        // Moving the origin to the reference point before rotating makes the text turn about that
        // point, and dx and dy then run along and across the text. Escapement is in tenths of a
        // degree: 2700 becomes -270 degrees, which reads downwards.
        p_.translate(Map(x, y));
        p_.rotate(-font_.escapement / 10.0); // counter-clockwise on the device
        p_.setFont(font);
        p_.setPen(textColour_);
        p_.drawText(QPointF(dx, dy), text);
        p_.restore();
    }

    QPainter& p_;
    QRect viewport_;
    QPoint windowOrg_{0, 0};
    QPoint windowExt_{1, 1};
    // In order of creation; the position is the number that select records use, so every create
    // record must add exactly one entry.
    std::vector<Object> objects_;
    Pen pen_{PS_SOLID, 0, Qt::black};
    Brush brush_{BS_SOLID, Qt::white};
    Font font_;
    std::optional<Device_Text_Font> deviceFont_;
    std::optional<QStringDecoder> ansiDecoder_;
    std::optional<QStringDecoder> turkishDecoder_;
    QColor textColour_ = Qt::black;
    uint16_t textAlign_ = 0;
};

} // namespace

// Parsing and checking finish before the painter is touched, so a false return means nothing was
// drawn. The viewport is in the painter's current coordinates, and any transformation already set
// on it applies as well.
bool Play_Metafile(QPainter& painter, const std::vector<uint8_t>& bytes, const QRect& viewport)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr || !painter.isActive())
        return false;
    const WmfParseResult parsed = Parse_Metafile(bytes.data(), bytes.size());
    if (parsed.status != WmfStatus::Ok)
        return false;
    if (!Player::Playable(parsed.value))
        return false;
    // Text drawing changes the font, pen and transformation; the caller gets its own painter state
    // back.
    painter.save();
    Player(painter, viewport).Play(parsed.value);
    painter.restore();
    return true;
}

} // namespace zebrik
