/*
 * Builds the print dialog and turns its state into the values that the caller fetches after
 * exec(). The constructor fills the controls. Each toggle of a radio button runs updateRange(),
 * which frees the two spin boxes only for the range choice. The print button runs print(), which
 * stores the hand-off and the printer name before it accepts, so both getters are meaningful only
 * after an accepted dialog.
 */
#include "FrmPrint.h"

#include "DialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using PrintSelection::Choice;

FrmPrint::FrmPrint(const QStringList& printers, const QString& current, qint64 pageCount, QWidget* parent)
    : QDialog(parent), m_pageCount(pageCount)
{
    setWindowTitle(QStringLiteral("Yazdır"));
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("Combo1"));
    m_printers->addItems(printers);
    m_printers->setCurrentIndex(qMax(0, int(printers.indexOf(current))));

    auto* caption = new QLabel(QStringLiteral("Sayfa Seçimi"), this);
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Mid);

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    // The position of a caption is its Choice value: print() casts the index back to Choice, so
    // these texts and the enum must keep the same order.
    const char* captions[4] = {"Tümü", "Sayfa Aralığı", "Tek Sayfalar", "Çift sayfalar"};
    for (int i = 0; i < 4; ++i) {
        m_options[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        m_options[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        connect(m_options[i], &QRadioButton::toggled, this, &FrmPrint::updateRange);
    }
    // The spinners run from 1 to the page count and start at 1 every time.
    const int last = int(std::clamp<qint64>(pageCount, 1, std::numeric_limits<int>::max()));
    m_from = new QSpinBox(frame);
    m_to = new QSpinBox(frame);
    for (QSpinBox* box : {m_from, m_to}) {
        // A page count of 0 is clamped to last = 1, so the boxes then run from 1 to 1.
        box->setRange(1, last);
        box->setValue(1);
    }
    m_from->setObjectName(QStringLiteral("VScroll1_0"));
    m_to->setObjectName(QStringLiteral("VScroll1_1"));
    grid->addWidget(m_options[0], 0, 0, 1, 3);
    grid->addWidget(m_options[1], 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(m_to, 1, 2);
    grid->addWidget(m_options[2], 2, 0, 1, 3);
    grid->addWidget(m_options[3], 3, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_printers);
    layout->addWidget(caption);
    layout->addWidget(frame);
    layout->addLayout(Dialog_Button_Row(this, {"&Yazdır", "Command1"}, {"&Vazgeç", "Command2"}, [this] { print(); }));

    // Checked only now, as toggled runs updateRange(), which needs both spin boxes to exist.
    m_options[int(Choice::All)]->setChecked(true);
    updateRange();
}

void FrmPrint::updateRange()
{
    const bool range = m_options[int(Choice::Range)]->isChecked();
    m_from->setEnabled(range);
    m_to->setEnabled(range);
}

void FrmPrint::print()
{
    Choice choice = Choice::All;
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked())
            choice = Choice(i);
    // Both spin box values go along with whatever choice was made; Hand_Off() works out the pages
    // from them and the page count.
    m_handOff = PrintSelection::Hand_Off(choice, m_from->value(), m_to->value(), m_pageCount);
    m_printer = m_printers->currentText();
    accept();
}
