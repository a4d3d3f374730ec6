/*
 * Shows a document's preview and starts its printing. The form logic turns template and values
 * into layouts, the canvas keeps these and paints them on a white page, and a label above the page
 * gives the reason when a template cannot be shown. The layouts stay until a display or clear call
 * replaces them, so values set later need another display call to appear. Printing does not use
 * them: Print_Document draws anew from the same logic object.
 */
#include "UCPrintFormViewer.h"

#include "PrintPainter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace PrintForms {

namespace {
constexpr double kScreenScale = 3.78; // pixels per millimetre
constexpr double kPageWidth = 210;
} // namespace

// The white page: the layouts of the document or of the labels drawn on it.
class PrintCanvas : public QWidget
{
public:
    explicit PrintCanvas(const PrintFormLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
    {
        setAutoFillBackground(false);
    }
    void show(std::vector<Layout> layouts, double heightMm)
    {
        m_layouts = std::move(layouts);
        // 210 mm at 3.78 gives 793.8, rounded to 794 pixels; a height of 300 mm becomes 1134.
        setFixedSize(int(std::lround(kPageWidth * kScreenScale)), int(std::lround(heightMm * kScreenScale)));
        update();
    }
    // heightMm is the new height of the whole page, not of the added label. The width stays as
    // show() set it, so show() has to come first.
    void add(Layout layout, double heightMm)
    {
        m_layouts.push_back(std::move(layout));
        setFixedSize(width(), int(std::lround(heightMm * kScreenScale)));
        update();
    }
    void paintTo(QPainter& p) const
    {
        // The fill covers the full size, which canvasImage() depends on: its new image starts with
        // undefined pixels.
        p.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        for (const Layout& l : m_layouts)
            Paint(p, l, m_logic.Template(), kScreenScale);
        p.setPen(Qt::gray);
        // drawRect puts the right and bottom lines one pixel outside the given rectangle, hence
        // the shrink: on a page 794 pixels wide the right line falls on pixel 793, the last one.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintTo(p);
    }

private:
    const PrintFormLogic& m_logic;
    std::vector<Layout> m_layouts;
};

} // namespace PrintForms

using namespace PrintForms;

UCPrintFormViewer::UCPrintFormViewer(QWidget* parent, std::unique_ptr<Printer_Access> printers)
    : QWidget(parent), m_printers(printers ? std::move(printers) : std::make_unique<System_Printers>())
{
    m_slipPrinters.fill(QStringLiteral("Not Selected"));
    m_caption = new QLabel(this);
    m_print = new QPushButton(QStringLiteral("Yazdır"), this);
    // Says in the preview itself why the page stays empty, rather than an empty page alone.
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setStyleSheet(QStringLiteral("QLabel { color: #A00000; background: #FFF0F0; padding: 6px; }"));
    m_problem->hide();
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new PrintCanvas(m_logic, m_scroll);
    m_scroll->setWidget(m_canvas);
    auto* top = new QHBoxLayout;
    top->addWidget(m_caption, 1);
    top->addWidget(m_print);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 3, 1);
    layout->addLayout(top);
    layout->addWidget(m_problem);
    layout->addWidget(m_scroll, 1);
    connect(m_print, &QPushButton::clicked, this, [this] { Print(); });
    m_canvas->show({}, 300);
}

UCPrintFormViewer::~UCPrintFormViewer() = default;

void UCPrintFormViewer::setCaption(const QString& text)
{
    m_caption->setText(text);
}

QString UCPrintFormViewer::caption() const
{
    return m_caption->text();
}

void UCPrintFormViewer::setCurrencySymbols(const QString& symbol, const QString& symbol2)
{
    m_symbol = symbol;
    m_symbol2 = symbol2;
}

QString UCPrintFormViewer::YaziIle(Money amount) const
{
    return PrintFormLogic::YaziIle(amount, m_symbol, m_symbol2);
}

PrintTemplate::Read_Status UCPrintFormViewer::Load_Template(const QString& fileName)
{
    const PrintTemplate::Read_Status status = m_logic.Load_Template(fileName);
    m_problem->setText(m_logic.Load_Problem());
    m_problem->setVisible(!m_logic.Load_Problem().isEmpty());
    if (!status.touched() || status.ok())
        Display_Form();
    return status;
}

QString UCPrintFormViewer::problemText() const
{
    // isHidden() and not isVisible(): the latter is also false while the viewer itself is not on
    // screen, and the text would be lost.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void UCPrintFormViewer::Display_Form()
{
    m_canvas->show({m_logic.Display_Form(m_measure)}, 300);
}

void UCPrintFormViewer::Display_Form_2()
{
    // Asked before the new label is drawn: the first label replaces whatever the page shows, later
    // ones are added to it.
    const bool first = m_logic.Labels().empty();
    Layout label = m_logic.Display_Form_2(m_measure);
    if (first)
        m_canvas->show({std::move(label)}, m_logic.Label_Offset());
    else
        m_canvas->add(std::move(label), m_logic.Label_Offset());
}

void UCPrintFormViewer::ClearCanvas()
{
    m_logic.ClearCanvas();
    m_canvas->show({}, 300);
}

QImage UCPrintFormViewer::canvasImage() const
{
    QImage img(m_canvas->size(), QImage::Format_RGB32);
    // 3780 dots per metre equal 3.78 per millimetre, so the image keeps the page's size in
    // millimetres.
    img.setDotsPerMeterX(int(std::lround(kScreenScale * 1000)));
    img.setDotsPerMeterY(int(std::lround(kScreenScale * 1000)));
    QPainter p(&img);
    m_canvas->paintTo(p);
    return img;
}

Print_Outcome UCPrintFormViewer::Print()
{
    const Print_Outcome out = Print_Document(m_logic, *m_printers, m_slipPrinters, m_measure, [this] { emit Printed(); }, m_guard);
    // A cancelled dialog or a refused job sets no error and so shows no box here.
    if (!out.error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Ordolin"), out.error);
    m_canvas->update(); // the preview stays as it was drawn
    return out;
}
