/*
 * Shows the lines of a StockDetailLogic in a grid and hands typed cells, ticks, deletions and
 * pasted lines back to it. After a change Refresh rebuilds all rows from the logic, with m_filling
 * set so that the grid's own signals are not read as input. DetailChanged reports an edit of the
 * lines, whereas TotalChanged goes out on each Refresh. The item picker belongs to the owner:
 * SetItemList tells it the row in hand, and the choice comes back through ItemSelectedByList.
 */
#include "UCStockDetail.h"

#include "GridCell.h"

#include "ItemLookup.h"
#include "MoneyText.h"
#include "Regional.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kEditable(0, 0, 255);
const QColor kGrey(0x60, 0x60, 0x60);

QTableWidgetItem* cell(const QString& text, bool editable, const QColor& colour)
{
    return Grid_Cell(text, editable, colour);
}

} // namespace

// Keeps a reference to the logic, which must outlive the grid. The Refresh at the end emits
// TotalChanged before an owner can be connected, so the owner has to fetch the first total itself.
UCStockDetail::UCStockDetail(StockDetailLogic& logic, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_locale(Regional::Turkish())
{
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("S.No"), QStringLiteral("Ürün/Hizmet"), QStringLiteral("Miktar"),
                                       QStringLiteral("Birim Fiyat"), QStringLiteral("KDV"), QStringLiteral("TUTAR"),
                                       QString(), QString(), QString()});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(ColItem, QHeaderView::Stretch);
    m_copy = new QToolButton(this);
    m_copy->setText(QStringLiteral("Kopyala"));
    m_copy->setToolTip(QStringLiteral("Kopyala"));
    m_paste = new QToolButton(this);
    m_paste->setText(QStringLiteral("Yapıştır"));
    m_paste->setToolTip(QStringLiteral("Yapıştır"));
    auto* strip = new QVBoxLayout;
    strip->addWidget(m_copy);
    strip->addWidget(m_paste);
    strip->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(strip);

    m_ask = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text) == QMessageBox::Yes;
    };
    connect(m_grid, &QTableWidget::cellChanged, this, &UCStockDetail::cellCommitted);
    connect(m_grid, &QTableWidget::cellClicked, this, &UCStockDetail::cellClicked);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The row after the last line sends an empty code: with 2 lines, entering row 2 asks for a
        // list without a starting item.
        if (!m_filling && m_logic.Editable() && column == ColItem && row >= 0)
            emit SetItemList(row, row < m_logic.Count() ? m_logic.Line(row).Item_Code : QString());
    });
    connect(m_copy, &QToolButton::clicked, this, [this] {
        // Copying changes no line, so only the buttons are brought up to date.
        m_logic.Copy_Checked_Lines();
        showButtons();
    });
    connect(m_paste, &QToolButton::clicked, this, [this] {
        m_logic.Paste_Lines();
        Refresh();
        emit DetailChanged();
    });
    Refresh();
}

void UCStockDetail::Refresh()
{
    m_filling = true;
    const bool editable = m_logic.Editable();
    const int count = m_logic.Count();
    // An editable fiche with 3 lines gets 4 rows, a locked one 3.
    m_grid->setRowCount(count + (editable ? 1 : 0));
    const MoneyText::Format unitPrice = MoneyText::Locale_As_Double(m_locale, 3);
    const MoneyText::Format amount = MoneyText::Locale_As_Double(m_locale);
    for (int row = 0; row < count; ++row) {
        const Stock_Line& l = m_logic.Line(row);
        // Quantity and price need both the fiche and the line itself to be editable; the item cell
        // below depends on the fiche and on Orphan instead.
        const bool typed = editable && l.Editable();
        const QColor colour = editable ? kEditable : kGrey;
        QString caption;
        // An Item of -1 shows the bare code, in red below. Otherwise an orphan line shows an empty
        // cell and other lines code and description, so "A1" and "Tea" give "A1 Tea".
        if (l.Item == -1)
            caption = l.Item_Code;
        else if (!l.Orphan)
            caption = l.Item_Code + QLatin1Char(' ') + l.Description;
        m_grid->setItem(row, ColNo, cell(QString::number(row + 1), false, kGrey));
        m_grid->setItem(row, ColItem, cell(caption, editable && !l.Orphan, l.Item == -1 ? QColor(Qt::red) : colour));
        // Seven significant digits hide the rounding of the float: 0.1 is not shown as
        // 0.100000001.
        m_grid->setItem(row, ColQuantity, cell(m_locale.toString(double(l.Quantity), 'g', 7), typed, colour));
        m_grid->setItem(row, ColPrice, cell(MoneyText::Text(l.Unit_Price, unitPrice), typed, colour));
        m_grid->setItem(row, ColVat, cell(MoneyText::Text(l.VAT, amount), false, kGrey));
        m_grid->setItem(row, ColTotal, cell(MoneyText::Text(l.Total, amount), false, kGrey));
        m_grid->setItem(row, ColDirection,
                        cell(l.Operand > 0 ? QStringLiteral("(+)") : l.Operand < 0 ? QStringLiteral("(-)") : QString(), false,
                             kGrey));
        m_grid->setItem(row, ColDelete, cell(editable ? QStringLiteral("✕") : QString(), false, kGrey));
        m_grid->setItem(row, ColTick, cell(l.Ticked ? QStringLiteral("☑") : QStringLiteral("☐"), false, kGrey));
    }
    if (editable) {
        for (int column = 0; column < ColumnCount; ++column)
            m_grid->setItem(count, column, cell(QString(), column == ColItem, kEditable));
    }
    m_grid->setEnabled(true);
    // Cleared before the signal below, so the grid takes input again by the time a receiver
    // reacts.
    m_filling = false;
    showButtons();
    emit TotalChanged(MoneyText::Text(m_logic.Total(), MoneyText::Locale_As_Double(m_locale)));
}

void UCStockDetail::showButtons()
{
    m_copy->setEnabled(m_logic.Any_Ticked());
    m_paste->setVisible(m_logic.Can_Paste());
}

void UCStockDetail::cellCommitted(int row, int column)
{
    // setItem in Refresh raises the same signal as typing, so without this check filling the grid
    // would write back into the logic and refresh again without end.
    if (m_filling || !m_logic.Editable())
        return;
    const QString text = m_grid->item(row, column) ? m_grid->item(row, column)->text() : QString();
    if (column == ColItem) {
        m_logic.Enter_Item(row, text);
    } else if (column == ColQuantity) {
        // Text that is not a number counts as a quantity of 0, and for the price as a default
        // Money.
        m_logic.Set_Quantity(row, float(ItemLookup::Parse_Number(text, m_locale).value_or(0)));
    } else if (column == ColPrice) {
        const auto value = ItemLookup::Parse_Number(text, m_locale);
        m_logic.Set_Unit_Price(row, value ? Money::fromDouble(*value) : Money());
    } else {
        return;
    }
    Refresh();
    emit DetailChanged();
}

void UCStockDetail::cellClicked(int row, int column)
{
    // Sent before the row is checked, so a click on the entry row also closes the picker.
    emit ShowHideItemList(false);
    if (row < 0 || row >= m_logic.Count())
        return;
    // Ticking works on a locked fiche too and sends no DetailChanged, since it only chooses lines
    // for copying.
    if (column == ColTick) {
        m_logic.Set_Ticked(row, !m_logic.Line(row).Ticked);
        // The question stands last in the condition, so it is asked only on an editable fiche.
        Refresh();
    } else if (column == ColDelete && m_logic.Editable()
               && m_ask(QStringLiteral("Ordolin"), QStringLiteral("Bu satırı silmek istiyor musunuz?"))) {
        m_logic.Remove_Line(row);
        Refresh();
        emit DetailChanged();
    }
}

void UCStockDetail::ItemSelectedByList(int row, const QString& code)
{
    // A choice the logic does not take over leaves the grid alone and reports no change.
    if (m_logic.Item_Selected_By_List(row, code)) {
        Refresh();
        emit DetailChanged();
    }
}
