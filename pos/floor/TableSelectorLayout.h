#pragma once

#include "ModuleLounges.h"

#include <QPoint>
#include <QSize>
#include <QString>

// The table selector's geometry, hit tests, glide steps and texts as pure functions of the
// model and the view, so that they are checked without a window. Pixels throughout.
namespace TableSelectorLayout {

inline constexpr int kTileWidth = 242;
inline constexpr int kTileHeight = 88;
inline constexpr int kColumnStep = 246;
inline constexpr int kRowStep = 92;
inline constexpr int kTopMargin = 8;
inline constexpr int kLeftmostOffset = -8; // the tile list never scrolls further left
inline constexpr int kLoungeButtonWidth = 150;
inline constexpr int kLoungeButtonHeight = 70;
inline constexpr int kLoungeButtonStep = 78;
inline constexpr int kTabLeft = 160;

// Tile rows that fit a tile view of that height; 0 below 100 pixels (no press is taken then).
int Tile_Rows(int viewHeight);
// The top-left corner of table i's tile.
QPoint Tile_Position(int index, int rows, int offset);
// Whether a tile at x is drawn in a view of that width.
bool Tile_Visible(int x, int viewWidth);

struct Tile_Press {
    bool Accepted = false; // below the last row nothing happens
    int Table = -1;        // -1 past the last table
};
Tile_Press Hit_Tile(int x, int y, int rows, int offset, int lastTableIndex);

// The table whose sketch rectangle strictly contains the point; the last one wins; -1 none.
int Hit_Sketch(const ModuleLounges::Lounge_Record& lounge, QPoint point);

// Drag direction of the tile list: 0 within 30 pixels of the origin, else towards it.
int Drag_Direction(int originX, int x);
// Scroll offset after a drag move by dx (never below -8).
int Dragged_Offset(int offset, int dx);

// The start speed of a tile glide from the drag direction and the touch's duration.
int Tile_Glide_Start(int direction, qint64 elapsedMs);
// One step of the tile glide: the next speed; the glide runs while |speed| > 2.
int Tile_Glide_Step(int speed);
bool Tile_Glide_Runs(int speed);
// The offset brought back within the list after a glide.
int Clamp_Tile_Offset(int offset, int lastTableIndex, int rows, int viewWidth);

// One step of the sketch glide (each component divided by 1.1, truncated); the glide runs while
// both exceed 1 in size.
QPoint Sketch_Glide_Step(QPoint d);
bool Sketch_Glide_Runs(QPoint d);
// The sketch view's position brought back into the border.
QPoint Clamp_Sketch(QPoint position, QSize border, QSize view);

// The operations window's card strip: its glide's start speed from the strip's move since the
// press (0 without elapsed time), its steps (divided by 1.8, truncated; runs while |speed| > 1)
// and the strip's next left: 0 once it stands right of 0, the last position that still fills
// the view once the strip's end has come in, else moved by the speed.
int Picker_Glide_Start(int moved, qint64 elapsedMs);
int Picker_Glide_Step(int speed);
int Picker_Strip_Left(int left, int speed, int stripWidth, int viewWidth);

// The tint surface of a table on the sketch: at least 240 x 140.
QSize Tint_Size(const ModuleLounges::Table_Record& t);

struct Lounge_Counts {
    int Total = 0;
    int Free = 0;
    int Occupied = 0;
};
Lounge_Counts Count_Tables(const ModuleLounges::Lounge_Record& lounge);

// The customer line of an occupied table, cut to `maxChars`.
QString Customer_Text(const ModuleLounges::Table_Record& t, int maxChars);
// The order status as the sketch shows it; "" for statuses without a text.
QString Status_Text(int status);

} // namespace TableSelectorLayout
