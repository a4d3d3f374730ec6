/*
 * Computes where the touch controls place their icons, captions, buttons and keys, and what a
 * touched key sends, without drawing anything. For the keyboard, Prepare_Keyboard builds the key
 * records, Key_At turns a point into an index among them, and Key_Stroke_For turns the record into
 * a key event's data. Apart from Icon_Animation, which remembers its last index and brightness,
 * results depend on the arguments alone.
 */
#include "TouchLayout.h"

#include <Qt>
#include <algorithm>
#include <cmath>

namespace TouchLayout {

int Round_Even(double value)
{
    // Relies on the default floating-point rounding mode, in which 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

QRect Dark_Button_Icon(int width, int height, bool pressed)
{
    // A tall button of 60 by 101 gets s = 48 and y = 26.5, rounded to 26; pressed, the icon sits
    // at (9, 27).
    const int s = Round_Even(std::min(width, height) - 12);
    const int y = Round_Even((height - s) / 2.0);
    return pressed ? QRect(9, y + 1, s, s) : QRect(8, y, s, s);
}

QRect Light_Button_Icon(int width, int height, bool fullIcon, bool hasCaption, bool pressed)
{
    // For 100 by 80 with a caption and no full icon, s = 56 and the centred corner is (22, 12);
    // the icon rests at (22, 6) and moves to (23, 9) when pressed.
    const int s = Round_Even(std::min(width, height) - (fullIcon ? 4 : 24));
    const int x = Round_Even((width - s) / 2.0);
    const int y = Round_Even((height - s) / 2.0);
    if (pressed)
        return QRect(x + 1, hasCaption ? y - 3 : y + 1, s, s);
    return QRect(x, hasCaption ? y - 6 : y, s, s);
}

QStringList Wrap_Caption(const QString& caption, const std::function<double(const QString&)>& measure, int width)
{
    QString text = caption.isEmpty() ? QStringLiteral(" ") : caption;
    // A word is placed only when the blank after it is reached, so without this one the last word
    // would be lost.
    if (!text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    constexpr int kLines = 10;
    QStringList lines(1);
    QString word;
    for (QChar ch : text) {
        if (ch != QLatin1Char(' ')) {
            word += ch;
            continue;
        }
        // Each word brings a blank before it, which is measured too. At one unit a character and
        // width 10, "Masa Hesap Al" gives " Masa" and " Hesap Al", as " Masa Hesap" needs 11. A
        // word is never split, and a first word that is too wide leaves the first line empty.
        if (lines.size() < kLines && measure(lines.last() + QLatin1Char(' ') + word) > width)
            lines.append(QString());
        lines.last() += QLatin1Char(' ') + word;
        word.clear();
    }
    if (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString Dialog_Caption(int index)
{
    static const char* captions[] = {"    Evet", "    Hayır", "    Tamam", "    İptal"};
    return index >= 0 && index < 4 ? QString::fromUtf8(captions[index]) : QString();
}

QString Dialog_Icon(int index)
{
    return index == 0 || index == 2 ? QStringLiteral("Okey.png") : QStringLiteral("Cancel.png");
}

Dialog_Layout Arrange_Dialog(int buttonSet, int iconWidth, int labelHeight)
{
    Dialog_Layout d;
    // The label ends at 567 whatever the icon's width: an icon of 64 gives left 114 and width 453.
    // A label 150 high gives a picture of 390 with the buttons at 250.
    d.labelLeft = iconWidth + 50;
    d.labelWidth = kDialogWidth - (d.labelLeft + 90);
    d.pictureHeight = std::max(labelHeight, 100) + 240;
    d.buttonTop = d.pictureHeight - 140;
    for (int i = 0; i < 4; ++i)
        if (buttonSet & (1 << i))
            d.buttons.push_back(i);
    int x = (kDialogWidth - (int(d.buttons.size()) * 100 - 30)) / 2;
    for (size_t i = 0; i < d.buttons.size(); ++i) {
        d.lefts.push_back(x);
        x += kDialogButtonWidth + 30;
    }
    return d;
}

namespace {

struct Key_Definition {
    int code;
    QString caption;
    QString font;
};

// The definition of a character of the rows; code 0 when it has none.
Key_Definition defineKey(const QString& key)
{
    const QString arial = QStringLiteral("Arial");
    const QString wingdings = QStringLiteral("DejaVu Sans");
    if (key == QLatin1String("BACK"))
        return {8, QString(QChar(0x232B)), wingdings};
    if (key == QLatin1String("TAB"))
        return {9, QString(QChar(0x21E5)), wingdings};
    if (key == QLatin1String("SPACE"))
        return {32, QStringLiteral("[ ]"), arial};
    if (key == QLatin1String("UP"))
        return {38, QString(QChar(0x2191)), wingdings};
    if (key == QLatin1String("DOWN"))
        return {40, QString(QChar(0x2193)), wingdings};
    if (key.size() != 1)
        return {0, {}, {}};
    const QChar c = key[0];
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return {c.unicode(), key, arial};
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return {c.unicode(), key, arial};
    static const std::pair<char16_t, int> others[] = {
        {u'Ğ', 219}, {u'Ü', 221}, {u'Ş', 186}, {u'İ', 222}, {u'Ö', 191}, {u'Ç', 220}, {u'.', 190}, {u',', 188},
        {u'-', 109}, {u'*', 223}, {u'+', 307}, {u'/', 310}, {u'<', 226}, {u'>', 481}, {u':', 445}, {u';', 443},
        {u'"', 192}};
    for (const auto& [ch, code] : others)
        if (c.unicode() == ch)
            return {code, key, arial};
    return {0, {}, {}};
}

void addRow(std::vector<Key_Record>& keys, const QStringList& row, int y)
{
    int x = 8;
    for (const QString& k : row) {
        const Key_Definition d = defineKey(k);
        if (d.code == 0)
            continue;
        int w = 54;
        if (d.code == 8 || d.code == 9)
            w = 112;
        else if (d.code == 32)
            w = 344;
        Key_Record r;
        // Codes from 256 up mean a shifted key, stored as the base code plus 255: '>' is 481,
        // which becomes 226 with shift, the same code as '<'.
        r.code = d.code >= 256 ? d.code - 255 : d.code;
        r.shift = d.code >= 256;
        r.caption = d.caption;
        r.font = d.font;
        // Both corners belong to the rectangle, so a key of w = 54 at x = 8 covers 8 to 62. The
        // next starts at 66, leaving a gap of three pixels where Key_At finds nothing.
        r.rect = QRect(QPoint(x, y), QPoint(x + w, y + 54));
        keys.push_back(r);
        x += w + 4;
    }
}

QStringList chars(const QString& s)
{
    QStringList out;
    for (QChar c : s)
        out << QString(c);
    return out;
}

} // namespace

std::vector<Key_Record> Prepare_Keyboard()
{
    std::vector<Key_Record> keys;
    addRow(keys, chars(QStringLiteral("QWERTYUIOPĞÜ")) << QStringLiteral("BACK") << QStringLiteral("+"), 8);
    addRow(keys, chars(QStringLiteral("ASDFGHJKLŞİ789-")), 66);
    addRow(keys, chars(QStringLiteral("ZXCVBNMÖÇ.,456*")), 124);
    addRow(keys, QStringList{QStringLiteral("TAB"), QStringLiteral("SPACE"), QStringLiteral("UP"), QStringLiteral("DOWN")}
                     << chars(QStringLiteral("0123/")),
           182);
    return keys;
}

int Key_At(const std::vector<Key_Record>& keys, QPoint p)
{
    int found = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QRect& r = keys[i].rect;
        if (p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom())
            found = int(i);
    }
    return found;
}

Key_Stroke Key_Stroke_For(const Key_Record& key)
{
    switch (key.code) {
    case 8:
        return {Qt::Key_Backspace, false, {}};
    case 9:
        return {Qt::Key_Tab, false, QStringLiteral("\t")};
    case 32:
        return {Qt::Key_Space, false, QStringLiteral(" ")};
    case 38:
        return {Qt::Key_Up, false, {}};
    case 40:
        return {Qt::Key_Down, false, {}};
    case 109:
        return {Qt::Key_Minus, false, QStringLiteral("-")};
    default:
        break;
    }
    // The character the key gives on the Turkish layout, as its caption shows it.
    const QString text = key.caption;
    const QChar c = text.isEmpty() ? QChar() : text[0];
    // For the plain letters and digits the character's Unicode value is also its Qt key code.
    int qtKey = c.unicode();
    if (c == QLatin1Char('+'))
        qtKey = Qt::Key_Plus;
    else if (c == QLatin1Char('/'))
        qtKey = Qt::Key_Slash;
    else if (c == QLatin1Char('*'))
        qtKey = Qt::Key_Asterisk;
    return {qtKey, key.shift, text};
}

TouchLayout::Icon_Animation::Step Icon_Animation::Animate(int index)
{
    if (index != m_index)
        m_brightness = -100;
    m_index = index;
    m_brightness = std::min(m_brightness + 25, 0);
    Step s;
    if (index > 7 || index < 0)
        return s;
    s.draw = true;
    s.icon = index + 1;
    s.at = QPoint(index * 44 + 24, 16);
    s.light = m_brightness;
    return s;
}

} // namespace TouchLayout
