/*
 * Shows one item's order lines and stock movements in two read-only tables, one visible at a time.
 * Reset only stores the item key and empties the lists; the queries run later in read(), when the
 * page is opened or a sub-button is pressed. show() switches the stack and the checked button
 * together, and the export asks the stack which table is on top, so the visible list is the one
 * exported.
 */
#include "UCItemHistory.h"

#include "ItemHistoryModel.h"

#include "DbError.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QTableView* makeView(ItemHistoryModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row header is hidden, but its resize mode still sets the row heights from the cell
    // contents.
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: rgb(236, 236, 236); }"));
    return view;
}

} // namespace

UCItemHistory::UCItemHistory(ItemHistoryLogic& logic, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_orders(new ItemHistoryModel(ItemHistoryLogic::Order_Headings(), this)),
      m_stock(new ItemHistoryModel(ItemHistoryLogic::Stock_Headings(), this))
{
    auto* box = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    m_orderButton = new QPushButton(QStringLiteral("     Sipariş Haraketleri"), this);
    m_stockButton = new QPushButton(QStringLiteral("     Stok Haraketleri"), this);
    m_exportButton = new QPushButton(QStringLiteral("Raporu Excel'e Aktar"), this);
    // The two buttons form no exclusive group: clicking the checked one unchecks it, and the
    // show() call at the end of the handler checks it again.
    for (QPushButton* b : {m_orderButton, m_stockButton})
        b->setCheckable(true);
    buttons->addWidget(m_orderButton);
    buttons->addWidget(m_stockButton);
    buttons->addStretch(1);
    buttons->addWidget(m_exportButton);
    box->addLayout(buttons);
    m_lists = new QStackedWidget(this);
    m_orderView = makeView(m_orders, m_lists);
    m_stockView = makeView(m_stock, m_lists);
    m_lists->addWidget(m_orderView);
    m_lists->addWidget(m_stockView);
    box->addWidget(m_lists, 1);

    connect(m_orderButton, &QPushButton::clicked, this, &UCItemHistory::Show_Order_Lines);
    connect(m_stockButton, &QPushButton::clicked, this, &UCItemHistory::Show_Stock_Lines);
    // The lambda drops the button's checked flag and lets Export use its default dialogs.
    connect(m_exportButton, &QPushButton::clicked, this, [this] { Export(); });
    show(false);
}

void UCItemHistory::Reset(long item)
{
    m_item = item;
    m_ordersRead = false;
    m_stockRead = false;
    m_orders->Set_Table(ItemHistoryLogic::Order_Headings());
    m_stock->Set_Table(ItemHistoryLogic::Stock_Headings());
}

// After Reset(42), the first opening reads the order lines of item 42 and a second one reuses
// them. A failed read leaves the flag false, so the next opening tries again.
void UCItemHistory::Page_Opened()
{
    show(false);
    if (!m_ordersRead)
        read(false);
}

void UCItemHistory::Show_Order_Lines()
{
    read(false);
    show(false);
}

void UCItemHistory::Show_Stock_Lines()
{
    read(true);
    show(true);
}

bool UCItemHistory::stockShown() const
{
    return m_lists->currentWidget() == m_stockView;
}

bool UCItemHistory::Export(const ModuleGeneral::Grid_Export_Dialogs& dialogs)
{
    return ModuleGeneral::Export_Grid_To_Excel(stockShown() ? m_stockView : m_orderView, dialogs);
}

// Needs the stack and both buttons to exist, so the constructor calls it last. The name hides
// QWidget::show() for this class.
void UCItemHistory::show(bool stock)
{
    m_lists->setCurrentWidget(stock ? m_stockView : m_orderView);
    m_orderButton->setChecked(!stock);
    m_stockButton->setChecked(stock);
}

void UCItemHistory::read(bool stock)
{
    ItemHistoryModel* model = stock ? m_stock : m_orders;
    QTableView* view = stock ? m_stockView : m_orderView;
    // Headings go in and the flag drops before the query, so neither a missing item nor a failed
    // read can leave old lines on screen.
    model->Set_Table(stock ? ItemHistoryLogic::Stock_Headings() : ItemHistoryLogic::Order_Headings());
    (stock ? m_stockRead : m_ordersRead) = false;
    if (m_item <= 0)
        return;
    // The list is not drawn while it is read.
    view->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        model->Set_Table(stock ? m_logic.Read_Stock_Lines(m_item) : m_logic.Read_Order_Lines(m_item));
        (stock ? m_stockRead : m_ordersRead) = true;
    } catch (const DbError& e) {
        failure = e.message();
    }
    // The cursor and the view's updates are restored before the message box, which runs its own
    // event loop.
    QApplication::restoreOverrideCursor();
    view->resizeColumnsToContents();
    view->setUpdatesEnabled(true);
    if (!failure.isEmpty())
        QMessageBox::critical(this, QStringLiteral("Ordolin"), failure);
}
