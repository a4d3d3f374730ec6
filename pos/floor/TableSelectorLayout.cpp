/*
 * Computes tile positions, hit results, glide speeds and display texts from its arguments alone
 * and keeps no state. Tiles fill a column downwards before the next begins, so placing and hit
 * testing agree only when given the same row count and offset. A glide is driven by the caller: a
 * start speed, then steps that shrink it towards 0, and a clamp that brings the position back
 * within its limits.
 */
#include "TableSelectorLayout.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TableSelectorLayout {

int Tile_Rows(int viewHeight)
{
    // A height of 376 gives (376 - 8) / 92 = 4 rows.
    return viewHeight < kTopMargin ? 0 : (viewHeight - kTopMargin) / kRowStep;
}

QPoint Tile_Position(int index, int rows, int offset)
{
    const int column = rows > 0 ? index / rows : 0;
    // With 4 rows and offset -8, tile 5 is in column 1, row 1, at (254, 100). Without rows
    // everything counts as column 0.
    return {column * kColumnStep - offset, (index - column * rows) * kRowStep + kTopMargin};
}

bool Tile_Visible(int x, int viewWidth)
{
    // The bound is wider than a tile (242), so a tile partly off the left edge is still drawn.
    return x > -350 && x < viewWidth;
}

Tile_Press Hit_Tile(int x, int y, int rows, int offset, int lastTableIndex)
{
    Tile_Press press;
    if (rows <= 0 || y < 0 || y >= rows * kRowStep)
        return press;
    press.Accepted = true;
    // The 2 splits the 4-pixel gap between columns: at offset -8, x = 251 still belongs to the
    // first column and 252 to the second.
    const int along = x + offset + 2;
    if (along < 0)
        return press; // left of the first column
    const int table = y / kRowStep + (along / kColumnStep) * rows;
    press.Table = table > lastTableIndex ? -1 : table;
    return press;
}

int Hit_Sketch(const ModuleLounges::Lounge_Record& lounge, QPoint p)
{
    int hit = -1;
    for (int i = 0; i <= lounge.Last_Table_Index && i < ModuleLounges::kTableSlots; ++i) {
        const ModuleLounges::Table_Record& t = lounge.Tables[size_t(i)];
        if (t.Left < p.x() && p.x() < t.Right && t.Top < p.y() && p.y() < t.Bottom)
            hit = i;
    }
    return hit;
}

int Drag_Direction(int originX, int x)
{
    if (std::abs(originX - x) < 30)
        return 0;
    return originX > x ? -1 : 1;
}

int Dragged_Offset(int offset, int dx)
{
    // The offset runs against the finger: a drag to the right (dx > 0) lowers it and shows tiles
    // further left.
    return std::max(kLeftmostOffset, offset - dx);
}

int Tile_Glide_Start(int direction, qint64 elapsedMs)
{
    // Shorter touches glide faster: 200 ms gives 1.0 and a speed of 120, 500 ms gives 2.5 and 48.
    // A touch of 0 ms avoids the division by zero with speed 1, at which no glide runs.
    double elapsed = double(elapsedMs) / 1000.0 * 5.0;
    if (elapsed == 0)
        elapsed = 120;
    return int(std::lround(direction * 120.0 / elapsed));
}

int Tile_Glide_Step(int speed)
{
    return int(speed / 1.2);
}

int Picker_Glide_Start(int moved, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // A move of 50 pixels in 100 ms gives 50, doubled to 100. The clamp comes before the doubling,
    // so the result stays within 2000 either way.
    const int speed = int(double(moved) / double(elapsedMs) * 100.0);
    return std::clamp(speed, -1000, 1000) * 2;
}

int Picker_Glide_Step(int speed)
{
    return int(speed / 1.8);
}

int Picker_Strip_Left(int left, int speed, int stripWidth, int viewWidth)
{
    if (left >= 0)
        return 0;
    if (left + stripWidth > viewWidth)
        return left + speed;
    // The strip's end has come in: with a strip of 1000 and a view of 600 it rests at -400.
    return -(stripWidth - viewWidth);
}

bool Tile_Glide_Runs(int speed)
{
    return std::abs(speed) > 2;
}

int Clamp_Tile_Offset(int offset, int lastTableIndex, int rows, int viewWidth)
{
    if (rows > 0) {
        // With last index 11 and 4 rows, 16 / 4 = 4 columns make d = 1080, so a view of 800 limits
        // the offset to 280. A list that fits the view returns to the leftmost offset.
        const int n = int(std::nearbyint(double(lastTableIndex + 5) / rows)); // ties to even
        const int d = n * 270;
        if (offset > d - viewWidth)
            offset = d > viewWidth ? d - viewWidth : kLeftmostOffset;
    }
    return std::max(kLeftmostOffset, offset);
}

QPoint Sketch_Glide_Step(QPoint d)
{
    return {int(d.x() / 1.1), int(d.y() / 1.1)};
}

bool Sketch_Glide_Runs(QPoint d)
{
    return std::abs(d.x()) > 1 && std::abs(d.y()) > 1;
}

QPoint Clamp_Sketch(QPoint p, QSize border, QSize view)
{
    int x = std::min(p.x(), 0);
    int y = std::min(p.y(), 0);
    // A view of 1000 in a border of 800 may stand between -200 and 0.
    x = std::max(x, border.width() - view.width());
    y = std::max(y, border.height() - view.height());
    return {x, y};
}

QSize Tint_Size(const ModuleLounges::Table_Record& t)
{
    return {std::max(t.Right - t.Left, 240), std::max(t.Bottom - t.Top, 140)};
}

Lounge_Counts Count_Tables(const ModuleLounges::Lounge_Record& lounge)
{
    Lounge_Counts c;
    // A lounge with an empty code counts as none, so all three counts stay 0.
    c.Total = lounge.Code.isEmpty() ? 0 : lounge.Last_Table_Index + 1;
    for (int i = 0; i < c.Total && i < ModuleLounges::kTableSlots; ++i) {
        if (lounge.Tables[size_t(i)].Occupied())
            ++c.Occupied;
        else
            ++c.Free;
    }
    return c;
}

QString Customer_Text(const ModuleLounges::Table_Record& t, int maxChars)
{
    // Only record type 0 shows code and name. The fixed text for the other types is not cut to
    // `maxChars`.
    if (t.Customer_Record_Type != 0)
        return QStringLiteral("Müşteri seçimi yapılmadı.");
    return (t.Customer_Code + QLatin1Char(' ') + t.Customer_Name).left(maxChars);
}

QString Status_Text(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Yeni sipariş");
    case 1: return QStringLiteral("Sipariş anons edildi");
    case 2: return QStringLiteral("Sipariş mutfağa sevk edildi");
    case 3: return QStringLiteral("Servise hazır");
    case 4: return QStringLiteral("Sipariş Garsonda");
    case 8: return QStringLiteral("Sipariş teslim edildi");
    case 9: return QStringLiteral("Sipariş iptal edildi");
    default: return {};
    }
}

} // namespace TableSelectorLayout
