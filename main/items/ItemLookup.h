#pragma once

#include <QLocale>
#include <QString>
#include <optional>

class Database;

// Small look-ups and readings shared by the item card and its pages. QtCore/QtSql only.
namespace ItemLookup {

struct Found_Item {
    long sequence = 0;
    QString userCode;
    QString description;
    // The code, a blank and the description, as the boxes show a found item.
    QString text() const { return userCode + u' ' + description; }
};

// The item whose ITM_User_Code is the text's first word (up to the first blank, trimmed);
// nothing when no item has it or the text is blank. The code is a bound value.
std::optional<Found_Item> Find_By_Code(Database& db, const QString& text);

// A number typed into a box: the locale's form first (group separators allowed), then the
// plain form with a point; nothing when it is neither.
std::optional<double> Parse_Number(const QString& text, const QLocale& locale);

} // namespace ItemLookup
