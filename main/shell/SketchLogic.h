#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <vector>

class Database;

// The lounge sketch editor's work apart from its window: fitting the picture, converting
// between display and picture pixels, and the sketch rows of TABLEDEFS (the picture bytes in
// the lounge's row, 999 in its rectangle columns while it has a sketch, -1 without; each
// table's rectangle in picture pixels, -1 when not placed). The connection's thread; DbError.
namespace SketchLogic {

struct Fit {
    int width = 0;  // display size, pixels
    int height = 0;
    int zoom = 0;   // percent, whole
};
// The largest size within the area that keeps the picture's aspect ratio.
Fit Fit_Picture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);
// Display pixels to picture pixels and back, at a whole-percent zoom (rounded).
int To_Picture(int display, int zoom);
int To_Display(int picture, int zoom);

struct Rect {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    bool placed() const { return bottom != -1; }
};
// The drag from `a` to `b` (display pixels), normalised, in picture pixels.
Rect Selection(QPoint a, QPoint b, int zoom);
// A selection opens the assignment panel only when it is more than 10 picture pixels each way.
bool Large_Enough(const Rect& r);

struct Lounge {
    QString code;
    QString description;
};
struct Lounge_Menus {
    std::vector<Lounge> without;  // "Yeni": lounges without a sketch
    std::vector<Lounge> with;     // "Düzenle" and "Sil"
};
// Every lounge, by whether it has a sketch (its left column above -1).
Lounge_Menus Load_Menus(Database& db);

struct Table_Entry {
    QString code;
    QString description;
    Rect rect;
};
// Every table of the lounge in code order.
std::vector<Table_Entry> Load_Tables(Database& db, const QString& loungeCode);
// The stored picture bytes of a lounge; empty without a row or picture.
QByteArray Load_Sketch(Database& db, const QString& loungeCode);
// Stores the picture bytes unchanged, marks the lounge as having a sketch and writes every
// table's rectangle, in one transaction. False when the lounge row is gone.
bool Save(Database& db, const QString& loungeCode, const QByteArray& picture, const std::vector<Table_Entry>& tables);
// Takes the sketch away: one zero byte as picture, -1 in the lounge's and its tables' rectangles.
bool Delete_Sketch(Database& db, const QString& loungeCode);

} // namespace SketchLogic
