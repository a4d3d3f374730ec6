/*
 * Lets the user set orientation, margins, totals, page numbers and font for printing, with a small
 * live picture of the page. Orientation and margin changes go straight into m_logic, a working
 * copy that MarginPreview draws from; the check boxes and the font are read only on apply. apply()
 * has m_logic combine both into m_result and accepts the dialog. While the constructor fills the
 * controls, m_loaded holds back the two refresh slots.
 */
#include "FrmPageSetup.h"

#include "DialogButtons.h"
#include "PageRenderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

using namespace ModuleViewer;

namespace {

// The schematic page: the preview geometry is given in twips of a 3765-twip square box.
class MarginPreview : public QWidget
{
public:
    // Keeps a reference to the dialog's logic instead of a copy, so a call to update() is enough
    // to show changed settings; the logic must live as long as this widget paints.
    explicit MarginPreview(const PageSetupLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
    {
        // A twip is 1/1440 inch: at 96 dpi the side is 3765 * 96 / 1440 = 251 pixels.
        setFixedSize(3765 * logicalDpiX() / 1440, 3765 * logicalDpiY() / 1440);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Filled before scaling, because rect() is in pixels; under the twip scale it would cover
        // just a corner.
        p.fillRect(rect(), palette().button());
        // From here on coordinates are twips. At 96 dpi one twip is 1/15 pixel, so the pens of
        // width 15 draw lines one pixel wide.
        p.scale(logicalDpiX() / 1440.0, logicalDpiY() / 1440.0);
        const auto g = PageSetupLogic::Preview_Geometry(m_logic.working());
        p.setPen(QPen(Qt::black, 15));
        p.drawRect(QRect(g.outlineFrom, g.outlineTo));
        p.setPen(QPen(QColor(128, 0, 0), 15));
        for (const QLine& l : {g.left, g.right, g.top, g.bottom})
            p.drawLine(l);
    }

private:
    const PageSetupLogic& m_logic;
};

} // namespace

// The logic starts from the family the renderer really uses for the stored font name, the same one
// that is selected in the font list below.
FrmPageSetup::FrmPageSetup(const ViewerSettings& current, const QStringList& fonts, QWidget* parent)
    : QDialog(parent), m_logic(current, PageRenderer::Used_Family(current.FontName))
{
    setWindowTitle(QStringLiteral("Yazdırma Tercihleri"));

    auto* orientFrame = new QGroupBox(QStringLiteral("Yönelim"), this);
    m_portrait = new QRadioButton(QStringLiteral("Dusey"), orientFrame);
    m_portrait->setObjectName(QStringLiteral("Option_Dusey"));
    m_landscape = new QRadioButton(QStringLiteral("Yatay"), orientFrame);
    m_landscape->setObjectName(QStringLiteral("Option_Yatay"));
    m_orientIcon = new QLabel(orientFrame);
    auto* orientLayout = new QGridLayout(orientFrame);
    orientLayout->addWidget(m_portrait, 0, 0);
    orientLayout->addWidget(m_landscape, 1, 0);
    orientLayout->addWidget(m_orientIcon, 0, 1, 2, 1);

    m_preview = new MarginPreview(m_logic, this);

    auto* marginFrame = new QGroupBox(QStringLiteral("Sayfa Kenar Boşlukları"), this);
    auto* marginLayout = new QGridLayout(marginFrame);
    // The order left, right, top, bottom is shared by the captions, the values and m_margins, and
    // marginsChanged passes the boxes on by these indexes; change them together.
    const char* captions[4] = {"Sol", "Sağ", "Üst", "Alt"};
    const int values[4] = {current.SpaceX1, current.SpaceX2, current.SpaceY1, current.SpaceY2};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QSpinBox(marginFrame);
        m_margins[i]->setObjectName(QStringLiteral("V_PFeed_%1").arg(i));
        // A stored margin outside the usual range stays as it is until a spinner moves.
        m_margins[i]->setRange(qMin(PageSetupLogic::kMinMargin, values[i]), qMax(PageSetupLogic::kMaxMargin, values[i]));
        // Set after the range, since a spin box clamps its value to the range, and before the
        // connect, so that filling the box does not count as a change by the user.
        m_margins[i]->setValue(values[i]);
        connect(m_margins[i], &QSpinBox::valueChanged, this, &FrmPageSetup::marginsChanged);
        marginLayout->addWidget(new QLabel(QString::fromUtf8(captions[i]), marginFrame), i, 0);
        marginLayout->addWidget(m_margins[i], i, 1);
    }

    const char* checkCaptions[3] = {"Sayfa Toplamları", "Kümülatif Toplamlar", "Sayfa Numaraları"};
    auto* checks = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_checks[i] = new QCheckBox(QString::fromUtf8(checkCaptions[i]), this);
        m_checks[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        checks->addWidget(m_checks[i]);
    }

    m_fontList = new QComboBox(this);
    m_fontList->setObjectName(QStringLiteral("Combo1"));
    m_fontList->addItems(fonts);
    // A family missing from `fonts` gives index -1, which leaves the list without a selection.
    m_fontList->setCurrentIndex(int(fonts.indexOf(PageRenderer::Used_Family(current.FontName))));
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("Combo2"));
    // Editable, so a size outside the list can be typed. The text is set separately because it
    // need not match a listed item.
    m_sizeBox->setEditable(true);
    m_sizeBox->addItems(PageSetupLogic::Font_Sizes());
    m_sizeBox->setEditText(PageSetupLogic::Font_Size_Text(current.FontSize));
    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("Label3"));
    m_sample->setMinimumHeight(60);
    // The activated signal comes from the user's choice and not from setting the index in code. A
    // size that is typed but not confirmed may therefore not show in the sample yet, although
    // apply() reads it.
    connect(m_fontList, &QComboBox::activated, this, &FrmPageSetup::refreshSample);
    connect(m_sizeBox, &QComboBox::activated, this, &FrmPageSetup::refreshSample);

    auto* fontGrid = new QGridLayout;
    fontGrid->addWidget(new QLabel(QStringLiteral("Font"), this), 0, 0);
    fontGrid->addWidget(m_fontList, 0, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Font Boyu"), this), 1, 0);
    fontGrid->addWidget(m_sizeBox, 1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(orientFrame);
    left->addWidget(marginFrame);
    left->addLayout(checks);
    auto* right = new QVBoxLayout;
    right->addWidget(m_preview);
    right->addLayout(fontGrid);
    right->addWidget(m_sample);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(Dialog_Button_Row(this, {"&Uygula", "Command2"}, {"&Iptal", "Command3"}, [this] { apply(); }));

    // Keeps three things in step: the orientation in m_logic, the icon and the preview. The logic
    // is changed first, as the repaint reads from it.
    auto orient = [this](bool portraitChosen) {
        if (portraitChosen)
            m_logic.Set_Portrait();
        else
            m_logic.Set_Landscape();
        m_orientIcon->setPixmap(style()
                                    ->standardIcon(portraitChosen ? QStyle::SP_FileIcon : QStyle::SP_DesktopIcon)
                                    .pixmap(30, 30));
        m_preview->update();
    };
    connect(m_portrait, &QRadioButton::clicked, this, [orient] { orient(true); });
    connect(m_landscape, &QRadioButton::clicked, this, [orient] { orient(false); });
    // Orientation 1 is portrait and any other value shows as landscape. setChecked does not emit
    // clicked, so orient is called by hand to load the icon and bring the logic into line.
    const bool portraitNow = current.PageOrient == 1;
    (portraitNow ? m_portrait : m_landscape)->setChecked(true);
    orient(portraitNow);

    // Has to be set before refreshSample, which returns at once while it is false; the sample
    // would otherwise stay blank until a font or size is chosen.
    m_loaded = true;
    refreshSample();
    m_checks[0]->setChecked(current.pTotals);
    m_checks[1]->setChecked(current.aTotals);
    m_checks[2]->setChecked(current.pNumbers);
}

void FrmPageSetup::marginsChanged()
{
    if (!m_loaded)
        return;
    // All four values are sent whichever box moved, so the logic always gets a complete set. The
    // "mm" suffix appears with the first change and is not part of value().
    m_logic.Set_Margins(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    for (QSpinBox* box : m_margins)
        box->setSuffix(QStringLiteral("mm"));
    m_preview->update();
}

void FrmPageSetup::refreshSample()
{
    if (!m_loaded)
        return;
    QFont f(m_fontList->currentText());
    // A size the settings would refuse leaves the sample at the dialog's own size.
    f.setPointSize(Parse_Font_Size(m_sizeBox->currentText()).value_or(font().pointSize()));
    m_sample->setFont(f);
    // The caption takes the size from the font itself, so it names the size actually shown: with
    // refused text and a dialog font of 10 points, it gets 10 and not what was typed.
    m_sample->setText(PageSetupLogic::Font_Sample_Caption(m_fontList->currentText(), f.pointSize()));
}

void FrmPageSetup::apply()
{
    // The result is stored before accept(), so it is ready when the dialog reports acceptance. The
    // size goes in as typed text, and m_logic.Apply has to deal with text that is no usable size.
    // Cancel is connected to reject and does not pass through here.
    m_result = m_logic.Apply(m_checks[0]->isChecked(), m_checks[1]->isChecked(), m_checks[2]->isChecked(),
                             m_fontList->currentText(), m_sizeBox->currentText());
    accept();
}
