/*
 * Puts two date boxes over a row of four buttons and turns a click into new dates. The boxes
 * themselves hold the range; no second copy is kept. Click_Button reads both dates, lets
 * DateRangeLogic::After_Button work out the next pair, writes it back and emits DateChanged. The
 * calendar answers separately through Calendar_Closed, which ends in the same steps. A date typed
 * into a box updates the weekday label but emits no DateChanged.
 */
#include "UCDateRange.h"

#include "FormCalendar.h"
#include "Regional.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

QDateEdit* dateBox(QWidget* parent)
{
    auto* box = new QDateEdit(QDate::currentDate(), parent);
    box->setDisplayFormat(QString::fromUtf8(Regional::kShortDateFormat));
    // The calendar button takes the place of the picker's own drop-down.
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

} // namespace

UCDateRange::UCDateRange(QWidget* parent) : QWidget(parent)
{
    m_from = dateBox(this);
    m_to = dateBox(this);
    m_separator = new QLabel(QStringLiteral(" - "), this);
    m_separator->setAlignment(Qt::AlignCenter);
    m_separator->setAutoFillBackground(true);
    m_weekday = new QLabel(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(1);
    grid->addWidget(m_from, 0, 0);
    grid->addWidget(m_separator, 0, 1);
    grid->addWidget(m_to, 0, 2);
    // The weekday label shares the cell of the to box; the visibility set below from m_rangeSelect
    // shows one of the two.
    grid->addWidget(m_weekday, 0, 2);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // The position in this array is also the number handed to Click_Button and the index in
    // m_buttons, so its order must agree with the button numbers of DateRangeLogic.
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_FileDialogContentsView, QStyle::SP_ArrowLeft,
                                             QStyle::SP_ArrowRight, QStyle::SP_DialogResetButton};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(icons[i]));
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, i] { Click_Button(i); });
        row->addWidget(b);
        m_buttons[i] = b;
    }
    grid->addLayout(row, 1, 0, 1, 3);

    // Read once, at creation: every user keeps the range.
    m_to->setVisible(m_rangeSelect);
    m_weekday->setVisible(!m_rangeSelect);
    connect(m_from, &QDateEdit::dateChanged, this, [this] { showWeekday(); });
    // Has to follow the button loop, because Set_Enabled dereferences every entry of m_buttons. It
    // also gives the separator its first background colour.
    Set_Enabled(true);
    applyFont();
    showWeekday();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QDate UCDateRange::Min() const
{
    return m_from->date();
}

void UCDateRange::Set_Min(const QDate& date)
{
    // QDateEdit ignores an invalid date, so the box then keeps the one it had.
    m_from->setDate(date);
}

QDate UCDateRange::Max() const
{
    return m_to->date();
}

void UCDateRange::Set_Max(const QDate& date)
{
    m_to->setDate(date);
}

bool UCDateRange::Enabled() const
{
    // The from box stands for the whole control. Qt also reports it as disabled while this widget
    // or a parent of it is disabled.
    return m_from->isEnabled();
}

void UCDateRange::Set_Enabled(bool enabled)
{
    m_from->setEnabled(enabled);
    m_to->setEnabled(enabled);
    for (QToolButton* b : m_buttons)
        b->setEnabled(enabled);
    QPalette pal = m_separator->palette();
    pal.setColor(QPalette::Window, enabled ? QColor(Qt::white) : QColor(0xFA, 0xFA, 0xFA));
    m_separator->setPalette(pal);
}

QString UCDateRange::FontName() const
{
    return m_from->font().family();
}

void UCDateRange::Set_FontName(const QString& name)
{
    QFont f = m_from->font();
    f.setFamily(name);
    // The from box must get the font first: applyFont copies its font to the other widgets.
    m_from->setFont(f);
    applyFont();
}

qreal UCDateRange::Fontsize() const
{
    // Qt gives -1 here when the font's size was set in pixels instead of points.
    return m_from->font().pointSizeF();
}

void UCDateRange::Set_Fontsize(qreal size)
{
    QFont f = m_from->font();
    f.setPointSizeF(size);
    m_from->setFont(f);
    applyFont();
}

void UCDateRange::applyFont()
{
    // Both boxes, the weekday and the separator follow the from box's font, in bold.
    QFont f = m_from->font();
    f.setBold(true);
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_weekday),
                       static_cast<QWidget*>(m_separator)})
        w->setFont(f);
    // Both boxes and the weekday get one width, measured on a ten-character sample in the bold
    // font plus 16 pixels: a sample of 70 pixels gives 86. It must be worked out again after each
    // font change.
    const int width = QFontMetrics(f).horizontalAdvance(QStringLiteral("99/99/9999")) + 16;
    m_from->setFixedWidth(width);
    m_to->setFixedWidth(width);
    m_weekday->setFixedWidth(width);
    m_separator->setFixedWidth(QFontMetrics(f).horizontalAdvance(QStringLiteral(" - ")) + 8);
    adjustSize();
}

void UCDateRange::showWeekday()
{
    m_weekday->setText(DateRangeLogic::Weekday_Name(m_from->date()));
}

void UCDateRange::Click_Button(int button)
{
    // There is no return after opening: a calendar click runs the steps below as well, and the
    // picked dates come in through Calendar_Closed.
    if (button == DateRangeLogic::Calendar)
        FormCalendar::Open(this);
    const DateRangeLogic::Range after = DateRangeLogic::After_Button(button, {Min(), Max()}, QDate::currentDate());
    Set_Min(after.min);
    Set_Max(after.max);
    showWeekday();
    // Reads the boxes again instead of passing on `after`, so that listeners get the dates
    // actually shown.
    emit DateChanged(Min(), Max());
}

void UCDateRange::Calendar_Closed(const CalendarLogic::Result& result)
{
    // A calendar closed without acceptance leaves both dates alone and emits nothing.
    if (!result.accepted)
        return;
    Set_Min(result.start);
    Set_Max(result.end);
    showWeekday();
    emit DateChanged(Min(), Max());
}
