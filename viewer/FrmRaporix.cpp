/*
 * Runs the viewer's main window: it reads the report in steps, draws one page at a time into an
 * image and sends pages to a printer, a PDF or an export file. A page change goes through
 * readUpTo(), Layout_Canvas() and Draw_Page(), which fills m_canvasImage for the canvas to copy to
 * the screen. While the read goes on, a timer runs Load_Step(); afterRead() has to follow each
 * read, as it brings the timer, status bar and layout in line with the model. New settings need
 * Measure_Page() before the layout. Positions are in twips until pxPerTwip() turns them into
 * pixels.
 */
#include "FrmRaporix.h"

#include "FrmChgHeaders.h"
#include "FrmPageSetup.h"
#include "FrmPrint.h"
#include "PageRenderer.h"
#include "ReportExport.h"
#include "ReportModel.h"
#include "RulerLogic.h"
#include "SettingsStore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <iterator>
#include <utility>

using namespace ModuleViewer;

namespace {

// Layout of the page area, in twips at every zoom.
constexpr int kCanvasWidth = 25000; // wider than any paper: columns beyond it stay visible
constexpr int kCanvasLeft = 200;
constexpr int kCanvasTop = 500;
// The ruler starts 210 twips above the canvas and is 200 high, which leaves 10 twips between the
// two.
constexpr int kRulerGap = 210;
constexpr int kRulerHeight = 200;

// The zoom menu's items and their factors; the first one is 100 %.
constexpr std::pair<const char*, double> kZooms[] = {{"GOR_01_01", 1.0}, {"GOR_01_02", 0.75}, {"GOR_01_03", 0.5}};

// The hourglass around work that takes a moment.
class BusyPointer
{
public:
    // Qt stacks override cursors, so nested objects of this class are fine as long as each one
    // restores its own; the destructor does so on early returns too.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// A ruler marker, 21 × 12 pixels: a small tab pointing down at the column edge.
QImage markerImage(bool highlighted)
{
    QImage img(21, 12, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Transparent ones let the ruler's background show around
    // the tab.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(highlighted ? QColor(220, 0, 0) : QColor(160, 160, 160));
    const QPointF shape[5] = {{2, 1}, {18, 1}, {18, 6}, {10, 11}, {2, 6}};
    p.drawPolygon(shape, 5);
    return img;
}

// The page image, some megabytes: in huge pages where the system gives them, as the first
// page waits for every small page of it to be mapped.
QImage canvasImage(const QSize& size)
{
    // 2 MiB, the size and the alignment of a huge page.
    constexpr size_t kHuge = size_t(2) << 20;
    // Four bytes per pixel of Format_RGB32. The casts come before the products, so the
    // multiplication is not done in int.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    void* memory = nullptr;
    // The size is rounded up to whole huge pages: 1667 × 1123 pixels need 7488164 bytes, so four
    // pages or 8388608 bytes are taken. A smaller image, or a failed allocation, falls back to
    // memory that QImage gets itself.
    if (bytes < kHuge || posix_memalign(&memory, kHuge, (bytes + kHuge - 1) / kHuge * kHuge) != 0)
        return QImage(size, QImage::Format_RGB32);
    madvise(memory, (bytes + kHuge - 1) / kHuge * kHuge, MADV_HUGEPAGE); // a hint only
    // QImage does not own memory passed to it; the cleanup function frees it when the last image
    // sharing it goes. The pixels are not initialised here, so the caller has to fill the image
    // before it draws.
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
                  QImage::Format_RGB32, [](void* p) { std::free(p); }, memory);
}

} // namespace

// The page canvas: shows the drawn page, the paper's right edge in red, and during a ruler
// press the column edge lines and the drag guide.
class FrmRaporix::CanvasWidget : public QWidget
{
public:
    explicit CanvasWidget(FrmRaporix* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("Canvas"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Tells the window that it is on the screen, which lets the stepwise read start. The timer
        // fires only back in the event loop, so this painting is not held up.
        m_owner->canvasPainted();
        QPainter p(this);
        // The image already has the canvas's pixel size and zoom, so it is copied without scaling.
        p.drawImage(0, 0, m_owner->m_canvasImage);
        const double k = m_owner->pxPerTwip();
        const double z = m_owner->m_zoom;
        p.setPen(QPen(QColor(255, 0, 0), 2));
        // The paper width is stored unzoomed: 11906 twips at 75 % and 96 dpi put the line at about
        // 595 pixels.
        const double edge = m_owner->m_settings.PageSizeX * z * k;
        p.drawLine(QPointF(edge, 0), QPointF(edge, height()));
        p.setPen(QPen(QColor(128, 0, 0), 1));
        // These edges come from Hit_Test(), which was given the zoom, so only the step from twips
        // to pixels is left. The same goes for the guide, which is a mouse position.
        for (double x : m_owner->m_edgeLines)
            p.drawLine(QPointF(x * k, 1), QPointF(x * k, height()));
        if (m_owner->m_guideX >= 0) {
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(QPointF(m_owner->m_guideX * k, 1), QPointF(m_owner->m_guideX * k, height()));
        }
    }

private:
    FrmRaporix* m_owner;
};

// The column ruler: a marker at the right edge of every visible column; edges are dragged
// with the mouse.
class FrmRaporix::RulerWidget : public QWidget
{
public:
    explicit RulerWidget(FrmRaporix* owner, QWidget* parent)
        : QWidget(parent), m_owner(owner), m_normal(markerImage(false)), m_highlighted(markerImage(true))
    {
        setObjectName(QStringLiteral("Cetvel"));
        // Without tracking, move events arrive only while a button is held, which is all that a
        // drag needs.
        setMouseTracking(false);
    }

    // Index of the column whose marker is drawn red, -1 for none. Ruler_Press() sets it and
    // Draw_Page() clears it.
    int highlighted = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_owner->m_rulerBackground);
        const double k = m_owner->pxPerTwip();
        // Worked out anew at each painting, so the markers follow a changed width, margin or zoom
        // without any stored positions.
        const auto edges = RulerLogic::Marker_Edges(m_owner->m_model.Column_Widths, m_owner->Column_Visible(),
                                                    m_owner->m_metrics.Margin_Left, m_owner->m_metrics.Char_Width,
                                                    m_owner->m_zoom);
        // A negative edge means that the column gets no marker. The list is indexed by column, so
        // c can be compared with the highlighted one.
        for (qsizetype c = 0; c < edges.size(); ++c)
            if (edges[c] >= 0)
                p.drawImage(QPointF((edges[c] - 120) * k, 0), c == highlighted ? m_highlighted : m_normal);
        // Drawn last, so that the marker being dragged lies over the fixed ones.
        if (m_owner->m_movingMarkerX >= 0)
            p.drawImage(QPointF((m_owner->m_movingMarkerX - 90) * k, 5 * k), m_highlighted);
    }
    void mousePressEvent(QMouseEvent* e) override { m_owner->Ruler_Press(twips(e), e->button()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->Ruler_Move(twips(e), e->buttons()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_owner->Ruler_Release(e->button()); }

private:
    // Mouse position in twips from the ruler's left edge. Ruler and canvas share that edge, so the
    // value also serves as a position on the canvas.
    double twips(QMouseEvent* e) const { return e->position().x() / m_owner->pxPerTwip(); }

    FrmRaporix* m_owner;
    QImage m_normal;
    QImage m_highlighted;
};

// The order of the steps matters. Draw_Page() can read rows and so reach afterRead(), which uses
// the status labels, the progress bar, the timer and the prompts; all of them must exist before
// the first drawing. m_reading starts as true only for a model that is not fully read, and tells
// afterRead() later that the end of the read is still to be handled.
FrmRaporix::FrmRaporix(ReportModel& model, const ViewerSettings& settings, SettingsStore* store, const QLocale& locale,
                       const std::optional<QString>& defaultPrinter, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_settings(settings), m_store(store), m_locale(locale),
      m_reading(!model.Is_Loaded())
{
    setObjectName(QStringLiteral("FrmRaporix"));
    setWindowTitle(QStringLiteral("Rapor Görüntüleyici"));
    m_rulerBackground = palette().color(QPalette::Button);

    // Each dialog sits behind a function in m_prompts, and the commands further down call these
    // functions instead of opening a dialog themselves.
    m_prompts.saveFileName = [this](const ExportLogic::SaveDialog& d) {
        return QFileDialog::getSaveFileName(this, d.title, d.folder, d.filter);
    };
    m_prompts.question = [this](const QString& text) {
        return QMessageBox::question(this, QString::fromUtf8(kBoxTitle), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    m_prompts.error = [this](const QString& text) {
        QMessageBox::critical(this, QString::fromUtf8(kBoxTitle), text);
    };
    m_prompts.warning = [this](const QString& text) {
        QMessageBox::warning(this, QString::fromUtf8(kBoxTitle), text);
    };
    m_prompts.information = [this](const QString& text) {
        QMessageBox::information(this, QString::fromUtf8(kBoxTitle), text);
    };
    // Without a spreadsheet program to show it in, the message has told where the file is.
    m_prompts.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_prompts.printDialog = [this](const QStringList& printers, const QString& current,
                                   qint64 pageCount) -> std::optional<PrintRequest> {
        FrmPrint dialog(printers, current, pageCount, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return PrintRequest{dialog.handOff(), dialog.printer()};
    };
    m_prompts.pageSetup = [this](const ViewerSettings& current) -> std::optional<PageSetupLogic::ApplyResult> {
        QStringList fonts = QFontDatabase::families();
        // The page setup dialog expects each font once.
        fonts.removeDuplicates();
        FrmPageSetup dialog(current, fonts, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.result();
    };
    // The editor writes into the array it is given, and how the dialog was closed is not passed
    // on.
    m_prompts.titleEditor = [this](std::array<QString, 10>& titles) {
        FrmChgHeaders dialog(titles, this);
        dialog.exec();
    };

    // The program's printer: the system's default printer, else the first one, else a PDF file.
    m_reportPrinter = defaultPrinter ? *defaultPrinter : QPrinterInfo::defaultPrinterName();
    if (m_reportPrinter.isEmpty())
        m_reportPrinter = QPrinterInfo::availablePrinterNames().value(0, QString::fromUtf8(FrmPrint::kPdfEntry));

    // Must come before action() is used below, as the actions are looked up by name in the map
    // filled here.
    buildMenus();

    m_zemin = new QScrollArea(this);
    m_zemin->setObjectName(QStringLiteral("Zemin"));
    m_zemin->setBackgroundRole(QPalette::Dark);
    // The scroll area must not fit m_area to itself: Layout_Canvas() sets its size, and the scroll
    // bars follow from that.
    m_zemin->setWidgetResizable(false);
    m_area = new QWidget;
    m_area->setBackgroundRole(QPalette::Dark);
    m_canvas = new CanvasWidget(this, m_area);
    m_ruler = new RulerWidget(this, m_area);
    m_zemin->setWidget(m_area);
    setCentralWidget(m_zemin);
    m_pageStatus = new QLabel(this);
    m_pageStatus->setObjectName(QStringLiteral("Sayfa"));
    statusBar()->addPermanentWidget(m_pageStatus);
    m_loadStatus = new QLabel(this);
    m_loadStatus->setObjectName(QStringLiteral("Okuma"));
    m_loadBar = new QProgressBar(this);
    m_loadBar->setObjectName(QStringLiteral("OkumaCubugu"));
    m_loadBar->setRange(0, 100);
    m_loadBar->setTextVisible(false);
    m_loadBar->setMaximumWidth(200);
    statusBar()->addWidget(m_loadStatus);
    statusBar()->addWidget(m_loadBar);
    m_loadTimer = new QTimer(this);
    // Single shot with no delay: a step runs when the event loop gets to it, and afterRead()
    // starts the timer again for the next one. Input and painting get their turn between two
    // steps.
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &FrmRaporix::Load_Step);
    // The read goes on once the first page is on the screen (its steps would delay it), or
    // after a while for a window that is not painted.
    if (m_reading)
        QTimer::singleShot(kFirstStepDelayMs, this, &FrmRaporix::canvasPainted);

    // Installed on the application, so eventFilter() sees the events of every widget and has to
    // sort out those of this window.
    qApp->installEventFilter(this);

    // The first drawing of the window's load.
    Measure_Page();
    m_zoom = 1.0;
    Layout_Canvas();
    Draw_Page();
    // The title's field ends with its TAB, as every field of the file: no part of the caption.
    QString title = m_model.Report_Titles[0];
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    setWindowTitle(title.trimmed() + QString::fromUtf8(kCaptionSuffix));
    action(QStringLiteral("GOR_01_01"))->setChecked(true);
    // Needed for a model that came fully read as well: Draw_Page() skips afterRead() then, and
    // this call hides the loading label and bar.
    afterRead();
}

FrmRaporix::~FrmRaporix()
{
    // Taken out first, so that no event reaches eventFilter() while the members and child widgets
    // are being destroyed.
    qApp->removeEventFilter(this);
}

// Creates the menu actions and enters each in m_actions under its object name. The toolbar is
// built after the menus because its buttons look up their menu action in that map.
void FrmRaporix::buildMenus()
{
    auto add = [this](QMenu* menu, const QString& name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        m_actions.insert(name, a);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Dosya"));
    QMenu* saveAs = file->addMenu(QStringLiteral("&Farklı Kaydet"));
    QMenu* sheet = saveAs->addMenu(QStringLiteral("Excel Çalışma Sayfası"));
    add(sheet, QStringLiteral("DOS_01_01_01"), QStringLiteral("XLS Formatı"), [this] { Export(ExportKind::Workbook); });
    add(sheet, QStringLiteral("DOS_01_01_02"), QStringLiteral("CSV Formatı"), [this] { Export(ExportKind::Csv); });
    add(saveAs, QStringLiteral("DOS_01_02"), QStringLiteral("Metin Dosyası (Virgülle Ayrılmış)"),
        [this] { Export(ExportKind::CommaText); });
    add(saveAs, QStringLiteral("DOS_01_03"), QStringLiteral("Metin Dosyası (Sekmeyle Ayrılmış)"),
        [this] { Export(ExportKind::TabText); });
    file->addSeparator();
    add(file, QStringLiteral("DOS_02"), QStringLiteral("Rapor Başlıkları"), [this] { Title_Editor(); });
    file->addSeparator();
    add(file, QStringLiteral("DOS_04"), QStringLiteral("Ya&zdırmat Tercihleri"), [this] { Page_Setup(); });
    add(file, QStringLiteral("DOS_05"), QStringLiteral("&Yazdır"), [this] { Print_Command(); });
    file->addSeparator();
    add(file, QStringLiteral("DOS_XX"), QStringLiteral("Kapa&t"), [this] { close(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("Görünüm"));
    QMenu* zoom = view->addMenu(QStringLiteral("Boyut"));
    auto* zoomGroup = new QActionGroup(this);
    for (const auto& [name, factor] : kZooms) {
        // A structured binding cannot be captured by a lambda before C++20, hence the copy.
        const double f = factor;
        // In "%%1" only "%1" is replaced and the first sign stays, so a factor of 0.75 reads
        // "%75".
        QAction* a = add(zoom, QLatin1String(name), QStringLiteral("%%1").arg(int(f * 100)), [this, f] { Zoom(f); });
        a->setCheckable(true);
        // The group is exclusive: checking one zoom item unchecks the others, also when Zoom()
        // does it from code.
        zoomGroup->addAction(a);
    }
    view->addSeparator();
    // The key names are shown only; the keys are handled by the window itself.
    add(view, QStringLiteral("GOR_02"), QStringLiteral("Önceki Sayfa\tPage Up"), [this] { scrollHome(); Previous_Page(); });
    add(view, QStringLiteral("GOR_03"), QStringLiteral("Sonraki Sayfa\tPage Down"), [this] { scrollHome(); Next_Page(); });
    add(view, QStringLiteral("GOR_04"), QStringLiteral("İlk Sayfa\tHome"), [this] { scrollHome(); First_Page(); });
    add(view, QStringLiteral("GOR_05"), QStringLiteral("Son Sayfa\tEnd"), [this] { scrollHome(); Last_Page(); });

    QToolBar* bar = addToolBar(QStringLiteral("Araçlar"));
    bar->setObjectName(QStringLiteral("Command1"));
    bar->setMovable(false);
    QStyle* st = style();
    auto button = [&](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        QAction* a = m_actions.value(QLatin1String(name));
        // A button is an action of its own with an icon and a tip, and triggers the menu action,
        // so each command is connected to its slot in one place.
        auto* b = new QAction(st->standardIcon(icon), tip, this);
        connect(b, &QAction::triggered, a, &QAction::trigger);
        bar->addAction(b);
    };
    button("DOS_XX", QStyle::SP_DialogCloseButton, QStringLiteral("Kapat"));
    bar->addSeparator();
    button("DOS_05", QStyle::SP_DialogSaveButton, QStringLiteral("Yazdır"));
    button("DOS_01_01_01", QStyle::SP_FileDialogDetailedView, QStringLiteral("XLS Formatı"));
    bar->addSeparator();
    button("GOR_02", QStyle::SP_ArrowLeft, QStringLiteral("Önceki Sayfa"));
    button("GOR_03", QStyle::SP_ArrowRight, QStringLiteral("Sonraki Sayfa"));
    bar->addSeparator();
    button("GOR_01_01", QStyle::SP_TitleBarMaxButton, QStringLiteral("%100"));
    button("GOR_01_02", QStyle::SP_TitleBarNormalButton, QStringLiteral("%75"));
    button("GOR_01_03", QStyle::SP_TitleBarMinButton, QStringLiteral("%50"));
}

QAction* FrmRaporix::action(const QString& name) const
{
    // Gives a null pointer for a name that buildMenus() did not enter.
    return m_actions.value(name);
}

QString FrmRaporix::Page_Status() const
{
    // The page count is known once the whole report is read.
    if (!m_model.Is_Loaded())
        return QStringLiteral("Sayfa %1/…").arg(m_currentPage);
    return QStringLiteral("Sayfa %1/%2").arg(m_currentPage).arg(Page_Count());
}

QString FrmRaporix::Load_Status() const
{
    return m_model.Is_Loaded() ? QString() : QStringLiteral("Rapor okunuyor… %%1").arg(m_model.Load_Percent());
}

// Reads as many rows as `page` needs, without waiting for the rest of the report. Once everything
// is read it does nothing.
void FrmRaporix::readUpTo(qint64 page)
{
    if (m_model.Is_Loaded())
        return;
    // One row beyond the page is asked for: with 50 rows per page, page 3 needs 151. That row lets
    // the layout know of a following page, without which Next_Page() would stop here although the
    // report goes on.
    m_model.Ensure_Rows(page * m_layout.Rows_Per_Page() + 1);
    afterRead();
}

// Brings the window in line with the model after a read. It has three outcomes: a failed read ends
// the window, an unfinished one extends the pages and starts the next step, a finished one
// measures everything again. It returns true only for the call that finds the read newly finished;
// the caller then has to lay out and draw, unless it does so anyway.
bool FrmRaporix::afterRead()
{
    const ReportModel::LoadResult& state = m_model.Load_State();
    const bool loading = !m_model.Is_Loaded();
    m_loadStatus->setVisible(loading);
    m_loadBar->setVisible(loading);
    if (!state.ok()) {
        m_reading = false;
        m_loadTimer->stop();
        // The text is made now but shown from the event loop. This method also runs in the
        // constructor and in the middle of drawing, where a modal box would hold up unfinished
        // work and close() could come before the window is shown.
        const QString message = ReportModel::Load_Message(state, m_model.Report_File_Path);
        // The report cannot be shown as it is: the window goes, as it would not have come.
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                m_prompts.error(message);
                close();
            },
            Qt::QueuedConnection);
        return false;
    }
    if (loading) {
        // Adds the pages of the new rows. The widths stay as they are until the end of the read,
        // so the columns do not shift at each step.
        m_layout.Extend();
        m_loadStatus->setText(Load_Status());
        m_loadBar->setValue(m_model.Load_Percent());
        // Before the first painting the timer stays off; canvasPainted() starts it. A step that is
        // already waiting is left alone.
        if (m_painted && !m_loadTimer->isActive())
            m_loadTimer->start();
        return false;
    }
    // The end of the read was handled earlier, or the model came fully read and the constructor
    // has measured it.
    if (!m_reading)
        return false;
    // The whole report is read: the widths and pages of all of it.
    m_reading = false;
    m_loadTimer->stop();
    Measure_Page();
    // The new measurement can change the number of pages, so the current one is brought back into
    // range.
    m_currentPage = std::clamp<qint64>(m_currentPage, 1, Page_Count());
    const QString message = ReportModel::Load_Message(state, m_model.Report_File_Path);
    if (!message.isEmpty())
        QMetaObject::invokeMethod(this, [this, message] { m_prompts.warning(message); }, Qt::QueuedConnection);
    return true;
}

// Called at each painting and once by the delayed call from the constructor; whichever comes first
// starts the read, the others return at once.
void FrmRaporix::canvasPainted()
{
    if (m_painted)
        return;
    m_painted = true;
    if (!m_model.Is_Loaded() && m_model.Load_State().ok())
        m_loadTimer->start();
}

void FrmRaporix::Load_Step()
{
    if (m_model.Is_Loaded())
        return;
    m_model.Continue_Load(kLoadStepBytes);
    // Steps in between change only the status bar, so the page is drawn again just once, when the
    // final widths and page count are known.
    if (afterRead()) {
        Layout_Canvas();
        Draw_Page();
    }
}

// Reads the rest in one go, for commands that need the whole report. False means that the read
// failed; afterRead() has then queued the message, so callers just return. A report with a mere
// warning still counts as ok.
bool FrmRaporix::Complete_Load()
{
    if (!m_model.Is_Loaded()) {
        BusyPointer busy;
        m_model.Finish_Load();
        afterRead();
    }
    return m_model.Load_State().ok();
}

double FrmRaporix::pxPerTwip() const
{
    // There are 1440 twips to an inch: at 96 dpi a pixel is 15 twips, and the canvas width of
    // 25000 twips becomes 1667 pixels at 100 %.
    return logicalDpiX() / 1440.0;
}

QList<bool> FrmRaporix::Column_Visible() const
{
    return PageLayout::Column_Visible(m_model.Column_Widths, m_metrics.Chars_Per_Line);
}

// Used by the menu items, and so by the toolbar, before they page. The paging keys skip it and
// keep the scroll position.
void FrmRaporix::scrollHome()
{
    m_zemin->horizontalScrollBar()->setValue(0);
    m_zemin->verticalScrollBar()->setValue(0);
}

void FrmRaporix::showPage(qint64 page)
{
    // Reading comes before the clamp, as Page_Count() covers only the rows read so far. A page
    // past the end of the report becomes the last one.
    readUpTo(page);
    m_currentPage = std::clamp<qint64>(page, 1, Page_Count());
    Layout_Canvas();
    Draw_Page();
}

void FrmRaporix::Previous_Page()
{
    if (m_currentPage >= 2)
        showPage(m_currentPage - 1);
}

void FrmRaporix::Next_Page()
{
    if (m_currentPage < Page_Count())
        showPage(m_currentPage + 1);
}

void FrmRaporix::First_Page()
{
    showPage(1);
}

void FrmRaporix::Last_Page()
{
    // Without the full read the last page known so far would be taken for the last of the report.
    Complete_Load();
    showPage(Page_Count());
}

void FrmRaporix::Zoom(double factor)
{
    // Comparing doubles for equality works here because the menu passes the table's own constants.
    // The setChecked() below does not emit triggered, so it does not run this method again.
    const auto* item = std::find_if(std::begin(kZooms), std::end(kZooms),
                                    [factor](const auto& zoom) { return zoom.second == factor; });
    // A factor off the menu checks 100 %.
    action(QLatin1String(item != std::end(kZooms) ? item->first : kZooms[0].first))->setChecked(true);
    scrollHome();
    m_zoom = factor;
    Layout_Canvas();
    Draw_Page();
}

// Renews all that depends on the font, the paper, the titles or the rows. The order is fixed: the
// pagination needs the new metrics, and the column fit needs the number syntax that the layout
// holds after Paginate(). It draws nothing; Layout_Canvas() and Draw_Page() have to follow.
void FrmRaporix::Measure_Page()
{
    const auto font = PageRenderer::Measure_Font(m_settings.FontName, m_settings.FontSize);
    m_metrics = PageLayout::Measure_Page(m_settings, font.lineHeight, font.charWidth, m_model.Title_Count);
    m_layout.Paginate(m_model, m_metrics, m_locale);
    // Widths from the widest texts in this font, with what the ruler changed kept on top.
    const QList<int> fitted = PageRenderer::Fit_Column_Widths(m_model, m_settings, m_metrics, m_layout.Number_Syntax());
    // Existing drags stay and new columns start with 0. A column fitted at 30 and dragged by -6
    // gets 24; if a larger font makes the fit 34, it gets 28.
    m_widthDrags.resize(fitted.size());
    for (qsizetype c = 0; c < fitted.size() && c < m_model.Column_Widths.size(); ++c)
        m_model.Column_Widths[c] = fitted[c] + m_widthDrags[c];
}

// Sizes canvas and ruler for the current zoom. Their left and top positions do not depend on the
// zoom; only width and height do.
void FrmRaporix::Layout_Canvas()
{
    const double k = pxPerTwip();
    const double z = m_zoom;
    const int w = qRound(kCanvasWidth * z * k);
    const int h = qRound(m_settings.PageSizeY * z * k);
    m_canvas->setGeometry(qRound(kCanvasLeft * k), qRound(kCanvasTop * k), w, h);
    m_ruler->setGeometry(qRound(kCanvasLeft * k), qRound((kCanvasTop - kRulerGap) * k), w, qRound(kRulerHeight * k));
    // Leaves 1000 twips free to the right of the canvas and below it, so the page can be scrolled
    // clear of the window's edge.
    m_area->resize(qRound((kCanvasLeft + 1000) * k) + w, qRound((kCanvasTop + 1000) * k) + h);
}

// The context points to members of this window, so it is meant for immediate use and must not
// outlive the window or a new measurement.
PageRenderer::PageContext FrmRaporix::pageContext(qint64 page, double zoom) const
{
    PageRenderer::PageContext ctx;
    ctx.model = &m_model;
    ctx.settings = &m_settings;
    ctx.metrics = &m_metrics;
    ctx.zoom = zoom;
    ctx.page = page;
    // While the read goes on the total would still grow, so 0 is passed in place of a passing
    // count.
    ctx.pageCount = m_model.Is_Loaded() ? Page_Count() : 0;
    ctx.now = QDateTime::currentDateTime();
    ctx.syntax = &m_layout.Number_Syntax();
    return ctx;
}

void FrmRaporix::Draw_Page()
{
    BusyPointer busy;
    // Comes first, as it can finish the read, which measures the page again and may change
    // m_currentPage; all that follows has to use the new values.
    readUpTo(m_currentPage);
    const double k = pxPerTwip();
    const QSizeF target(kCanvasWidth * m_zoom, m_settings.PageSizeY * m_zoom);
    const QSize size(qMax(1, qRound(target.width() * k)), qMax(1, qRound(target.height() * k)));
    // The image is kept while the size stays the same, so paging does not allocate anew. The fill
    // below then wipes the previous page.
    if (m_canvasImage.size() != size)
        m_canvasImage = canvasImage(size);
    m_canvasImage.fill(Qt::white);
    QPainter p(&m_canvasImage);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The renderer works in twips already multiplied by the zoom; the painter's scale turns them
    // into pixels.
    p.scale(k, k);
    PageRenderer::Draw_Page(p, target, pageContext(m_currentPage, m_zoom),
                            PageRenderer::Fetch_Page(m_model, m_layout, m_currentPage));
    p.end();
    // A redraw also ends the ruler's display: the red marker and the edge lines of the last press
    // go.
    m_ruler->highlighted = -1;
    m_edgeLines.clear();
    m_ruler->update();
    m_canvas->update();
    m_pageStatus->setText(Page_Status());
}

// Returns to page 1 at 100 % with fresh measurements, whether the dialog changed anything or not.
void FrmRaporix::Refresh_After_Dialog()
{
    m_currentPage = 1;
    Measure_Page();
    // The window becomes active again after the dialog, which returns it to 100 %; Zoom lays
    // out and draws.
    Zoom(1.0);
}

void FrmRaporix::Title_Editor()
{
    // The model's own titles are edited, so the measuring and drawing that follow already use the
    // new texts.
    m_prompts.titleEditor(m_model.Report_Titles);
    Refresh_After_Dialog();
}

void FrmRaporix::Page_Setup()
{
    const auto result = m_prompts.pageSetup(m_settings);
    if (result)
        Apply_Page_Setup(*result);
    else
        Refresh_After_Dialog();
}

void FrmRaporix::Apply_Page_Setup(const PageSetupLogic::ApplyResult& result)
{
    // The new settings apply to this window in any case. The question decides only about storing
    // them, and comes up only if something changed; without a store nothing is written.
    const bool save = result.changed && m_prompts.question(QString::fromUtf8(PageSetupLogic::kSaveQuestion));
    m_settings = result.settings;
    if (save && m_store)
        Save_Settings(*m_store, m_settings);
    Refresh_After_Dialog();
}

void FrmRaporix::Print_Command()
{
    // The dialog needs the final page count for its range, and the question about columns needs
    // the widths fitted to the whole report.
    if (!Complete_Load())
        return;
    Zoom(1.0);
    QStringList printers = QPrinterInfo::availablePrinterNames();
    printers << QString::fromUtf8(FrmPrint::kPdfEntry);
    // The dialog is modal: the window is still at 100 % when it closes.
    const auto request = m_prompts.printDialog(printers, m_reportPrinter, Page_Count());
    if (!request)
        return;
    // Kept as the preselected printer for the next time, even if the command is given up at one of
    // the questions below.
    m_reportPrinter = request->printer;
    if (Column_Visible().contains(false) && !m_prompts.question(QString::fromUtf8(kOverflowQuestion)))
        return;

    if (request->printer == QString::fromUtf8(FrmPrint::kPdfEntry)) {
        const auto dialog = ExportLogic::Save_Dialog(ExportKind::Pdf);
        const QString path = ExportLogic::Target_Path(dialog, m_prompts.saveFileName(dialog));
        if (path.isEmpty())
            return;
        QString error;
        const bool ok = printToPdf(path, request->handOff, &error);
        tell(ExportKind::Pdf, path, ok, error);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(request->printer);
    // PageOrient 1 means portrait; any other value is taken as landscape.
    printer.setPageOrientation(m_settings.PageOrient == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (!Print_Pages(printer, request->handOff.from, request->handOff.to))
        m_prompts.error(QStringLiteral("Rapor yazdırılamadı: yazıcı başlatılamadı.\n") + request->printer);
}

bool FrmRaporix::printToPdf(const QString& path, const PrintSelection::HandOff& handOff, QString* error)
{
    // The file is written beside its place and takes it only when complete, so a failure
    // leaves an older file as it was.
    QTemporaryFile part(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".Raporix-XXXXXX.pdf")));
    if (!part.open()) {
        *error = part.errorString();
        return false;
    }
    // open() has created the file under its final temporary name, and QPrinter writes to it by
    // that name. The object still deletes it at each early return. As it lies in the target's
    // folder, rename() stays within one directory.
    part.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    // A file has no paper of its own: it gets the report's page size.
    const QSizeF portrait(qMin(m_settings.PageSizeX, m_settings.PageSizeY) / 1440.0,
                          qMax(m_settings.PageSizeX, m_settings.PageSizeY) / 1440.0);
    // The size is given short side first and the orientation turns it. A landscape page of 16838 ×
    // 11906 twips is passed as about 8.27 × 11.69 inches; passed as it is, it would be turned a
    // second time.
    printer.setPageSize(QPageSize(portrait, QPageSize::Inch));
    printer.setPageOrientation(m_settings.PageOrient == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (!Print_Pages(printer, handOff.from, handOff.to)) {
        *error = QStringLiteral("PDF dosyası yazılamadı.");
        return false;
    }
    // The file gets the permissions of the one it replaces, or those of a new file; the
    // passing name was for its owner only.
    const QByteArray from = QFile::encodeName(part.fileName());
    const QByteArray to = QFile::encodeName(path);
    struct stat old {};
    // The mask 07777 keeps the permission bits of the old file and drops the bits that tell its
    // type.
    if (::stat(to.constData(), &old) == 0) {
        ::chmod(from.constData(), old.st_mode & 07777);
    } else {
        // The mask can be read only by setting it, so it is 0 for the whole process until the next
        // line puts it back. A mask of 022 gives the new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(from.constData(), 0666 & ~mask);
    }
    // rename() replaces an existing file in one step.
    if (::rename(from.constData(), to.constData()) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    // The temporary name no longer exists after the rename, so the object must not try to delete
    // it.
    part.setAutoRemove(false);
    return true;
}

// Shows the outcome of an export or a PDF print. An empty text from Result_Message() means that
// there is nothing to say, and no box appears.
void FrmRaporix::tell(ExportLogic::Kind kind, const QString& path, bool ok, const QString& error)
{
    const auto message = ExportLogic::Result_Message(kind, path, ok, error);
    if (message.text.isEmpty())
        return;
    if (message.error)
        m_prompts.error(message.text);
    else
        m_prompts.information(message.text);
}

// Draws the chosen pages at 100 % on a printer that the caller has set up, for paper and PDF
// alike. It returns false when the report cannot be read, the painter cannot start, or a page or
// the end of the job fails.
bool FrmRaporix::Print_Pages(QPrinter& printer, qint64 from, qint64 to)
{
    if (!Complete_Load())
        return false;
    const QList<qint64> pages = PrintSelection::Pages_To_Print(from, to, Page_Count());
    if (pages.isEmpty())
        return true;
    // Puts the origin at the corner of the paper instead of the printable area, which matches the
    // full page rectangle used for the target below.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // The same twips as on the screen, scaled to the printer: at 600 dpi a paper width of 4961
    // pixels gives a target of about 11906 twips.
    const double k = printer.resolution() / 1440.0;
    p.scale(k, k);
    const QSizeF paper = printer.pageLayout().fullRectPixels(printer.resolution()).size();
    const QSizeF target(paper.width() / k, paper.height() / k);
    bool ok = true;
    for (qsizetype i = 0; i < pages.size() && ok; ++i) {
        PageRenderer::Draw_Page(p, target, pageContext(pages[i], 1.0),
                                PageRenderer::Fetch_Page(m_model, m_layout, pages[i]));
        // Called only between two pages; after the last one it would add an empty sheet.
        if (i + 1 < pages.size())
            ok = printer.newPage();
    }
    // end() stands first so that the job is closed even when a page has failed.
    return p.end() && ok;
}

void FrmRaporix::Export(ExportKind kind)
{
    if (!Complete_Load())
        return;
    const auto dialog = ExportLogic::Save_Dialog(kind);
    const QString path = ExportLogic::Target_Path(dialog, m_prompts.saveFileName(dialog));
    if (kind == ExportKind::Workbook) {
        if (path.isEmpty())
            return;
        QString error;
        bool ok;
        {
            // The block ends the hourglass before the file is opened and the message box waits for
            // the user.
            BusyPointer busy;
            ok = ReportExport::Export_Workbook(m_model, path, m_locale, &error);
        }
        if (ok)
            m_prompts.openFile(path);
        tell(kind, path, ok, error);
        return;
    }
    QString error;
    bool ok = false;
    if (!path.isEmpty()) {
        const auto format = kind == ExportKind::Csv ? ReportExport::TextFormat::Csv
            : kind == ExportKind::CommaText         ? ReportExport::TextFormat::CommaText
                                                    : ReportExport::TextFormat::TabText;
        BusyPointer busy;
        ok = ReportExport::Export_Text(m_model, format, path, &error);
    }
    // The text formats return to page 1, also when no path was chosen. The workbook branch has
    // returned by now and leaves the page as it was.
    m_currentPage = 1;
    Layout_Canvas();
    Draw_Page();
    tell(kind, path, ok, error);
}

// Starts a possible drag. Whichever button is pressed, the edge lines appear and a marker that was
// hit turns red; the width changes only with the left button.
void FrmRaporix::Ruler_Press(double x, Qt::MouseButton)
{
    m_rulerBackground = QColor(0xFF, 0xFF, 0xC0);
    m_dragColumn = -1;
    m_dragStartX = x;
    // Cleared here so that a release without any movement does not reuse the distance of the
    // previous drag.
    m_dragDelta = 0;
    const auto hit = RulerLogic::Hit_Test(x, m_model.Column_Widths, Column_Visible(), m_metrics.Margin_Left,
                                          m_metrics.Char_Width, m_zoom);
    m_edgeLines = hit.edgeLines;
    if (hit.column >= 0) {
        m_dragColumn = hit.column;
        m_guideX = x;
    }
    m_ruler->highlighted = m_dragColumn;
    m_ruler->update();
    m_canvas->update();
}

void FrmRaporix::Ruler_Move(double x, Qt::MouseButtons buttons)
{
    if (!(buttons & Qt::LeftButton) || m_dragColumn < 0)
        return;
    // Measured from the point of the press, not from the last move, so rounding to characters does
    // not add up on the way. The column keeps its width until the release.
    m_dragDelta = RulerLogic::Drag_Delta(x, m_dragStartX, m_metrics.Char_Width);
    // Both positions count as shown from 0 up; to the left of the ruler they turn negative and the
    // paint methods leave them out.
    m_movingMarkerX = x;
    m_guideX = x;
    m_ruler->update();
    m_canvas->update();
}

void FrmRaporix::Ruler_Release(Qt::MouseButton button)
{
    if (button == Qt::LeftButton && m_dragColumn >= 0) {
        // A reference into the model, so the difference for m_widthDrags has to be taken before
        // the new width is assigned.
        int& width = m_model.Column_Widths[m_dragColumn];
        const int dragged = RulerLogic::New_Width(width, m_dragDelta, m_zoom);
        // Drags add up: from 20 to 26 and then to 23 leaves +3, which Measure_Page() puts on top
        // of each later fit.
        if (m_dragColumn < m_widthDrags.size())
            m_widthDrags[m_dragColumn] += dragged - width;
        width = dragged;
        m_dragColumn = -1;
    }
    m_guideX = -1;
    m_movingMarkerX = -1;
    m_rulerBackground = palette().color(QPalette::Light);
    // Shows the new width and clears the highlight and the edge lines left by the press.
    Draw_Page();
}

bool FrmRaporix::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees the paging keys before its controls (the scroll area would take them).
    if (event->type() == QEvent::KeyPress && isActiveWindow() && !QApplication::activeModalWidget()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Keys for other windows of the program pass through untouched.
        if (w && (w == this || isAncestorOf(w))) {
            // Modifier keys are not looked at, so Ctrl+Home acts like Home. Returning true ends
            // the event, so it reaches no other widget and one key press turns one page.
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_PageUp:
                Previous_Page();
                return true;
            case Qt::Key_PageDown:
                Next_Page();
                return true;
            case Qt::Key_End:
                Last_Page();
                return true;
            case Qt::Key_Home:
                First_Page();
                return true;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
