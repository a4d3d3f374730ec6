/*
 * Turns a written position into two numbers and into the address of the map page, and checks the
 * text that comes back. Parse is lenient and falls back to zeros, while Accept_Picked_Position
 * refuses whatever does not fit its pattern and ranges. setText keeps the text and its parsed
 * position together; the member Map_Address uses that text with the stored caption, so setText has
 * to come first.
 */
#include "UCLocationTextLogic.h"

#include "ModuleLocalization.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace {

// A coordinate's text for the query: the regional comma as a point, no blanks, encoded.
QString Query_Value(QString text)
{
    // Commas and blanks go before the encoding, which would otherwise turn them into "%2C" and
    // "%20": " 28,9784" becomes "28.9784".
    text.replace(u',', u'.');
    text.remove(u' ');
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The configured centre as text, with the digits a double shows by default.
QString Centre_Text(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

UCLocationTextLogic::Position UCLocationTextLogic::Parse(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(u',');
    if (comma < 0)
        return {};
    return {ModuleLocalization::Numeric_Value(t.left(comma).trimmed()),
            ModuleLocalization::Numeric_Value(t.mid(comma + 1, 100).trimmed())};
}

const UCLocationTextLogic::Position& UCLocationTextLogic::setText(const QString& text)
{
    m_text = text;
    m_position = Parse(text);
    return m_position;
}

void UCLocationTextLogic::setMapCaption(const QString& caption)
{
    // Encoded once here, because Map_Address puts the caption into the query as it stands.
    m_caption = QString::fromLatin1(QUrl::toPercentEncoding(caption));
}

// The caption must arrive already encoded; the coordinates and the random number are encoded here.
QString UCLocationTextLogic::Map_Address(const QString& text, const QString& caption, const Map_Settings& settings,
                                         double random)
{
    const QString t = text.trimmed();
    const qsizetype comma = t.indexOf(u',');
    QString lat = comma >= 0 ? t.left(comma) : QStringLiteral("0");
    QString lon = comma >= 0 ? t.mid(comma + 1) : QStringLiteral("0");
    // One zero coordinate is enough to replace both, so a half-written "41.5," opens on the
    // configured centre and not on a mix of the two. A text without a comma gets there through the
    // "0" defaults.
    if (ModuleLocalization::Numeric_Value(lat) == 0 || ModuleLocalization::Numeric_Value(lon) == 0) {
        lat = Centre_Text(settings.Central_Latitude);
        lon = Centre_Text(settings.Central_Longitude);
    }
    const QString query = QStringLiteral("?tlat=") + Query_Value(lat) + QStringLiteral("&tlon=") + Query_Value(lon)
                          + QStringLiteral("&capt=") + caption + QStringLiteral("&select=1&theRnd=")
                          + Query_Value(QString::number(random, 'g', 7));
    const QString page = QDir::cleanPath(settings.Temp_Folder + QStringLiteral("single-location.html"));
    // The query is added after the file path is encoded; as part of the path its "?" would become
    // "%3F".
    return QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded) + query;
}

QString UCLocationTextLogic::Map_Address(const Map_Settings& settings, double random) const
{
    return Map_Address(m_text, m_caption, settings, random);
}

std::optional<QString> UCLocationTextLogic::Accept_Picked_Position(const QString& clipboard)
{
    // Up to three digits and 15 decimals per number, with blanks allowed around the comma.
    // "41.0082, 28.9784" matches, "41.0082" alone does not.
    static const QRegularExpression kPosition(
        QStringLiteral("^([+-]?[0-9]{1,3}(?:\\.[0-9]{1,15})?) *, *([+-]?[0-9]{1,3}(?:\\.[0-9]{1,15})?)$"));
    const QString t = clipboard.trimmed();
    if (t.size() > 100)
        return std::nullopt;
    const QRegularExpressionMatch m = kPosition.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const double lat = m.captured(1).toDouble();
    const double lon = m.captured(2).toDouble();
    // The pattern limits digits, not values: "95, 10" matches it and is refused here.
    if (std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return std::nullopt;
    return t;
}
