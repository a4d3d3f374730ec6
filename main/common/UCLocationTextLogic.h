#pragma once

#include <QString>
#include <optional>

// The location box apart from its window: a position written as latitude, a comma and
// longitude, the address of the map page that picks a position, and the check of the answer
// the page leaves on the clipboard. QtCore only.
class UCLocationTextLogic
{
public:
    struct Position {
        double lat = 0;
        double lon = 0;
    };
    // Where the map page lies and where it opens when the box holds no position.
    struct Map_Settings {
        QString Temp_Folder; // with its trailing separator
        double Central_Latitude = 0;
        double Central_Longitude = 0;
    };

    // The numbers before and after the first comma of the trimmed text (at most 100
    // characters after it), "." as the decimal point, each read up to the first character
    // that belongs to no number; 0, 0 without a comma. "41,0082" gives 41 and 82.
    static Position Parse(const QString& text);

    // Keeps the text and parses it.
    const Position& setText(const QString& text);
    QString text() const { return m_text; }
    double Lat() const { return m_position.lat; }
    double Lon() const { return m_position.lon; }

    // The caption that the map page shows for the point, kept URL-encoded (a blank becomes
    // "%20"); "KONUM" at creation.
    void setMapCaption(const QString& caption);
    QString mapCaption() const { return m_caption; }

    // The address of the map page centred on the text's position, or on the configured centre
    // when either coordinate is 0: "?tlat=…&tlon=…&capt=…&select=1&theRnd=…" after the page
    // file's URL. Commas of the coordinates become points and blanks are dropped; each value
    // is URL-encoded, so that typed text cannot add keys to the query. `random` is below 1.
    static QString Map_Address(const QString& text, const QString& caption, const Map_Settings& settings, double random);
    QString Map_Address(const Map_Settings& settings, double random) const;

    // The position the map page left on the clipboard, when it is "latitude, longitude" in
    // decimal degrees with "." decimals, latitude within ±90 and longitude within ±180; the
    // trimmed text then. Anything else is refused (nothing).
    static std::optional<QString> Accept_Picked_Position(const QString& clipboard);

private:
    QString m_text;
    Position m_position;
    QString m_caption = QStringLiteral("KONUM");
};
