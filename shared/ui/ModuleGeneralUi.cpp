/*
 * Draws a framed panel and saves a grid's contents as a spreadsheet file. The export first settles
 * a path, through the caller's function or the standard dialog, then gathers the display texts
 * with Grid_Texts and hands them to Spreadsheet::writeTable.
 */
#include "ModuleGeneralUi.h"

#include "Spreadsheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>

namespace ModuleGeneral {

void Draw_Panel_Frame(QPainter& painter, int& left, int& top, int& width, int& height, const QColor& fore,
                      const QColor& back, const QColor&)
{
    left += 1;
    top += 1;
    width -= 2;
    height -= 2;
    painter.save();
    painter.setPen(fore);
    painter.setBrush(back);
    // A one-pixel outline reaches left + width, so a panel of 0, 0, 10, 10 becomes 1, 1, 8, 8 and
    // is painted on pixels 1 to 9.
    painter.drawRect(left, top, width, height);
    painter.restore();
}

QList<QStringList> Grid_Texts(const QAbstractItemModel& model)
{
    QList<QStringList> rows;
    const int columns = model.columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The header row goes in even when the model has no rows, so the result is never empty.
    rows << header;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << model.data(model.index(r, c), Qt::DisplayRole).toString();
        rows << row;
    }
    return rows;
}

bool Export_Grid_To_Excel(QAbstractItemView* grid, const Grid_Export_Dialogs& dialogs)
{
    if (!grid || !grid->model())
        return false;
    const QString xlsx = QStringLiteral("Excel Çalışma Sayfası (*.xlsx)");
    const QString csv = QStringLiteral("CSV Dosyası (*.csv)");
    // Remembered so that a grid that was already hidden stays hidden; it is shown again before a
    // cancel returns.
    const bool shown = grid->isVisible();
    grid->hide();
    QString path;
    if (dialogs.Ask_Path) {
        path = dialogs.Ask_Path(grid->window());
    } else {
        QString chosen = xlsx;
        path = QFileDialog::getSaveFileName(grid->window(), QStringLiteral("Farklı Kaydet"), QString(),
                                            xlsx + QStringLiteral(";;") + csv, &chosen);
        const QString suffix = chosen == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
        // The filter's suffix is added only to a name with neither ending: "liste" under the CSV
        // filter becomes "liste.csv", while "liste.xlsx" stays as typed.
        if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive)
            && !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
            && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            path += suffix;
    }
    if (shown)
        grid->show();
    if (path.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written = Spreadsheet::writeTable(path, Grid_Texts(*grid->model()), true, &error);
    // Undone before the failure box, which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!written) {
        const QString text = QStringLiteral("Dosya kaydedilemedi:\n") + path + QLatin1Char('\n') + error;
        if (dialogs.Show_Failure)
            dialogs.Show_Failure(grid->window(), text);
        else
            QMessageBox::warning(grid->window(), QStringLiteral("Ordolin"), text);
    }
    return written;
}

} // namespace ModuleGeneral
