/*
 * Shows the cash boxes as a tree and the journal lines of the chosen box as a grid, with the
 * movement editor hosted underneath. A node click turns the node's key into a box and a pay code,
 * kept in m_box and m_payCode, and lists them for the current date range. A row click hands
 * voucher, line and counterpart to the editor, and the editor's signals lead back to a new
 * listing. Each listing runs through Load_Case_List, which also empties the editor's form and
 * forgets the clicked line. The constructor leaves the tree empty; BuildControls fills it.
 */
#include "UCCaseList.h"

#include "Database.h"
#include "GridColumnFitter.h"
#include "UCCaseEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace {

// Holds a node's key in column 0 of its tree item; both the click handler and the title lookup in
// Click_Node read it from there.
const int kKeyRole = Qt::UserRole + 1;
// Shares of the grid's width. The date, number and amount columns stay whole (the summary rows'
// bold amounts too); the statement and the counterpart give way for them.
const std::vector<GridColumnFit::Column> kColumns = {
    {0, 18, true},     {0.15, 0, true}, {0.09, 0, true}, {0.25, 0, false}, {0.13, 0, true},
    {0.13, 0, true},   {0.25, 0, false}, {0, 0, true},   {0, 0, true}};

// Qt keeps override cursors on a stack, so each set needs its own restore. The destructor does
// that even when a load leaves the block by an exception.
class Wait_Pointer
{
public:
    Wait_Pointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Wait_Pointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The database is kept by reference and has to outlive this widget. The range and today functions
// are stored and called anew for each load, so a changed date range counts from the next click or
// save on.
UCCaseList::UCCaseList(Database& db, const std::array<QString, 9>& payTypeNames,
                       std::function<DateRangeLogic::Range()> range, std::function<QDate()> today, QWidget* parent)
    : QWidget(parent), m_db(db), m_payTypeNames(payTypeNames), m_range(std::move(range)), m_today(std::move(today))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setObjectName(QStringLiteral("caseTree"));
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Click_Node(item->data(0, kKeyRole).toString()); });

    m_title = new QLabel(QStringLiteral("Kasa Hareketleri"));
    m_title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    m_count = new QLabel;
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid = new QTableWidget(0, CaseListLogic::kColumns);
    m_grid->setObjectName(QStringLiteral("caseGrid"));
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Tarih"), QStringLiteral("S.No"),
                                       QStringLiteral("Açıklama"), QStringLiteral("Borçlu"), QStringLiteral("Alacaklı"),
                                       QStringLiteral("İlgili"), QString(), QString()});
    m_grid->verticalHeader()->hide();
    // Columns 7 and 8 carry data for Click_Row: the row key with voucher and line, and the
    // counterpart's number. They are hidden but must stay filled.
    m_grid->setColumnHidden(7, true);
    m_grid->setColumnHidden(8, true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #D0D0D0; background: white; }"));
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { Click_Row(row); });
    // The statement column keeps the summary rows' bold captions whole ("GÜN TOPLAMI").
    std::vector<GridColumnFit::Column> columns = kColumns;
    // Measured in bold because fillGrid draws the summary rows bold, which is wider than the
    // grid's normal font. The 16 pixels leave room around the text: a widest caption of 90 pixels
    // asks for a column of at least 106.
    QFont bold = m_grid->font();
    bold.setBold(true);
    for (const QString caption : {QStringLiteral("DEVREDEN"), QStringLiteral("GÜN TOPLAMI"), QStringLiteral("BAKİYE")})
        columns[3].least = std::max(columns[3].least, QFontMetrics(bold).horizontalAdvance(caption) + 16);
    GridColumnFitter::Attach(m_grid)->setColumns(std::move(columns));

    auto* listPanel = new QWidget;
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(1, 0, 1, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(m_title);
    head->addStretch();
    head->addWidget(m_count);
    listLayout->addLayout(head);
    listLayout->addWidget(m_grid);

    // The movement editor's place until one is hosted.
    m_editorArea = new QWidget;
    m_editorArea->setEnabled(false);

    auto* upper = new QSplitter(Qt::Horizontal);
    upper->addWidget(m_tree);
    upper->addWidget(listPanel);
    upper->setStretchFactor(0, 25);
    upper->setStretchFactor(1, 75);
    auto* split = m_split = new QSplitter(Qt::Vertical);
    split->addWidget(upper);
    // Has to stay at index 1 of this splitter, where setEditor swaps in the real editor.
    split->addWidget(m_editorArea);
    split->setStretchFactor(0, 55);
    split->setStretchFactor(1, 45);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

// The splitter takes ownership of the editor and leaves the replaced widget without a parent, so
// that one is deleted here. Adding stays disabled until a click on a box node allows it.
void UCCaseList::setEditor(UCCaseEdit* editor)
{
    m_editor = editor;
    m_split->replaceWidget(1, editor);
    m_editorArea->deleteLater();
    m_editorArea = editor;
    editor->setCaseCentral(m_box == 0);
    editor->setCaseCode(m_box);
    editor->setAddEnable(false);
    // Reads the box, pay code and range when a signal arrives, not when it is connected, so the
    // list shown after a save or delete is that of the box chosen by then.
    auto relist = [this] {
        const DateRangeLogic::Range r = m_range();
        Load_Case_List(CaseListLogic::kListRange, m_box, r.min, r.max, m_payCode);
    };
    connect(editor, &UCCaseEdit::RecordSaved, this, relist);
    connect(editor, &UCCaseEdit::SaveCompleted, this, relist);
    connect(editor, &UCCaseEdit::RecordDeleted, this, relist);
    // A search lists box 0 with today as both dates and leaves m_box and m_payCode alone. The next
    // save or delete therefore goes back to the listing of the chosen box.
    connect(editor, &UCCaseEdit::SearchTermChange, this, [this](const QString& text) {
        const QDate today = m_today();
        Load_Case_List(CaseListLogic::kListSearch, 0, today, today, QStringLiteral("X"), text);
    });
}

int UCCaseList::QuerySaveChanges()
{
    return m_editor ? m_editor->QuerySaveChanges() : -1;
}

void UCCaseList::BuildControls()
{
    DisposeControl();
    // Finds the parent item by key while the tree grows. A parent has to come before its children
    // in Case_Tree; a node whose parent key is not in the map yet becomes a top-level item.
    std::map<QString, QTreeWidgetItem*> byKey;
    for (const CaseListLogic::Tree_Node& n : CaseListLogic::Case_Tree(m_db, m_payTypeNames)) {
        QTreeWidgetItem* item = nullptr;
        const auto parent = byKey.find(n.parent);
        if (parent == byKey.end()) {
            item = new QTreeWidgetItem(m_tree);
        } else {
            item = new QTreeWidgetItem(parent->second);
        }
        item->setText(0, n.text);
        item->setData(0, kKeyRole, n.key);
        QFont f = item->font(0);
        if (n.bold) {
            f.setBold(true);
            item->setFont(0, f);
        }
        // Room above the capitals: a row as high as the font cut the dots of "Ö" ("YS Online Ödeme").
        const QFontMetrics metrics(f);
        // Uses the metrics taken after the bold setting, so bold nodes get their full width. A
        // font 15 pixels high gives a row of 21.
        item->setSizeHint(0, QSize(metrics.horizontalAdvance(n.text) + 8, metrics.height() + 6));
        byKey[n.key] = item;
    }
    if (m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setExpanded(true);
    // The first listing covers today only and does not ask for the main window's range.
    const QDate today = m_today();
    Load_Case_List(CaseListLogic::kListRange, 0, today, today, QStringLiteral("X"));
    // Must follow the load, because fillGrid has just written its own count text.
    m_count->clear();
}

void UCCaseList::DisposeControl()
{
    m_tree->clear();
}

// A node that is no box hides the grid, disables adding and keeps the count text set first; m_box
// and m_payCode keep their former values. For a box, fillGrid replaces that text and
// Load_Case_List shows the grid again.
void UCCaseList::Click_Node(const QString& key)
{
    m_count->setText(QStringLiteral("Hiç bir kayıt listelenmedi."));
    const CaseListLogic::Selection s = CaseListLogic::Parse_Key(key);
    if (!s.isBox) {
        m_grid->hide();
        if (m_editor)
            m_editor->setAddEnable(false);
        m_title->setText(QStringLiteral("Kasa Hareketleri"));
    } else {
        Wait_Pointer wait;
        m_box = s.box;
        m_payCode = s.payCode;
        if (m_editor) {
            m_editor->setCaseCentral(m_box == 0);
            m_editor->setCaseCode(m_box);
            m_editor->setAddEnable(true);
        }
        const DateRangeLogic::Range r = m_range();
        Load_Case_List(CaseListLogic::kListRange, m_box, r.min, r.max, m_payCode);
        QString text;
        // Only the key is passed in, so the node's caption is looked up in the tree. With no match
        // the title ends after the dash.
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if ((*it)->data(0, kKeyRole).toString() == key)
                text = (*it)->text(0);
        m_title->setText(QStringLiteral("Kasa Hareketleri - ") + text);
    }
    // Needed for nodes that are no box, where no load has emptied the form.
    if (m_editor)
        m_editor->Init_FormFields();
    m_clicked = {};
}

// m_loaded is false while the list is being read. If the read throws, it stays false and the grid
// stays hidden and empty.
void UCCaseList::Load_Case_List(int mode, long box, const QDate& from, const QDate& to, const QString& payCode,
                                const QString& search)
{
    m_loaded = false;
    if (m_editor)
        m_editor->setCaseCentral(box == 0);
    m_grid->hide();
    m_grid->setRowCount(0);
    fillGrid(CaseListLogic::Load_Case_List(m_db, mode, box, from, to, payCode, search));
    m_grid->show();
    if (m_editor)
        m_editor->Init_FormFields();
    // The old rows are gone, so a line clicked in the former listing must not remain chosen.
    m_clicked = {};
    m_loaded = true;
}

void UCCaseList::fillGrid(const CaseListLogic::Listing& listing)
{
    using CaseListLogic::Row_Kind;
    const QIcon debitIcon = style()->standardIcon(QStyle::SP_ArrowUp);
    const QIcon creditIcon = style()->standardIcon(QStyle::SP_ArrowDown);
    m_grid->setRowCount(int(listing.rows.size()));
    for (int r = 0; r < int(listing.rows.size()); ++r) {
        const CaseListLogic::Grid_Row& row = listing.rows[size_t(r)];
        for (int c = 0; c < CaseListLogic::kColumns; ++c) {
            auto* cell = new QTableWidgetItem(row.cells[c]);
            if (c == 4 || c == 5)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Carried, day total and balance rows are set in bold; the balance is dark red, the
            // other two blue on a pale blue ground.
            if (row.kind == Row_Kind::Carried || row.kind == Row_Kind::Day_Total || row.kind == Row_Kind::Balance) {
                QFont f = cell->font();
                f.setBold(true);
                cell->setFont(f);
                if (row.kind == Row_Kind::Balance) {
                    cell->setForeground(QColor(128, 0, 0));
                } else {
                    cell->setForeground(Qt::blue);
                    cell->setBackground(QColor(0xEE, 0xF4, 0xFF));
                }
            }
            m_grid->setItem(r, c, cell);
        }
        // Only journal lines get an arrow: up when debitAbove is set, down otherwise.
        if (row.kind == Row_Kind::Line)
            m_grid->item(r, 0)->setIcon(row.debitAbove ? debitIcon : creditIcon);
        if (row.kind == Row_Kind::Spacer)
            m_grid->setRowHeight(r, 2);
    }
    m_count->setText(listing.countText);
    // Comes last, once the cells of the new listing are in the grid.
    GridColumnFitter::Attach(m_grid)->Measure();
}

// Rows without a journal line, such as the totals, give no positive voucher and line, and clicking
// them empties the editor's form. A missing or non-numeric counterpart is passed on as 0.
void UCCaseList::Click_Row(int row)
{
    const QTableWidgetItem* hidden = m_grid->item(row, 7);
    m_clicked = CaseListLogic::Parse_Row_Key(hidden ? hidden->text() : QString());
    if (m_editor) {
        const QTableWidgetItem* counterpart = m_grid->item(row, 8);
        if (m_clicked.voucher > 0 && m_clicked.line > 0)
            m_editor->Load_CaseRecord(m_clicked.voucher, m_clicked.line,
                                      counterpart ? long(counterpart->text().toLongLong()) : 0);
        else
            m_editor->Init_FormFields();
    }
    // Marks the row also when this method is called from code. Selecting does not emit
    // cellClicked, so the handler does not run twice.
    m_grid->selectRow(row);
}
