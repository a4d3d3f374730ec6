/*
 * Converts a lounge picture's geometry between display and picture pixels and keeps the sketch in
 * TABLEDEFS. The zoom that Fit_Picture works out is what the conversions and Selection take. The
 * left column doubles as the sketch marker: Save and Delete_Sketch write it on the lounge row, and
 * Load_Menus sorts the lounges by it. Both writers change the lounge row first and give up when no
 * row matched.
 */
#include "SketchLogic.h"

#include "Database.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace SketchLogic {

Fit Fit_Picture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {};
    const double r = double(pictureWidth) / pictureHeight;
    Fit f{areaWidth, areaHeight, 0};
    // An area wider in proportion than the picture is limited by its height, otherwise by its
    // width. A 400x200 picture in a 300x300 area has r = 2 against 1, so the width stays 300, the
    // height becomes 150 and the zoom 75.
    if (double(areaWidth) / areaHeight > r)
        f.width = int(std::lround(r * areaHeight));
    else
        f.height = int(std::lround(areaWidth / r));
    f.zoom = int(std::lround(double(f.width) / pictureWidth * 100));
    return f;
}

int To_Picture(int display, int zoom)
{
    // The zoom of a very large picture can round to 0, which must not become a divisor. Rounding
    // also makes a round trip inexact: at 33 percent, picture pixel 10 shows at 3, and 3 converts
    // back to 9.
    return zoom > 0 ? int(std::lround(double(display) / zoom * 100)) : 0;
}

int To_Display(int picture, int zoom)
{
    return int(std::lround(double(picture) * zoom / 100));
}

Rect Selection(QPoint a, QPoint b, int zoom)
{
    // Taking the smaller and larger coordinates lets the drag run in any direction.
    return {To_Picture(std::min(a.x(), b.x()), zoom), To_Picture(std::min(a.y(), b.y()), zoom),
            To_Picture(std::max(a.x(), b.x()), zoom), To_Picture(std::max(a.y(), b.y()), zoom)};
}

bool Large_Enough(const Rect& r)
{
    // The comparison is strict: from 5 to 15 is too small, from 5 to 16 is enough.
    return r.left + 10 < r.right && r.top + 10 < r.bottom;
}

Lounge_Menus Load_Menus(Database& db)
{
    Lounge_Menus m;
    QSqlQuery q = db.query(QStringLiteral("SELECT TBL_Code, TBL_Description, TBL_Table_Left FROM TABLEDEFS WHERE TBL_Level = 1 "
                                          "ORDER BY TBL_Code"));
    while (q.next()) {
        Lounge l{Texts::rightTrimmed(q.value(0).toString()), Texts::rightTrimmed(q.value(1).toString())};
        (q.value(2).toInt() == -1 ? m.without : m.with).push_back(l);
    }
    return m;
}

std::vector<Table_Entry> Load_Tables(Database& db, const QString& loungeCode)
{
    std::vector<Table_Entry> tables;
    QSqlQuery q = db.query(QStringLiteral("SELECT TBL_Code, TBL_Description, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                          "TBL_Table_Bottom FROM TABLEDEFS WHERE TBL_Owner_Code = ? AND TBL_Level = 2 "
                                          "ORDER BY TBL_Code"),
                           {loungeCode});
    // The query gives left, right, top, bottom, while Rect takes left, top, right, bottom; hence
    // the column order 2, 4, 3, 5.
    while (q.next())
        tables.push_back({Texts::rightTrimmed(q.value(0).toString()), Texts::rightTrimmed(q.value(1).toString()),
                          {q.value(2).toInt(), q.value(4).toInt(), q.value(3).toInt(), q.value(5).toInt()}});
    return tables;
}

QByteArray Load_Sketch(Database& db, const QString& loungeCode)
{
    return db.scalar(QStringLiteral("SELECT TBL_Sketch_Image FROM TABLEDEFS WHERE TBL_Code = ?"), {loungeCode}).toByteArray();
}

bool Save(Database& db, const QString& loungeCode, const QByteArray& picture, const std::vector<Table_Entry>& tables)
{
    TransactionScope tx(db);
    if (db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Sketch_Image = ?, TBL_Table_Left = 999, TBL_Table_Right = 999, "
                                  "TBL_Table_Top = 999, TBL_Table_Bottom = 999 WHERE TBL_Code = ?"),
                   {picture, loungeCode})
        == 0)
        return false;
    // Entries without a code are skipped; an unplaced table is written with its -1 values.
    for (const Table_Entry& t : tables)
        if (!t.code.isEmpty())
            db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Table_Left = ?, TBL_Table_Right = ?, TBL_Table_Top = ?, "
                                      "TBL_Table_Bottom = ? WHERE TBL_Code = ?"),
                       {t.rect.left, t.rect.right, t.rect.top, t.rect.bottom, t.code});
    tx.commit();
    return true;
}

bool Delete_Sketch(Database& db, const QString& loungeCode)
{
    TransactionScope tx(db);
    if (db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Sketch_Image = ?, TBL_Table_Left = -1, TBL_Table_Right = -1, "
                                  "TBL_Table_Top = -1, TBL_Table_Bottom = -1 WHERE TBL_Code = ? AND TBL_Level = 1"),
                   {QByteArray(1, '\0'), loungeCode})
        == 0)
        return false;
    // The row count is not tested here, because a lounge without tables is still a successful
    // delete.
    db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Table_Left = -1, TBL_Table_Right = -1, TBL_Table_Top = -1, "
                              "TBL_Table_Bottom = -1 WHERE TBL_Owner_Code = ? AND TBL_Level = 2"),
               {loungeCode});
    tx.commit();
    return true;
}

} // namespace SketchLogic
