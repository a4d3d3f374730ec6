/*
 * Shows a lounge's sketch picture and lets the user drag out regions on it and assign each one to
 * a table. A small canvas widget hands its mouse and paint events to the form, which holds the
 * state: the picture's bytes, the fit, the tables and the current drag. A drag runs through
 * pressAt, moveTo and releaseAt; a large enough one opens the panel, which apply or
 * cancelAssignment closes again. Table rectangles are kept in picture coordinates and converted by
 * the zoom for drawing. Changes stay in memory until saveSketch writes them, and m_dirty makes
 * newSketch and editSketch ask before dropping them.
 */
#include "FormSketch.h"

#include "DbError.h"
#include "UCListSelector.h"
#include "c32bppDIB.h"
#include "cGDIPlus.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

using namespace SketchLogic;

namespace {

// Heads the questions about replacing a table's position and about saving; the discard, delete and
// close questions use the constant below, so a change to one title does not reach the other.
const QString kConsoleTitle = QStringLiteral("Tavlo Console");
const QString kConsoleTitleTypo = QStringLiteral("Tavlo Concolse");
// Picture files above this size are not read.
constexpr qint64 kMaxPictureBytes = qint64(32) << 20;

// Holds no state beyond the form pointer. Positions are passed on relative to the canvas, so (0,0)
// is the picture's top left corner as displayed. Mouse tracking delivers moves without a pressed
// button, which the mouse position line needs.
class SketchCanvas : public QWidget
{
public:
    explicit SketchCanvas(FormSketch* form, QWidget* parent) : QWidget(parent), m_form(form) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_form->paintCanvas(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_form->pressAt(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_form->moveTo(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_form->releaseAt(e->position().toPoint()); }

private:
    FormSketch* m_form;
};

// Gives a null image for empty bytes or when the loader refuses them; Set_Parameters relies on
// that to reject the picture.
QImage decode(const QByteArray& bytes)
{
    c32bppDIB dib;
    if (bytes.isEmpty()
        || !dib.LoadPicture_Stream(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()))))
        return {};
    return cGDIPlus::ToQImage(dib);
}

} // namespace

FormSketch::FormSketch(Database& db, QWidget* parent) : QMainWindow(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Salon Krokisi"));
    resize(900, 640);
    // The default dialogs must be in place before Build_Menus runs at the end of the constructor,
    // because a database error there already calls tell.
    m_dialogs.ask = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    m_dialogs.tell = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    m_dialogs.choosePicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Lütfen kroki resmini seçin..."), QString(),
                                            QStringLiteral("Tüm Resim Dosyaları (*.bmp *.jpg *.gif *.png)"));
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("Dosya"));
    m_newMenu = file->addMenu(QStringLiteral("Yeni"));
    m_editMenu = file->addMenu(QStringLiteral("Düzenle"));
    m_save = file->addAction(QStringLiteral("Kaydet"));
    connect(m_save, &QAction::triggered, this, &FormSketch::saveSketch);
    file->addSeparator();
    m_deleteMenu = file->addMenu(QStringLiteral("Sil"));
    file->addSeparator();
    connect(file->addAction(QStringLiteral("Kapat")), &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 2, 2, 2);
    auto* column = new QWidget(central);
    column->setFixedWidth(150);
    auto* left = new QVBoxLayout(column);
    m_instructions = new QLabel(QStringLiteral("Mouse'u kullanarak resim üzerinden bir bölge seçin ve açılan pencereyi "
                                               "kullanarak seçtiğiniz bölgenin hangi masanın konumu olduğunu belirtin."),
                                column);
    m_instructions->setWordWrap(true);
    left->addWidget(m_instructions);
    left->addStretch();
    m_zoomLine = new QLabel(column);
    m_mouseLine = new QLabel(column);
    m_selectLine = new QLabel(column);
    for (QLabel* l : {m_zoomLine, m_mouseLine, m_selectLine})
        left->addWidget(l);
    row->addWidget(column);
    m_area = new QFrame(central);
    static_cast<QFrame*>(m_area)->setFrameShape(QFrame::Box);
    m_area->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #C0C0C0; }"));
    row->addWidget(m_area, 1);
    // The canvas is a child of the area but is not put in its layout, which holds only the start
    // text. refit can therefore place it by hand without the layout moving it.
    m_canvas = new SketchCanvas(this, m_area);
    m_canvas->hide();
    m_startText = new QLabel(QStringLiteral("Krokiyi bir resim çizim programında hazırladıktan sonra masaların konumlarını "
                                            "işaretlemek için bu aracı kullanın.\n\nSalon krokisi salonun görseli kullanarak "
                                            "hazırlanmış bir kroki olmalıdır.\n\nSalon krokisi oluşturmaya başlamak için dosya "
                                            "menüsünden \"Yeni Salon Krokisi\" seçeneğini kullanın."),
                             m_area);
    m_startText->setWordWrap(true);
    m_startText->setAlignment(Qt::AlignCenter);
    auto* areaBox = new QVBoxLayout(m_area);
    areaBox->addWidget(m_startText);
    setCentralWidget(central);

    // Also outside any layout: the panel floats over the central widget, and releaseAt centres it
    // each time it opens.
    m_panel = new QFrame(central);
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setStyleSheet(QStringLiteral("QFrame { background: white; border: 1px solid #C0C0C0; }"));
    auto* pb = new QVBoxLayout(m_panel);
    auto* title = new QLabel(QStringLiteral("Masa konumu belirleme"), m_panel);
    title->setStyleSheet(QStringLiteral("background: #C0C0C0;"));
    m_selectionLine = new QLabel(m_panel);
    m_tableList = new UCListSelector(m_panel);
    m_tableList->setOpenedHeight(170);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Uygula"), m_panel);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), m_panel);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    pb->addWidget(title);
    pb->addWidget(m_selectionLine);
    pb->addWidget(new QLabel(QStringLiteral("Lütfen seçtiğiniz bölgenin hangi masanın konumu olduğu belirtin :"), m_panel));
    pb->addWidget(m_tableList);
    pb->addLayout(buttons);
    m_panel->resize(360, 170);
    m_panel->hide();
    connect(ok, &QPushButton::clicked, this, &FormSketch::apply);
    connect(cancel, &QPushButton::clicked, this, &FormSketch::cancelAssignment);
    connect(m_tableList, &UCListSelector::ValueChanged, this, [this] { m_chosen = m_tableList->Value(); });

    // Must follow the creation of the widgets, since reset hides, clears or disables many of them
    // through their pointers.
    reset();
    Build_Menus();
}

// Replaces only the callbacks that are set. An empty one keeps its predecessor, so the form never
// ends up calling an empty std::function.
void FormSketch::setDialogs(Dialogs dialogs)
{
    if (dialogs.ask)
        m_dialogs.ask = std::move(dialogs.ask);
    if (dialogs.tell)
        m_dialogs.tell = std::move(dialogs.tell);
    if (dialogs.choosePicture)
        m_dialogs.choosePicture = std::move(dialogs.choosePicture);
}

// Rebuilds the three lounge menus from the database. After a database error the lists are empty,
// so the menus are cleared and disabled rather than left with old entries.
void FormSketch::Build_Menus()
{
    Lounge_Menus menus;
    try {
        menus = Load_Menus(m_db);
    } catch (const DbError& e) {
        m_dialogs.tell(e.message());
    }
    m_newMenu->clear();
    m_editMenu->clear();
    m_deleteMenu->clear();
    // Every lounge is listed: a floor may have more than the sixteen the menus once held.
    for (const Lounge& l : menus.without)
        connect(m_newMenu->addAction(l.description), &QAction::triggered, this, [this, l] { newSketch(l.code, l.description); });
    // The lambdas capture the lounge by value because menus is gone by the time an action is
    // triggered.
    for (const Lounge& l : menus.with) {
        connect(m_editMenu->addAction(l.description), &QAction::triggered, this, [this, l] { editSketch(l.code); });
        connect(m_deleteMenu->addAction(l.description), &QAction::triggered, this,
                [this, l] { deleteSketch(l.code, l.description); });
    }
    m_newMenu->setEnabled(!menus.without.empty());
    m_editMenu->setEnabled(!menus.with.empty());
    m_deleteMenu->setEnabled(!menus.with.empty());
}

// Returns the window to its start state with no lounge open; clearing m_code is what makes
// isLoungeOpen() false. m_dirty is not touched here, so callers set it themselves.
void FormSketch::reset()
{
    m_code.clear();
    m_description.clear();
    m_bytes.clear();
    m_picture = QImage();
    m_fit = {};
    m_tables.clear();
    m_chosen.clear();
    m_dragging = false;
    m_selection = {};
    m_canvas->hide();
    m_panel->hide();
    m_startText->show();
    m_instructions->hide();
    for (QLabel* l : {m_zoomLine, m_mouseLine, m_selectLine})
        l->clear();
    m_save->setEnabled(false);
}

// Everything that can fail, decoding and loading the tables, comes before the first member is
// assigned. On a false return the sketch that was open, if there was one, is still complete.
bool FormSketch::Set_Parameters(const QString& code, const QString& description, const QByteArray& picture)
{
    const QImage image = decode(picture);
    if (image.isNull()) {
        m_dialogs.tell(QStringLiteral("Seçilen dosya okunabilir bir resim değil."));
        return false;
    }
    std::vector<Table_Entry> tables;
    try {
        tables = Load_Tables(m_db, code);
    } catch (const DbError& e) {
        m_dialogs.tell(e.message());
        return false;
    }
    m_code = code;
    m_description = description;
    m_bytes = picture;
    m_picture = image;
    m_tables = std::move(tables);
    // Needs m_picture to be set already, as the zoom is worked out from its size.
    refit();
    QStringList source;
    // The selector takes its entries as code|description, separated by tabs: tables 3 \"Window\"
    // and 4 \"Door\" give 3|Window, a tab, then 4|Door.
    for (const Table_Entry& t : m_tables)
        source << t.code + QLatin1Char('|') + t.description;
    m_tableList->setSource(source.join(QLatin1Char('\t')));
    // The first table is preselected, so apply has a target even if the user never touches the
    // list. Without tables m_chosen is empty.
    m_chosen = m_tables.empty() ? QString() : m_tables.front().code;
    m_tableList->setValue(m_chosen);
    m_startText->hide();
    m_instructions->show();
    m_save->setEnabled(true);
    m_canvas->update();
    return true;
}

void FormSketch::refit()
{
    const QRect inner = m_area->contentsRect();
    m_fit = Fit_Picture(m_picture.width(), m_picture.height(), inner.width(), inner.height());
    m_zoomLine->setText(QString::number(m_fit.zoom) + QLatin1Char('%'));
    // Half of the space left over goes on each side: a picture fitted to 500 pixels in an area 700
    // wide starts 100 pixels from the left edge.
    m_canvas->setGeometry(inner.x() + (inner.width() - m_fit.width) / 2, inner.y() + (inner.height() - m_fit.height) / 2,
                          m_fit.width, m_fit.height);
    m_canvas->show();
}

void FormSketch::paintCanvas(QPainter& p) const
{
    if (m_picture.isNull())
        return;
    p.drawImage(QRect(0, 0, m_fit.width, m_fit.height), m_picture);
    // Draws one rectangle per colour, each a pixel further in than the last. The AND keeps only
    // the channels the pen has: a picture pixel of (200,100,50) under a blue line becomes
    // (0,0,50). The normal mode is restored afterwards so that the text and later drawing are not
    // ANDed too.
    const auto frame = [&](const QRect& r, const std::vector<QColor>& colours) {
        // ANDed with the picture, so that what lies inside stays visible.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        for (size_t i = 0; i < colours.size(); ++i) {
            p.setPen(colours[i]);
            p.drawRect(r.adjusted(int(i), int(i), -int(i), -int(i)));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    for (const Table_Entry& t : m_tables) {
        if (!t.rect.placed())
            continue;
        // Stored corners are in picture coordinates, so both are scaled by the current zoom before
        // drawing.
        const QRect r(QPoint(To_Display(t.rect.left, m_fit.zoom), To_Display(t.rect.top, m_fit.zoom)),
                      QPoint(To_Display(t.rect.right, m_fit.zoom), To_Display(t.rect.bottom, m_fit.zoom)));
        frame(r, {QColor(0, 0, 255), QColor(255, 0, 0)});
        p.setPen(Qt::white);
        // drawText takes the baseline, so the font's ascent is added to put the top of the text
        // about 2 pixels inside the corner.
        p.drawText(r.topLeft() + QPoint(2, 2 + p.fontMetrics().ascent()), t.description);
    }
    // The drag is already in display pixels and needs no conversion. normalized() handles a drag
    // that goes up or to the left.
    if (m_dragging)
        frame(QRect(m_start, m_end).normalized(), {QColor(0, 0, 255), QColor(0, 0, 255), QColor(0, 255, 0)});
}

// Refuses a new drag while the panel is open, because m_selection is then waiting to be assigned
// and must not change.
void FormSketch::pressAt(QPoint p)
{
    if (!isLoungeOpen() || m_panel->isVisible())
        return;
    m_dragging = true;
    m_start = m_end = p;
}

// Updates the position line whenever a lounge is open, but the selection only during a drag.
void FormSketch::moveTo(QPoint p)
{
    if (!isLoungeOpen())
        return;
    m_mouseLine->setText(QString::number(To_Picture(p.x(), m_fit.zoom)) + QLatin1Char(',')
                         + QString::number(To_Picture(p.y(), m_fit.zoom)));
    if (!m_dragging)
        return;
    m_end = p;
    // m_start and m_end stay in display pixels for painting, while m_selection holds the picture
    // coordinates that apply stores.
    m_selection = Selection(m_start, m_end, m_fit.zoom);
    // The vertical value comes first in each pair: left 10, top 20, right 50, bottom 60 reads
    // \"20,10 - 60,50\".
    m_selectLine->setText(QStringLiteral("%1,%2 - %3,%4").arg(m_selection.top).arg(m_selection.left).arg(m_selection.bottom).arg(m_selection.right));
    m_canvas->update();
}

void FormSketch::releaseAt(QPoint p)
{
    if (!m_dragging)
        return;
    // Has to run while m_dragging is still true, otherwise moveTo would return before taking the
    // release point into the selection.
    moveTo(p);
    m_dragging = false;
    if (!isLoungeOpen() || !Large_Enough(m_selection))
        return;
    m_selectionLine->setText(QStringLiteral("Seçilen Bölge : (%1,%2) - (%3,%4)")
                                 .arg(m_selection.top)
                                 .arg(m_selection.left)
                                 .arg(m_selection.bottom)
                                 .arg(m_selection.right));
    // Centres the panel: in a central widget of 900 by 600, a 360 by 170 panel goes to (270,215).
    m_panel->move((centralWidget()->width() - m_panel->width()) / 2, (centralWidget()->height() - m_panel->height()) / 2);
    m_panel->show();
    m_panel->raise();
    // A disabled widget receives no mouse events, so the canvas rests until cancelAssignment
    // enables it again.
    m_canvas->setEnabled(false);
}

// Gives the selection to the table chosen in the list. A negative left marks a table without a
// position, which is filled without asking; otherwise the user must agree, and a refusal keeps the
// old rectangle.
void FormSketch::apply()
{
    for (Table_Entry& t : m_tables) {
        if (t.code != m_chosen)
            continue;
        if (t.rect.left < 0
            || m_dialogs.ask(kConsoleTitle, QStringLiteral("Bu masa için konum zaten belirlenmiş.\nBu konumun değişmesini ve "
                                                           "yeni belirlediğiniz konumun geçerli olmasını istiyor musunuz?")))
            t.rect = m_selection;
        break;
    }
    // Comes last because it clears m_selection, which the loop copies from. It also sets m_dirty
    // for the new position.
    cancelAssignment();
}

void FormSketch::cancelAssignment()
{
    m_dirty = true;
    m_selection = {};
    m_panel->hide();
    m_canvas->setEnabled(true);
    m_canvas->update();
}

// True means the caller may go on: either nothing is unsaved or the user agreed. The argument
// becomes the middle line of the question.
bool FormSketch::confirmDiscard(const QString& second)
{
    return !m_dirty
           || m_dialogs.ask(kConsoleTitleTypo,
                            QStringLiteral("Mevcut çalışma henüz kaydedilmedi\n") + second + QStringLiteral("\nOnaylıyor musunuz?"));
}

void FormSketch::newSketch(const QString& code, const QString& description)
{
    if (!confirmDiscard(QStringLiteral("Yeni kroki oluşturulduğunda değişiklikler yok olacaktır.")))
        return;
    // The old sketch is closed before a file is chosen, so cancelling the file dialog leaves the
    // window in its start state.
    reset();
    m_dirty = false;
    const QString path = m_dialogs.choosePicture();
    if (path.isEmpty())
        return;
    QFile f(path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPictureBytes) {
        m_dialogs.tell(QStringLiteral("Seçilen dosya okunabilir bir resim değil."));
        return;
    }
    // A new sketch counts as changed from the start, since its picture is not in the database yet.
    if (Set_Parameters(code, description, f.readAll()))
        m_dirty = true;
}

void FormSketch::editSketch(const QString& code)
{
    if (!confirmDiscard(QStringLiteral("Yeni kroki oluşturulduğunda değişiklikler yok olacaktır.")))
        return;
    try {
        // The menu action passes only the code, so the description is looked up afresh. The sketch
        // opens only if the lounge is still listed and has picture bytes.
        const auto lounges = Load_Menus(m_db).with;
        const auto it = std::find_if(lounges.begin(), lounges.end(), [&](const Lounge& l) { return l.code == code; });
        const QByteArray bytes = Load_Sketch(m_db, code);
        if (it != lounges.end() && !bytes.isEmpty())
            Set_Parameters(code, it->description, bytes);
    } catch (const DbError& e) {
        m_dialogs.tell(e.message());
    }
    m_dirty = false;
}

void FormSketch::saveSketch()
{
    if (!isLoungeOpen())
        return;
    if (!m_dialogs.ask(kConsoleTitle, QStringLiteral("Hazırladığınız görsel '") + m_description
                                          + QStringLiteral("' isimli salona salon krokisi olarak atanacaktır.\nOnaylıyor musunuz?")))
        return;
    // If saving fails, the sketch stays open and m_dirty is kept, so the user can try again
    // without losing work.
    try {
        Save(m_db, m_code, m_bytes, m_tables);
    } catch (const DbError& e) {
        m_dialogs.tell(e.message());
        return;
    }
    m_dirty = false;
    // Only after Save, as reset clears the code, bytes and tables that Save reads. The menus are
    // then rebuilt, because this lounge now has a sketch.
    reset();
    Build_Menus();
}

void FormSketch::deleteSketch(const QString& code, const QString& description)
{
    if (!m_dialogs.ask(kConsoleTitleTypo, description + QStringLiteral("\nKroki kaydı silinecektir.\nOnaylıyor musunuz?")))
        return;
    try {
        Delete_Sketch(m_db, code);
    } catch (const DbError& e) {
        m_dialogs.tell(e.message());
        return;
    }
    m_dirty = false;
    Build_Menus();
}

// Depends on a lounge being open, not on m_dirty, so an open sketch without changes brings up the
// question too. Ignoring the event keeps the window open.
void FormSketch::closeEvent(QCloseEvent* event)
{
    if (isLoungeOpen()
        && !m_dialogs.ask(kConsoleTitleTypo, QStringLiteral("Mevcut çalışma henüz kaydedilmedi\nPencereyi kapattığınızda "
                                                            "değişiklikler yok olacaktır.\nOnaylıyor musunuz?"))) {
        event->ignore();
        return;
    }
    event->accept();
}
