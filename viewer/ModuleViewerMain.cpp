// The start procedure of the report viewer (ModuleViewer::Main).
#include "FrmRaporix.h"
#include "ModuleViewer.h"
#include "Regional.h"
#include "ReportModel.h"
#include "SettingsStore.h"
#include "StopSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>

namespace ModuleViewer {

int Main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StopSignals::Install();
    // Reports hold Turkish amounts ("1.365,00"), whatever the machine's locale says.
    Regional::Apply();
    // The report file's path is the one argument; a path with blanks handed over unquoted
    // arrives as several arguments and is joined again.
    const QString path = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));

    // The first page needs the head and a screenful of rows; the window reads the rest.
    constexpr qint64 kHeadBytes = qint64(1) << 20;
    ReportModel model;
    const ReportModel::LoadResult loaded = model.Open_Report_File(path, kHeadBytes);
    const QString message = ReportModel::Load_Message(loaded, path);
    if (!loaded.ok()) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kBoxTitle), message);
        return 1;
    }
    if (!message.isEmpty())
        QMessageBox::warning(nullptr, QString::fromUtf8(kBoxTitle), message);

    // The default printer is asked for once: its orientation for the settings, its name for the
    // window.
    int orientation = 1;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        // Qt tells a printer's default orientation only through a printer object set up for it.
        QPrinter p(printer);
        orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    }
    SettingsStore store;
    const ViewerSettings settings = Load_Settings(store, orientation);

    FrmRaporix window(model, settings, &store, QLocale(), printer.printerName());
    window.showMaximized();
    window.activateWindow();
    const int code = StopSignals::Exec();
    return model.Load_State().ok() ? code : 1;
}

} // namespace ModuleViewer
