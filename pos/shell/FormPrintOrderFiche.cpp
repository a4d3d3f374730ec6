/*
 * Shows an order's fiche as a page on screen and prints it to the destination picked in a list.
 * Prepare_Fiche loads an order into m_printing and Draw_Page renders it once into m_pageImage,
 * which the event filter then paints whenever the page widget needs it. The print button prepares
 * the same order again, prints it and accepts the dialog; the other button rejects it.
 * Prepare_Fiche has to come before printing, because it stores the order number that printing
 * uses.
 */
#include "FormPrintOrderFiche.h"

#include "Printer_Queues.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "UCButton.h"
#include "UCListSelector.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A4 in millimetres. The page widget's pixel size and the drawing scale both derive from it, so
// they have to change together.
constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;

} // namespace

FormPrintOrderFiche::FormPrintOrderFiche(TavloContext& ctx, QWidget* parent,
                                         std::function<std::unique_ptr<PrintForms::Printer_Access>()> printers)
    : QDialog(parent), m_ctx(ctx), m_printing(ctx, printers)
{
    setWindowTitle(QStringLiteral("Sipariş Fişi Dökümü"));
    setAutoFillBackground(false);

    m_list = new UCListSelector(ctx.Icon_Folder, this);
    m_list->Add_Option(QLatin1String(clsOrderPrinting::kPredefined), QStringLiteral("Seçilmiş Fiş Yazıcılarına"));
    // An empty `printers` function falls back to the system's queues. The object is needed only
    // while the names are read and goes when the constructor ends.
    std::unique_ptr<PrintForms::Printer_Access> installed =
        printers ? printers() : std::make_unique<PrintForms::Printer_Queues>();
    for (const QString& name : installed->Installed_Printers())
        m_list->Add_Option(name, name);
    // The key is what Value() later hands to Print_Order_Fiche; for an installed printer, key and
    // caption are both its name.
    m_list->Set_Selected(QLatin1String(clsOrderPrinting::kPredefined));
    m_list->SetIcon(QStringLiteral("Print.png"));

    m_print = new UCButton(this);
    m_print->SetCaption(QStringLiteral("Yazdır"));
    m_print->SetIcon(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    m_cancel = new UCButton(this);
    m_cancel->SetCaption(QStringLiteral("Yazdırma"));
    m_cancel->SetIcon(ctx.Icon_Folder, QStringLiteral("Cancel.png"));
    connect(m_print, &UCButton::Clicked, this, &FormPrintOrderFiche::ImmediatePrint);
    connect(m_cancel, &UCButton::Clicked, this, &FormPrintOrderFiche::reject);

    m_viewport = new QWidget(this);
    m_viewport->setAutoFillBackground(true);
    // A child of the viewport, so whatever part of the page lies outside it is clipped.
    m_page = new QWidget(m_viewport);
    // Qt does not clear the page before painting, so m_pageImage has to cover all of it.
    m_page->setAttribute(Qt::WA_OpaquePaintEvent);
    m_page->setCursor(Qt::OpenHandCursor);
    m_page->installEventFilter(this);
    // At 96 dpi this gives 794 by 1123 pixels, larger than the viewport of an 800 by 700 window,
    // hence the dragging.
    m_page->setGeometry(0, 0, int(std::lround(kPageWidthMm * logicalDpiX() / 25.4)),
                        int(std::lround(kPageHeightMm * logicalDpiY() / 25.4)));
    m_list->raise(); // the open list lies over the preview

    resize(800, 700);
    Draw_Page();
}

FormPrintOrderFiche::~FormPrintOrderFiche() = default;

// Works from the size alone, so resizing and painting agree on every rectangle. At a width of 800
// the band ends at x 641, the print button starts at 646 and the cancel button at 716. Widths stop
// at 0 in a very narrow window. The list's height of 0 is a placeholder: resizeEvent keeps the
// list's own.
FormPrintOrderFiche::Layout FormPrintOrderFiche::Arrange(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    Layout l;
    l.band = QRect(21, 21, std::max(0, w - 180), 58);
    l.title = QRect(30, 34, std::max(0, w - 200), 40);
    l.list = QRect(20, 93, std::max(0, w - 39), 0);
    l.print = QRect(w - 154, 20, 64, 60);
    l.cancel = QRect(w - 84, 20, 64, 60);
    // As tall as the window allows below its top: the preview's lower edge stays in sight.
    l.viewport = QRect(23, 157, std::max(0, w - 45), std::max(0, std::min(h - 115, h - 157 - 12)));
    return l;
}

void FormPrintOrderFiche::resizeEvent(QResizeEvent*)
{
    const Layout l = Arrange(size());
    m_list->setGeometry(l.list.left(), l.list.top(), l.list.width(), m_list->height());
    m_print->setGeometry(l.print);
    m_cancel->setGeometry(l.cancel);
    m_viewport->setGeometry(l.viewport);
    update();
}

void FormPrintOrderFiche::paintEvent(QPaintEvent*)
{
    const Layout l = Arrange(size());
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(QColor(240, 240, 240));
    ScreenRoutines::Draw_Panel_Frame(canvas, 10, 10, width() - 20, 137, QColor(208, 208, 208), QColor(248, 248, 248));
    ScreenRoutines::Draw_Panel_Frame(canvas, l.viewport.left() - 8, l.viewport.top() - 8, l.viewport.width() + 16,
                                     l.viewport.height() + 16, QColor(208, 208, 208), QColor(248, 248, 248));
    QPainter p(&canvas);
    QLinearGradient g(l.band.topLeft(), l.band.topRight());
    g.setColorAt(0, QColor(224, 224, 224));
    g.setColorAt(1, QColor(248, 248, 248));
    p.fillRect(l.band, g);
    QFont font = p.font();
    font.setPointSize(20);
    p.setFont(font);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Yazıcı Seçimi"));
    // The painter has to let go of the canvas before the canvas is drawn onto the window.
    p.end();
    QPainter(this).drawImage(0, 0, canvas);
}

void FormPrintOrderFiche::Prepare_Fiche(qint32 order)
{
    m_order = order;
    m_printing.Prepare_Order_Fiche(order);
    Draw_Page();
}

void FormPrintOrderFiche::Draw_Page()
{
    // Takes the page widget's size, so its geometry must be set before the first call. A new image
    // holds undefined pixels until it is filled.
    m_pageImage = QImage(m_page->size(), QImage::Format_RGB32);
    m_pageImage.fill(Qt::white);
    QPainter painter(&m_pageImage);
    // The scale is pixels per millimetre: 794 / 210 is about 3.78.
    m_printing.Show_Order_Fiche(painter, m_page->width() / kPageWidthMm);
    painter.end();
    m_page->update();
}

void FormPrintOrderFiche::ImmediatePrint()
{
    m_printing.Prepare_Order_Fiche(m_order);
    m_printing.Print_Order_Fiche(m_list->Value());
    QCoreApplication::processEvents();
    accept();
}

bool FormPrintOrderFiche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_page)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        QPainter(m_page).drawImage(0, 0, m_pageImage);
        return true;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // Global coordinates, because the page moves under the pointer and local ones would shift
        // with it. Pressed at (400, 300) and moved to (350, 200), a page that was at (0, 0) goes
        // to (-50, -100).
        m_dragFrom = e->globalPosition().toPoint();
        m_pageFrom = m_page->pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            break;
        m_page->move(m_pageFrom + static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragFrom);
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_dragging || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        // The page never leaves a gap at its top or left edge.
        m_page->move(std::min(m_page->x(), 0), std::min(m_page->y(), 0));
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
