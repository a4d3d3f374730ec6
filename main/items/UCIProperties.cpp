/*
 * Shows the options held by ItemOptionsLogic in an editable grid and writes each edit straight
 * back into its Rows. Refresh rebuilds the whole grid from the logic, and cellChanged, the method
 * combos, the clicks and the context menu carry changes the other way, then emit OptionsEdited so
 * the owner can mark its record changed. While Refresh fills cells, m_binding keeps the grid's own
 * change signals from being taken for edits. A cell edit must not rebuild the grid at once, so it
 * goes through refreshLater.
 */
#include "UCIProperties.h"

#include "DbError.h"

#include <QTimer>
#include <algorithm>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using L = ItemOptionsLogic;

// Qt items are editable by default, so the flags are set from scratch and editing is granted only
// on request. The grid takes ownership of the item at setItem.
QTableWidgetItem* cell(const QString& text, bool editable, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

} // namespace

UCIProperties::UCIProperties(Database& db, ItemOptionsLogic& logic, QWidget* parent)
    : QWidget(parent), m_db(db), m_logic(logic)
{
    m_grid = new QTableWidget(this);
    // The nine headers must stay in the order of the L::Col_ constants, which address the cells
    // everywhere else. The two without text are the tick column and the delete column.
    m_grid->setColumnCount(9);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Tanım"), QStringLiteral("Ön Seçimli"), QStringLiteral("Yöntem"),
                                       QStringLiteral("Tutar/Oran"), QStringLiteral("Kısayol"), QStringLiteral("Grup"),
                                       QStringLiteral("Stok Bağlantısı"), QString(), QString()});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(L::Col_Description, QHeaderView::Stretch);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_grid);

    m_menu = new QMenu(QStringLiteral("Edit Menu"), this);
    QAction* copy = m_menu->addAction(QStringLiteral("Kopyala"));
    QAction* paste = m_menu->addAction(QStringLiteral("Yapıştır"));
    m_menu->addSeparator();
    QAction* remove = m_menu->addAction(QStringLiteral("Sil"));
    // Nothing is ticked yet, so the entries start disabled until updateMenu enables them.
    for (QAction* a : m_menu->actions())
        a->setEnabled(false);
    // Copying alters no option, so there is no OptionsEdited here; only the menu is brought up to
    // date, since Can_Paste may now answer differently.
    connect(copy, &QAction::triggered, this, [this] {
        m_logic.Copy();
        updateMenu();
    });
    connect(paste, &QAction::triggered, this, [this] {
        m_logic.Paste();
        Refresh();
        emit OptionsEdited();
    });
    connect(remove, &QAction::triggered, this, [this] {
        if (QMessageBox(QMessageBox::Question, QStringLiteral("Ordolin"),
                        QStringLiteral("Seçilen özellikler silinecektir. Onaylıyor musunuz?"),
                        QMessageBox::Yes | QMessageBox::No, this)
                .exec()
            == QMessageBox::Yes) {
            m_logic.Delete_Ticked();
            Refresh();
            emit OptionsEdited();
        }
    });
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping; mapping from the grid would be off by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_grid->viewport()->mapToGlobal(p)); });
    connect(m_grid, &QTableWidget::cellChanged, this, &UCIProperties::cellChanged);
    connect(m_grid, &QTableWidget::cellClicked, this, &UCIProperties::cellClicked);
    // The EVET/HAYIR cell is not editable, so a double click flips the value instead of opening an
    // editor. The row test leaves out the empty new row, which has no entry in Rows.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != L::Col_PreSelected || row >= int(m_logic.Rows.size()))
            return;
        m_logic.Rows[size_t(row)].preSelected = !m_logic.Rows[size_t(row)].preSelected;
        m_logic.Changed = true;
        Refresh();
        emit OptionsEdited();
    });
}

void UCIProperties::updateMenu()
{
    const QList<QAction*> actions = m_menu->actions(); // copy, paste, separator, delete
    // Copy and delete work on ticked rows and need at least one, while paste depends only on what
    // the logic has to paste.
    const bool ticked = std::any_of(m_logic.Rows.begin(), m_logic.Rows.end(), [](const auto& r) { return r.ticked; });
    actions[0]->setEnabled(ticked);
    actions[1]->setEnabled(m_logic.Can_Paste());
    actions[3]->setEnabled(ticked);
}

void UCIProperties::Refresh()
{
    m_binding = true;
    const int rows = int(m_logic.Rows.size());
    m_grid->setRowCount(0);
    // One row more than there are options: with 3 options, rows 0 to 2 show them and row 3 is the
    // empty new row. Going through 0 first discards the old cells and combos.
    m_grid->setRowCount(rows + 1);
    for (int r = 0; r <= rows; ++r) {
        const bool isNew = r == rows;
        const L::Option_Row row = isNew ? L::Option_Row() : m_logic.Rows[size_t(r)];
        // The description is the one cell whose editability is asked of the logic for the new row
        // too, because typing there is how an option is added.
        m_grid->setItem(r, L::Col_Description, cell(row.description, m_logic.Can_Edit(r, L::Col_Description)));
        m_grid->setItem(r, L::Col_PreSelected,
                        cell(row.preSelected ? QStringLiteral("EVET") : QStringLiteral("HAYIR"), false, Qt::AlignCenter));
        m_grid->setItem(r, L::Col_Amount, cell(row.amount, !isNew && m_logic.Can_Edit(r, L::Col_Amount), Qt::AlignRight | Qt::AlignVCenter));
        m_grid->setItem(r, L::Col_ShortCut, cell(row.shortCut, !isNew));
        m_grid->setItem(r, L::Col_Group, cell(row.group, !isNew && m_logic.Can_Edit(r, L::Col_Group)));
        m_grid->setItem(r, L::Col_Stock_Link, cell(row.stockText, !isNew));
        m_grid->setItem(r, L::Col_Delete, cell(isNew ? QString() : QStringLiteral("✕"), false, Qt::AlignCenter));
        auto* tick = cell(QString(), false);
        if (!isNew) {
            // Only real options get a check box; the new row cannot be ticked.
            tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
            tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        }
        m_grid->setItem(r, L::Col_Select, tick);
        if (isNew) {
            m_grid->setItem(r, L::Col_Method, cell(row.method, false));
            continue;
        }
        auto* method = new QComboBox;
        method->addItems(L::Method_Captions());
        // A method that is not among the captions gives index -1, which leaves the combo without a
        // selection.
        method->setCurrentIndex(int(L::Method_Captions().indexOf(row.method)));
        method->setEnabled(m_logic.Can_Edit(r, L::Col_Method));
        // The captured row number stays right because combos are recreated by each Refresh. The
        // size test covers a signal arriving after the rows have shrunk.
        connect(method, &QComboBox::currentTextChanged, this, [this, r](const QString& caption) {
            if (m_binding || r >= int(m_logic.Rows.size()))
                return;
            m_logic.Rows[size_t(r)].method = caption;
            m_logic.Changed = true;
            emit OptionsEdited();
        });
        m_grid->setCellWidget(r, L::Col_Method, method);
    }
    m_binding = false;
    updateMenu();
}

void UCIProperties::cellChanged(int row, int column)
{
    if (m_binding)
        return;
    const QString text = m_grid->item(row, column)->text();
    // An index past the last option is the new row; a text that Add_Row turns down leaves the
    // options as they were.
    if (row >= int(m_logic.Rows.size())) {
        // The new row becomes an option once it has a description.
        if (column == L::Col_Description && m_logic.Add_Row(text)) {
            refreshLater();
            emit OptionsEdited();
        }
        return;
    }
    L::Option_Row& r = m_logic.Rows[size_t(row)];
    switch (column) {
    case L::Col_Description:
        r.description = text;
        break;
    case L::Col_Select:
        // Ticks only choose rows for the menu, so this returns before the card would be marked
        // changed.
        r.ticked = m_grid->item(row, column)->checkState() == Qt::Checked;
        updateMenu();
        return;
    case L::Col_Amount:
        // The logic may rewrite the typed amount; the later refresh puts the stored text into the
        // cell.
        r.amount = m_logic.Amount_Text(text);
        break;
    case L::Col_ShortCut:
        r.shortCut = text;
        break;
    case L::Col_Group:
        r.group = text;
        break;
    case L::Col_Stock_Link:
        try {
            // After a database error the steps below still run, so the refresh shows the link text
            // the row really holds.
            m_logic.Set_Stock_Link(m_db, row, text);
        } catch (const DbError& e) {
            QMessageBox(QMessageBox::Critical, QStringLiteral("Ordolin"), e.message(), QMessageBox::Ok, this).exec();
        }
        break;
    default:
        return;
    }
    m_logic.Changed = true;
    refreshLater();
    emit OptionsEdited();
}

void UCIProperties::refreshLater()
{
    // Not from inside the grid's own change signal: the refresh replaces the cell that sent it.
    QTimer::singleShot(0, this, &UCIProperties::Refresh);
}

void UCIProperties::cellClicked(int row, int column)
{
    // Only a click in the delete column of an existing option goes on; external options and the
    // new row are ignored.
    if (column != L::Col_Delete || row >= int(m_logic.Rows.size()) || m_logic.Rows[size_t(row)].external)
        return;
    if (QMessageBox(QMessageBox::Question, QStringLiteral("Ordolin"), QStringLiteral("Bu özelliği silmek istiyor musunuz?"),
                    QMessageBox::Yes | QMessageBox::No, this)
            .exec()
        != QMessageBox::Yes)
        return;
    m_logic.Delete_Row(row);
    Refresh();
    emit OptionsEdited();
}
