#pragma once

#include "ExportLogic.h"
#include "ModuleViewer.h"
#include "PageLayout.h"
#include "PageSetupLogic.h"
#include "PrintSelection.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QPrinter;
class QScrollArea;
class ReportModel;
class SettingsStore;
namespace PageRenderer {
struct PageContext;
}

// The report viewer's main window: one page of the loaded report at a time on a white page
// canvas, a column ruler above it, page navigation (Page Up, Page Down, Home, End and the
// view menu), zoom 100/75/50 %, and the file menu's exports, title editor, page setup and
// printing. The status bar shows the page ("Sayfa 2/5"). Page metrics, paging and drawing come
// from PageLayout and PageRenderer.
//
// The window does not own the model or the settings file; both must outlive it. One thread.
class FrmRaporix : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr char kCaptionSuffix[] = "-Rapor Görüntüleyici";
    static constexpr char kOverflowQuestion[] = "Bazı sütunlar, sayfa dışına taşıyor. Bu sütunlar çıktıda "
                                                "görülmeyecektir.\r\nRaporu yine de yazdırmak istiyor musunuz?";

    struct PrintRequest {
        PrintSelection::HandOff handOff;
        QString printer; // a printer name, or FrmPrint::kPdfEntry
    };
    // The window's questions and dialogs; each defaults to the real dialog or message box.
    // Tests replace them.
    struct Prompts {
        // The save dialog of an export; "" when cancelled.
        std::function<QString(const ExportLogic::SaveDialog& dialog)> saveFileName;
        // A Yes/No question titled "Marvane Yazılım"; true for Yes.
        std::function<bool(const QString& text)> question;
        std::function<void(const QString& text)> error;
        std::function<void(const QString& text)> warning;
        std::function<void(const QString& text)> information;
        // Shows a saved workbook in the desktop's spreadsheet program, when there is one.
        std::function<void(const QString& path)> openFile;
        // The print dialog; nullopt when cancelled.
        std::function<std::optional<PrintRequest>(const QStringList& printers, const QString& current,
                                                  qint64 pageCount)>
            printDialog;
        // The page setup dialog; nullopt when cancelled.
        std::function<std::optional<PageSetupLogic::ApplyResult>(const ModuleViewer::ViewerSettings&)> pageSetup;
        // The title editor, working on the titles directly.
        std::function<void(std::array<QString, 10>& titles)> titleEditor;
    };

    using ExportKind = ExportLogic::Kind; // Pdf is printed through Print_Command

    // Lays out and draws page 1 at 100 %. `store` may be null (the settings are then never
    // saved). `locale` reads and formats the report's numbers: the program passes QLocale(),
    // the Turkish default of its start. `defaultPrinter` is the system's default printer's
    // name ("" for none) when the caller has asked for it already; without it the window asks.
    FrmRaporix(ReportModel& model, const ModuleViewer::ViewerSettings& settings, SettingsStore* store,
               const QLocale& locale, const std::optional<QString>& defaultPrinter = std::nullopt,
               QWidget* parent = nullptr);
    ~FrmRaporix() override;

    Prompts& prompts() { return m_prompts; }

    // State.
    qint64 Current_Page() const { return m_currentPage; }
    qint64 Page_Count() const { return m_layout.Page_Count(); }
    double Zoom_Factor() const { return m_zoom; }
    const PageMetrics& Metrics() const { return m_metrics; }
    PageLayout& Layout() { return m_layout; }
    const ModuleViewer::ViewerSettings& Settings() const { return m_settings; }
    QList<bool> Column_Visible() const;
    int Drag_Column() const { return m_dragColumn; }
    const QImage& Canvas_Image() const { return m_canvasImage; }
    QString Report_Printer() const { return m_reportPrinter; }
    QAction* action(const QString& name) const; // by menu item name ("GOR_01_02", …)
    QString Page_Status() const;                // the status bar's page text
    QScrollArea* zemin() const { return m_zemin; }

    // A report still being read (ReportModel::Open_Report_File): the window reads on in steps
    // from the event loop and shows how far in the status line; paging reads the rows a page
    // needs, the last page, printing and the exports read the whole report first.
    static constexpr qint64 kLoadStepBytes = qint64(4) << 20;
    static constexpr int kFirstStepDelayMs = 500;
    // One step of the read; the event loop calls it until the report is read.
    void Load_Step();
    // Reads the rest of the report now; false when the read failed (the window then closes).
    bool Complete_Load();
    QString Load_Status() const; // "Rapor okunuyor… %45", "" when read

    // Paging: Page Up / Page Down / Home / End keep the scroll position; the menu commands
    // scroll to the top left first.
    void Previous_Page();
    void Next_Page();
    void First_Page();
    void Last_Page();
    // 100 %, 75 % or 50 %: scrolls to the top left, lays out and draws.
    void Zoom(double factor);

    void Measure_Page();
    void Layout_Canvas();
    void Draw_Page();

    void Title_Editor();
    void Page_Setup();
    // Refresh after a dialog: page 1, measured again, then laid out and drawn at 100 %.
    void Refresh_After_Dialog();
    // Applies a page setup outcome: asks whether to save when something changed, then refreshes.
    void Apply_Page_Setup(const PageSetupLogic::ApplyResult& result);

    // The print command: 100 %, the print dialog, the overflow question, then the pages.
    void Print_Command();
    // Prints pages by the hand-off values on a prepared printer; the page shown before is kept.
    // The whole report is read first. False when the printer could not be started or the
    // report could not be read.
    bool Print_Pages(QPrinter& printer, qint64 from, qint64 to);

    // The save-as commands: the save dialog, the file, then where it was saved or why not.
    void Export(ExportKind kind);

    // The column ruler's mouse handling, in twips along the ruler.
    void Ruler_Press(double x, Qt::MouseButton button);
    void Ruler_Move(double x, Qt::MouseButtons buttons);
    void Ruler_Release(Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CanvasWidget;
    class RulerWidget;
    friend class CanvasWidget;
    friend class RulerWidget;

    void buildMenus();
    // Reads the rows up to the one after `page`, so that the page is whole and its successor
    // known.
    void readUpTo(qint64 page);
    // After a read step: the failure, the end of the read or the progress. True when the read
    // has just ended.
    bool afterRead();
    // The first paint of the page lets the read go on.
    void canvasPainted();
    void scrollHome();
    void showPage(qint64 page);
    double pxPerTwip() const;
    // What the renderer needs to draw a page at a zoom, on the screen or on paper.
    PageRenderer::PageContext pageContext(qint64 page, double zoom) const;
    // Prints the chosen pages into a PDF file: written beside it under a passing name and put
    // in its place when complete. False with the reason in `error`.
    bool printToPdf(const QString& path, const PrintSelection::HandOff& handOff, QString* error);
    void tell(ExportLogic::Kind kind, const QString& path, bool ok, const QString& error);

    ReportModel& m_model;
    ModuleViewer::ViewerSettings m_settings;
    SettingsStore* m_store;
    QLocale m_locale;
    Prompts m_prompts;

    PageMetrics m_metrics;
    PageLayout m_layout;
    qint64 m_currentPage = 1;
    double m_zoom = 1.0;
    QString m_reportPrinter;

    QScrollArea* m_zemin = nullptr;
    QWidget* m_area = nullptr;
    CanvasWidget* m_canvas = nullptr;
    RulerWidget* m_ruler = nullptr;
    QLabel* m_pageStatus = nullptr;
    QLabel* m_loadStatus = nullptr;
    QProgressBar* m_loadBar = nullptr;
    QTimer* m_loadTimer = nullptr;
    bool m_reading; // the report was still being read when last looked
    bool m_painted = false;
    QImage m_canvasImage;
    QHash<QString, QAction*> m_actions;

    // What the ruler added to each column's fitted width, kept when the widths are fitted again.
    QList<int> m_widthDrags;
    // Column ruler drag state.
    int m_dragColumn = -1; // none
    double m_dragStartX = 0;
    int m_dragDelta = 0;
    double m_guideX = -1;      // guide line on the canvas, -1 when hidden
    double m_movingMarkerX = -1;
    QList<double> m_edgeLines; // edge lines painted while a press is held
    QColor m_rulerBackground;
};
