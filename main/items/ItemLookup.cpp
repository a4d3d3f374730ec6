/*
 * Turns text typed into a box into data: the item whose code leads the text, or a number, with an
 * empty optional when nothing fits.
 */
#include "ItemLookup.h"

#include "Database.h"
#include "Texts.h"

#include <QSqlQuery>

namespace ItemLookup {

std::optional<Found_Item> Find_By_Code(Database& db, const QString& text)
{
    const QString trimmed = text.trimmed();
    // Without a blank indexOf gives -1, and left(-1) keeps the whole text, so "A12 Tea" and "A12"
    // both give "A12".
    const QString code = trimmed.left(trimmed.indexOf(u' ')).trimmed();
    if (code.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS "
                                          "WHERE ITM_User_Code = ? ORDER BY ITM_Sequence"),
                           {code});
    if (!q.next())
        return std::nullopt;
    return Found_Item{long(q.value(0).toLongLong()), Texts::rightTrimmed(q.value(1).toString()),
                      Texts::rightTrimmed(q.value(2).toString())};
}

std::optional<double> Parse_Number(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    // Where points group digits, "1.250" has already been read as 1250, while "12.5" fails there
    // and is read here as 12.5.
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace ItemLookup
