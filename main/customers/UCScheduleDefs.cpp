/*
 * Draws one customer's schedule lines from a ScheduleDefsLogic in a grid and passes the user's
 * cell moves, typed text and list picks back to it. The logic object holds the data; the widgets
 * are redrawn from it after a change. A cursor move drives the editing: currentCellChanged stores
 * the old cell through leaveCell, checks the line if the row changes, and lets enterCell open the
 * edit box or a list over the new cell. m_editRow, m_editColumn and m_listRow say which cell an
 * open editor belongs to. m_rendering mutes the handlers while the code itself changes the
 * widgets.
 */
#include "UCScheduleDefs.h"

#include "DbError.h"
#include "ScheduleTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QStyle>
#include <QTableWidget>

namespace {

using Defs = ScheduleDefsLogic;

const QColor kLineColour(0xD0, 0xD0, 0xD0);
const QColor kGridBack(0xFA, 0xFA, 0xFA);
const QColor kInvalidBack(0xF0, 0xF0, 0xF0);
const QColor kChosen(0xC0, 0xC0, 0x00);
const QColor kListBack(0xFF, 0xFF, 0x80);

// Shares of the grid width less 36 pixels, columns 2 to 9.
const int kWidthShares[] = {25, 6, 6, 15, 10, 25, 6, 7};

} // namespace

// The signals are connected before the first render, which is harmless because render sets
// m_rendering and the handlers that store data return on it. render and arrange come last, since
// they touch the widgets created above.
UCScheduleDefs::UCScheduleDefs(Database& db, ScheduleDefsLogic::Environment env, QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<ScheduleDefsLogic>(db, std::move(env)))
{
    m_back = new QWidget(this);
    m_back->setAutoFillBackground(true);
    QPalette white = m_back->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_back->setPalette(white);

    m_grid = new QTableWidget(0, Defs::Col_Count, m_back);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Ürün"), QStringLiteral("Brm"),
                                       QStringLiteral("Miktar"), QStringLiteral("Periyod"), QStringLiteral("Zamanlama"),
                                       QStringLiteral("Açıklama"), QStringLiteral("S.Sip."), QStringLiteral("S.İ.T.")});
    m_grid->setColumnHidden(0, true);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #D0D0D0; background: #FAFAFA; }"));
    connect(m_grid, &QTableWidget::currentCellChanged, this, &UCScheduleDefs::currentCellChanged);

    // The box and the lists are children of the viewport, not of the grid, so that the rectangles
    // from visualRect can be used as their geometry unchanged.
    m_edit = new QLineEdit(m_grid->viewport());
    m_edit->setObjectName(QStringLiteral("txtEdit"));
    m_edit->hide();
    m_edit->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText, so filling the box in enterCell
    // or completing it in itemTyped does not start another look-up.
    connect(m_edit, &QLineEdit::textEdited, this, &UCScheduleDefs::itemTyped);
    // Return stores nothing itself. It moves the cursor one cell to the right, and the resulting
    // currentCellChanged takes the text over in leaveCell. The focus goes to the grid first;
    // eventFilter sees the grid as its new owner and leaves the storing to that move.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_editRow < 0)
            return;
        const int row = m_editRow;
        const int column = m_editColumn;
        m_grid->setFocus();
        m_grid->setCurrentCell(row, column + 1);
    });

    // The order of the captions matters: listChosen hands the position of the picked entry to the
    // logic as the period or day index.
    auto makeList = [this](const QStringList& captions, const QString& name) {
        auto* list = new QListWidget(m_grid->viewport());
        list->setObjectName(name);
        list->addItems(captions);
        // Without mouse tracking itemEntered would come only while a button is held, and the
        // underline below would not follow the pointer.
        list->setMouseTracking(true);
        list->setFrameShape(QFrame::Box);
        list->hide();
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) { listChosen(list, item); });
        connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) { listChosen(list, item); });
        connect(list, &QListWidget::itemEntered, this, [list](QListWidgetItem* item) {
            for (int i = 0; i < list->count(); ++i) {
                QFont f = list->item(i)->font();
                f.setUnderline(list->item(i) == item);
                list->item(i)->setFont(f);
            }
        });
        return list;
    };
    m_periods = makeList(ScheduleTexts::Period_Captions(), QStringLiteral("pPeriod"));
    m_days = makeList(ScheduleTexts::Day_Captions(), QStringLiteral("pDays"));

    m_suspend = new QCheckBox(m_back);
    m_suspend->setObjectName(QStringLiteral("ChkSuspend"));
    m_suspendDate = new QLineEdit(m_back);
    m_suspendDate->setObjectName(QStringLiteral("txtSuspend"));
    // The run of blanks in the caption leaves room for the date box, which arrange places at x 160
    // with a width of 80. The label is lowered so that it lies under the box and does not cover
    // it.
    m_suspendLabel = new QLabel(QStringLiteral("Bu hesap için çizelgeyi                        tarihine kadar askıya al"), m_back);
    m_suspendLabel->adjustSize();
    m_suspendLabel->lower();
    connect(m_suspend, &QCheckBox::clicked, this, [this](bool on) {
        if (m_rendering || !m_logic->Editing)
            return;
        const bool really = m_logic->Set_Suspend(on);
        renderSuspension();
        changed(really);
    });
    // textChanged also fires when renderSuspension sets the text, hence the m_rendering test:
    // without it, drawing a loaded date would count as an edit by the user.
    connect(m_suspendDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_rendering || !m_logic->Editing)
            return;
        const bool really = m_logic->Set_Suspend_Date(text);
        renderSuspension();
        changed(really);
    });

    render();
    arrange();
}

UCScheduleDefs::~UCScheduleDefs() = default;

// ---- The three members ---------------------------------------------------------------------------

void UCScheduleDefs::Load_Schedule_Data(long customer)
{
    // The editors are closed before the lines are replaced, so no open box can still point at a
    // row of the previous customer. If the load throws, the lines after it do not run and the grid
    // stays disabled.
    hideEditors();
    m_grid->setEnabled(false);
    m_logic->Load_Schedule_Data(customer);
    render();
    m_grid->setEnabled(m_logic->Grid_Enabled);
    m_suspend->setEnabled(true);
}

void UCScheduleDefs::Save_Schedule_Data(long customer)
{
    // Closing the editors does not store their text. A value still in the box has to be taken over
    // earlier, which eventFilter does when the focus goes to a widget outside the grid.
    hideEditors();
    m_grid->setEnabled(false);
    // The destructor enables the grid again on a normal return and also when the save throws
    // DbError to the caller.
    struct Reenable {
        QWidget* grid;
        ~Reenable() { grid->setEnabled(true); }
    } reenable{m_grid};
    m_logic->Save_Schedule_Data(customer);
}

void UCScheduleDefs::Discard_Schedule_Data()
{
    hideEditors();
    m_logic->Discard_Schedule_Data();
    render();
}

// ---- Drawing ---------------------------------------------------------------------------------------

void UCScheduleDefs::render()
{
    // The former value is restored instead of plain false, because these methods nest: renderRow
    // ends inside render, and clearing the flag there would let the remaining drawing trigger the
    // handlers.
    const bool was = m_rendering;
    m_rendering = true;
    const int rows = int(m_logic->Lines.size());
    if (m_grid->rowCount() != rows)
        m_grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        renderRow(r);
    renderSuspension();
    m_rendering = was;
}

void UCScheduleDefs::renderRow(int row)
{
    // Both bounds are needed, as the logic may already hold more or fewer lines than the grid has
    // rows until the next render.
    if (row < 0 || row >= int(m_logic->Lines.size()) || row >= m_grid->rowCount())
        return;
    const bool was = m_rendering;
    m_rendering = true;
    const Defs::Line& line = m_logic->Lines[size_t(row)];
    // The order of the texts must match the column constants of the logic, since the loop uses one
    // index for both.
    const QString texts[Defs::Col_Count] = {QString(),          QString(),        line.Item_Text,   line.Unit_Text,
                                         line.Quantity_Text, line.Period_Text, line.Timing_Text, line.Description,
                                         line.Last_Order_Text(), line.Last_Action_Text()};
    for (int c = 0; c < Defs::Col_Count; ++c) {
        QTableWidgetItem* cell = m_grid->item(row, c);
        if (!cell) {
            cell = new QTableWidgetItem;
            m_grid->setItem(row, c, cell);
        }
        if (cell->text() != texts[c])
            cell->setText(texts[c]);
        cell->setTextAlignment(c == Defs::Col_Quantity || c == Defs::Col_Last_Order ? Qt::AlignRight | Qt::AlignVCenter
                                                                             : Qt::AlignLeft | Qt::AlignVCenter);
        // Relies on the columns from Col_Delete to Col_Description being numbered without a break.
        // The two columns after them keep the background of the grid.
        if (c >= Defs::Col_Delete && c <= Defs::Col_Description)
            cell->setBackground(line.Invalid ? kInvalidBack : QColor(Qt::white));
        if (c == Defs::Col_Item || c == Defs::Col_Description)
            cell->setForeground(line.Invalid ? QColor(Qt::red) : QColor(Qt::black));
    }
    m_grid->item(row, Defs::Col_Delete)
        ->setIcon(line.Entry ? QIcon() : style()->standardIcon(QStyle::SP_DialogDiscardButton));
    m_rendering = was;
}

void UCScheduleDefs::renderSuspension()
{
    const bool was = m_rendering;
    m_rendering = true;
    const ScheduleDefsLogic& l = *m_logic;
    m_suspend->setChecked(l.Suspend);
    // Setting an equal text again would move the cursor to the end of the box, and this method
    // runs after every accepted keystroke in it.
    if (m_suspendDate->text() != l.Suspend_Date_Text)
        m_suspendDate->setText(l.Suspend_Date_Text);
    m_suspendDate->setEnabled(l.Suspend_Box_Enabled);
    // Grey text while the box is disabled, blue for a valid date, red for an invalid one.
    const QString text = !l.Suspend_Box_Enabled ? QStringLiteral("#707070")
        : l.Suspend_Date_Valid()                ? QStringLiteral("#0000FF")
                                                : QStringLiteral("#FF0000");
    m_suspendDate->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }")
                                     .arg(l.Suspend_Box_Enabled ? QStringLiteral("#FFFFFF") : QStringLiteral("#E0E0E0"), text));
    const QString caption = l.Suspend_Box_Enabled ? QStringLiteral("color: #0000FF;") : QString();
    m_suspend->setStyleSheet(caption);
    m_suspendLabel->setStyleSheet(caption);
    m_rendering = was;
}

void UCScheduleDefs::arrange()
{
    m_back->setGeometry(0, 0, width(), height());
    m_grid->setGeometry(0, 30, width(), std::max(0, height() - 30));
    m_suspend->setGeometry(2, 2, 18, 22);
    m_suspendDate->setGeometry(160, 4, 80, 20);
    m_suspendLabel->move(24, 6);
    m_grid->setColumnWidth(Defs::Col_Delete, 16);
    // The 36 pixels cover the delete column of 16 and leave 20 spare. The shares add up to 100:
    // with a grid 836 wide, 800 are shared out, so the item column gets 200 and the timing column
    // 80. The division rounds down, so the sum cannot exceed the share.
    const int share = std::max(0, m_grid->width() - 36);
    for (int c = Defs::Col_Item; c < Defs::Col_Count; ++c)
        m_grid->setColumnWidth(c, share * kWidthShares[c - Defs::Col_Item] / 100);
}

void UCScheduleDefs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editors were placed by the old cell rectangles, so they are closed, not moved along.
    hideEditors();
    arrange();
}

// ---- Cell events ------------------------------------------------------------------------------------

void UCScheduleDefs::hideEditors()
{
    // Forgotten before hiding: hiding the focused box sends its focus-out at once.
    m_editRow = -1;
    m_editColumn = -1;
    // With -1 here listChosen ignores a signal that arrives after the list was closed.
    m_listRow = -1;
    // The grid takes the focus back itself: handed on by the hiding, the focus would step the
    // grid's cursor one cell on.
    if (m_edit->hasFocus() || m_periods->hasFocus() || m_days->hasFocus())
        m_grid->setFocus();
    m_edit->hide();
    m_periods->hide();
    m_days->hide();
}

// The order counts: leaveCell stores the typed value first, so that Check_Line judges the line
// with it. Moving from row 2 to row 3 checks row 2; moving within row 2 does not. A previousRow of
// -1 means that no cell was current. DbError is caught here because an exception must not travel
// through Qt's signal delivery.
void UCScheduleDefs::currentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (m_rendering || !m_logic->Editing)
        return;
    try {
        if (previousRow >= 0)
            leaveCell(previousRow, previousColumn);
        if (previousRow != row && m_logic->Is_Line(previousRow)) {
            m_logic->Check_Line(previousRow);
            renderRow(previousRow);
        }
        if (row >= 0)
            enterCell(row, column);
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
    }
}

void UCScheduleDefs::enterCell(int row, int column)
{
    switch (m_logic->Enter_Cell(row, column)) {
    case Defs::Cell_Action::Delete_Question:
        if (confirm(ScheduleDefsLogic::Delete_Question()) && m_logic->Delete_Line(row)) {
            // The cursor is taken off the grid with the handlers muted; otherwise this move would
            // run leaveCell and Check_Line for a row number that no longer means the deleted line.
            m_rendering = true;
            m_grid->setCurrentCell(-1, -1);
            m_rendering = false;
            render();
            changed(true);
        }
        break;
    case Defs::Cell_Action::Edit_Box: {
        const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
        m_editRow = row;
        m_editColumn = column;
        // The tag is the item the box stands for. It starts as the item of the line, is replaced
        // by itemTyped on a match, and goes to Leave_Item together with the text.
        m_editTag = m_logic->Lines[size_t(row)].Item;
        m_edit->setGeometry(cell);
        m_edit->setText(m_logic->Edit_Text(row, column));
        m_edit->show();
        m_edit->setFocus();
        m_edit->selectAll();
        break;
    }
    case Defs::Cell_Action::Period_List:
        openList(m_periods, row, column, m_logic->Period_Of(row));
        break;
    case Defs::Cell_Action::Day_List:
        openList(m_days, row, column, ScheduleTexts::Day_Of_Caption(m_logic->Lines[size_t(row)].Timing_Text));
        break;
    case Defs::Cell_Action::None:
        break;
    }
}

void UCScheduleDefs::leaveCell(int row, int column)
{
    // Position, text and tag are read before hideEditors, which resets the position. boxHere tells
    // whether the box was open on this very cell; if not, its text is a leftover from another one
    // and must not be stored.
    const bool boxHere = m_editRow == row && m_editColumn == column;
    const QString text = m_edit->text();
    const long tag = m_editTag;
    hideEditors();
    if (!m_logic->Editing)
        return;
    switch (column) {
    case Defs::Col_Item:
        if (boxHere) {
            const bool really = m_logic->Leave_Item(row, text, tag);
            // render instead of renderRow, because it also adapts the row count if the logic's
            // number of lines has changed.
            render();
            changed(really);
        }
        break;
    case Defs::Col_Quantity:
        if (boxHere) {
            const bool really = m_logic->Leave_Quantity(row, text);
            renderRow(row);
            changed(really);
        }
        break;
    case Defs::Col_Timing:
        if (m_logic->Has_Item(row)) {
            // Without an open box the logic gets no text at all, which differs from an empty text
            // typed by the user.
            const bool really = m_logic->Leave_Timing(row, boxHere ? std::optional<QString>(text) : std::nullopt);
            renderRow(row);
            changed(really);
        }
        break;
    default:
        break;
    }
}

void UCScheduleDefs::openList(QListWidget* list, int row, int column, int current)
{
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
    // One list serves all rows, so the marking of the last opening has to be painted over.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setBackground(i == current ? kChosen : kListBack);
    // Example: 7 entries of 17 pixels and a frame of 1 give 121. For a cell from 150 to 166 in a
    // viewport 200 high, 167 + 121 runs off the grid and 150 - 121 = 29 still fits, so the list
    // opens at 29. If neither side has room, it stays below the cell.
    const int height = list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth();
    int top = cell.bottom() + 1;
    // A list that would run off the grid opens above the cell.
    if (top + height > m_grid->viewport()->height() && cell.top() - height >= 0)
        top = cell.top() - height;
    list->setGeometry(cell.left(), top, cell.width(), height);
    list->setCurrentRow(current);
    m_listRow = row;
    list->show();
    list->raise();
    list->setFocus();
}

void UCScheduleDefs::listChosen(QListWidget* list, QListWidgetItem* item)
{
    // The row is copied because hideEditors resets m_listRow.
    const int row = m_listRow;
    if (row < 0 || !item)
        return;
    const int index = list->row(item);
    hideEditors();
    const bool periods = list == m_periods;
    const bool really = periods ? m_logic->Choose_Period(row, index) : m_logic->Choose_Day(row, index);
    renderRow(row);
    changed(really);
    m_grid->setFocus();
    // The choice is stored before this move, as the move runs currentCellChanged and enterCell
    // then asks the logic what to open in the next column. A period leads to the timing, a day to
    // the description.
    m_grid->setCurrentCell(row, periods ? Defs::Col_Timing : Defs::Col_Description);
}

void UCScheduleDefs::itemTyped(const QString& text)
{
    // The same box also serves other columns, where typing must not look up an item.
    if (m_editColumn != Defs::Col_Item || !m_logic->Editing)
        return;
    try {
        const std::optional<Defs::Item_Match> match = m_logic->Look_Up_Item(text);
        if (!match)
            return;
        // The code stays as typed; the rest is selected, so that typing on replaces it.
        const qsizetype blank = match->Text.indexOf(QLatin1Char(' '));
        // For a match "A1 Bread" the blank is at 2 and the 6 characters from there on are
        // selected. A text without a blank gets no selection.
        m_edit->setText(match->Text);
        if (blank >= 0)
            m_edit->setSelection(int(blank), int(match->Text.size() - blank));
        m_editTag = match->Sequence;
        m_logic->Show_Unit(m_editRow, match->Unit_Text);
        renderRow(m_editRow);
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
    }
}

bool UCScheduleDefs::eventFilter(QObject* watched, QEvent* event)
{
    // A typed value is kept when the focus leaves the grid (the card's save button) without
    // the cursor moving to another cell first.
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_editRow >= 0) {
        QWidget* next = QApplication::focusWidget();
        if (!next || (next != m_grid && !m_grid->isAncestorOf(next))) {
            try {
                leaveCell(m_editRow, m_editColumn);
            } catch (const DbError& e) {
                QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The logic's methods report whether the data really changed, so merely passing through a cell
// does not raise the signal.
void UCScheduleDefs::changed(bool really)
{
    if (really)
        emit ScheduleChanged();
}

bool UCScheduleDefs::confirm(const QString& text)
{
    if (Confirm)
        return Confirm(text);
    // Any answer but Yes counts as a refusal, including closing the box.
    return QMessageBox::question(this, QStringLiteral("Ordolin"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}
