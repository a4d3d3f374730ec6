#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QPainter;
class QWidget;

// The drawing helpers of ModuleGeneral; they need a painter, so they live apart from the core.
namespace ModuleGeneral {

// Shrinks the rectangle by one pixel on every side (the caller's values change), then fills
// it with `back` and outlines it with `fore`. The further colour is not used.
void Draw_Panel_Frame(QPainter& painter, int& left, int& top, int& width, int& height, const QColor& fore,
                      const QColor& back, const QColor& further = {});

// The dialogs of the grid export; unset ones are the standard save dialog and message box.
struct Grid_Export_Dialogs {
    // Asks for the target file; an empty text cancels.
    std::function<QString(QWidget* parent)> Ask_Path;
    // Tells that the file could not be written.
    std::function<void(QWidget* parent, const QString& text)> Show_Failure;
};

// Saves a grid as a spreadsheet: a workbook (.xlsx) or, when the chosen name ends in ".csv",
// a CSV file. Row 1 holds the header texts in bold, every further row the row's texts, all as
// text cells. An existing file is replaced only when the new one is complete. A cancelled
// dialog ends silently; a failure is reported through Show_Failure. True when written.
bool Export_Grid_To_Excel(QAbstractItemView* grid, const Grid_Export_Dialogs& dialogs = {});

// The texts of a model's top-level rows, after a row of its horizontal header texts.
QList<QStringList> Grid_Texts(const QAbstractItemModel& model);

} // namespace ModuleGeneral
