/*
 * Shows one year as a grid of months and turns mouse presses and releases on it into a date range
 * for the owning control. Open closes the calendar already open and shows a new one; the event
 * filter then pairs the pressed cell with the released one and hands both to CalendarLogic, whose
 * answer decides the result text and whether "Tamam" is enabled. Accepting, cancelling and losing
 * the focus all end in closeEvent, the one place that reports to the owner.
 */
#include "FormCalendar.h"

#include "UCDateRange.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Cell = CalendarLogic::Cell;

QPointer<FormCalendar>& openCalendar()
{
    static QPointer<FormCalendar> calendar;
    return calendar;
}

const QColor kStripe(0xE0, 0xE0, 0xE0);
const QColor kToday(0x80, 0x80, 0x00);

} // namespace

FormCalendar* FormCalendar::Open(UCDateRange* owner)
{
    // Closing runs the old calendar's closeEvent at once: its owner gets the result and
    // openCalendar() is emptied before the new window is stored there.
    if (FormCalendar* previous = openCalendar())
        previous->Cancel();
    auto* calendar = new FormCalendar(QDate::currentDate().year());
    openCalendar() = calendar;
    calendar->Set_Object(owner);
    // The size must be settled before the move, since centring subtracts the middle of the
    // window's own rectangle.
    calendar->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        calendar->move(screen->availableGeometry().center() - calendar->rect().center());
    calendar->show();
    calendar->activateWindow();
    calendar->m_grid->setFocus();
    return calendar;
}

FormCalendar* FormCalendar::Current()
{
    return openCalendar();
}

FormCalendar::FormCalendar(int year)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_logic(year)
{
    // No parent owns this window, so closing has to delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FormCalendar"));
    setStyleSheet(QStringLiteral("#FormCalendar { border: 1px solid #808080; }"));

    m_grid = new QTableWidget(CalendarLogic::kRows, CalendarLogic::kColumns, this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setColumnWidth(0, 20);
    m_grid->setColumnWidth(1, 64);
    m_grid->setColumnWidth(2, 20);
    for (int c = CalendarLogic::kFirstDayColumn; c < CalendarLogic::kColumns; ++c)
        m_grid->setColumnWidth(c, 22);
    m_grid->setRowHeight(0, 26);
    for (int r = 1; r < CalendarLogic::kRows; ++r)
        m_grid->setRowHeight(r, 19);
    int width = 2;
    for (int c = 0; c < CalendarLogic::kColumns; ++c)
        width += m_grid->columnWidth(c);
    int height = 2;
    for (int r = 0; r < CalendarLogic::kRows; ++r)
        height += m_grid->rowHeight(r);
    m_grid->setFixedSize(width, height);
    // Mouse events of a table go to its viewport, so a filter on the table itself would miss them.
    m_grid->viewport()->installEventFilter(this);

    m_hint = new QLabel(QStringLiteral("Tablodan bir tarihe, bir aya veya yıla tıklayın ya da tutup-çekerek bir tarih "
                                       "aralığı belirleyin"),
                        this);
    m_result = new QLabel(this);
    QFont bold = m_result->font();
    bold.setBold(true);
    bold.setPointSizeF(15.75);
    m_result->setFont(bold);
    m_ok = new QPushButton(QStringLiteral("Tamam"), this);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &FormCalendar::Accept);
    connect(m_cancel, &QPushButton::clicked, this, &FormCalendar::Cancel);

    auto* below = new QHBoxLayout;
    below->addWidget(m_hint);
    below->addWidget(m_result);
    below->addStretch();
    below->addWidget(m_ok);
    below->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_grid);
    layout->addLayout(below);
    // Keeps the window at its layout's size hint, so it follows when the hint and the result text
    // replace each other.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    fillGrid();
}

void FormCalendar::Set_Object(UCDateRange* owner, int, int)
{
    m_owner = owner;
}

void FormCalendar::fillGrid()
{
    // clear() deletes the items, so the loop below gives every cell a new one before the month
    // loop calls item() without a null check.
    m_grid->clear();
    m_grid->clearSelection();
    const QDate today = QDate::currentDate();
    auto put = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(row, column, item);
        return item;
    };
    for (int row = 0; row < CalendarLogic::kRows; ++row) {
        for (int column = 0; column < CalendarLogic::kColumns; ++column) {
            QTableWidgetItem* item = put(row, column, QString());
            if (row % 2 == 1)
                item->setBackground(kStripe);
        }
    }
    put(0, CalendarLogic::kPreviousYearColumn, QStringLiteral("◀"));
    QTableWidgetItem* year = put(0, CalendarLogic::kYearColumn, QString::number(m_logic.year()));
    QFont yearFont = year->font();
    yearFont.setBold(true);
    yearFont.setPointSize(14);
    year->setFont(yearFont);
    put(0, CalendarLogic::kNextYearColumn, QStringLiteral("▶"));
    for (int column = CalendarLogic::kFirstDayColumn; column < CalendarLogic::kColumns; ++column)
        put(0, column, CalendarLogic::Weekday_Initial(column));
    for (int month = 1; month <= 12; ++month) {
        m_grid->item(month, 0)->setText(QString::number(month));
        m_grid->item(month, CalendarLogic::kYearColumn)->setText(CalendarLogic::Month_Name(month));
        m_grid->item(month, CalendarLogic::kYearColumn)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int column = CalendarLogic::kFirstDayColumn; column < CalendarLogic::kColumns; ++column) {
            const int day = m_logic.Day_At(month, column);
            if (!day)
                continue;
            QTableWidgetItem* item = m_grid->item(month, column);
            item->setText(QString::number(day));
            // Comes after the stripe and replaces it, and matches only while the current year is
            // shown.
            if (QDate(m_logic.year(), month, day) == today)
                item->setBackground(kToday);
        }
    }
}

void FormCalendar::Show_Year(int year)
{
    m_logic.Set_Year(year);
    fillGrid();
    showSelection();
}

void FormCalendar::showSelection()
{
    const bool valid = m_logic.Selection_Valid();
    m_result->setText(m_logic.Result_Text());
    m_hint->setVisible(!valid);
    m_result->setVisible(valid);
    m_ok->setEnabled(valid);
}

void FormCalendar::Release(const Cell& pressed, const Cell& released)
{
    // Refilling wipes the grid's selection, so it happens only when the year changed; otherwise a
    // dragged range stays marked.
    if (m_logic.Release(pressed, released) == CalendarLogic::Outcome::Year_Changed)
        fillGrid();
    showSelection();
}

void FormCalendar::Accept()
{
    if (!m_logic.Accept()) {
        QMessageBox::information(this, QStringLiteral("Sorenta"), QStringLiteral("Lütfen tarihleri gözden geçiriniz"));
        return;
    }
    close();
}

void FormCalendar::Cancel()
{
    close();
}

void FormCalendar::Focus_Lost(const QPoint& cursorGlobal)
{
    if (!frameGeometry().contains(cursorGlobal))
        close();
}

bool FormCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport()) {
        // The event position and indexAt() both use viewport coordinates. A point outside the
        // cells gives a default Cell.
        auto cellAt = [this](QEvent* e) {
            const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            return index.isValid() ? Cell{index.row(), index.column()} : Cell{};
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressed = cellAt(event);
            break;
        case QEvent::MouseButtonRelease:
            // Qt sends the release to the widget that took the press, even when the mouse has left
            // it, so the released cell may be the default one.
            Release(m_pressed, cellAt(event));
            break;
        case QEvent::MouseButtonDblClick:
            // The first click of the pair has already passed through Release, so an enabled button
            // means a valid selection that can be accepted now.
            if (m_ok->isEnabled()) {
                Accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the grid still gets its presses and moves and paints the
    // dragged selection itself.
    return QWidget::eventFilter(watched, event);
}

void FormCalendar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Closing deactivates the window too; m_closing and the visibility test keep that from calling
    // close() again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_closing)
        Focus_Lost(QCursor::pos());
}

void FormCalendar::closeEvent(QCloseEvent* event)
{
    // A second close event is accepted without another report, so the owner hears of each opening
    // once.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    m_grid->clear();
    // Emptied before the owner is told, so that Current() no longer returns this calendar during
    // Calendar_Closed. The comparison leaves a different calendar's entry alone.
    if (openCalendar() == this)
        openCalendar() = nullptr;
    // The result of this opening only: a calendar closed without "Tamam" changes nothing.
    if (m_owner)
        m_owner->Calendar_Closed(m_logic.result());
    event->accept();
}
