/*
 * Pairs a list of fiches with the fiche editor beneath it. StockListLogic holds the rows and the
 * current position, and the tree is only a painted copy of them. Sorting and the editor's signals
 * change the logic first, then showRows rebuilds the tree, so a tree index and a row index are the
 * same number. Keys travel from the logic into the editor, while saves and deletions come back as
 * editor signals and are passed on to the host.
 */
#include "UCStockList.h"

#include "ModuleWindowsUi.h"
#include "FormInvoice.h"
#include "FormPrintPreview.h"
#include "Printer_Access.h"

#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "UCStockEdit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

UCStockList::UCStockList(PravikContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    StockListLogic::Environment env;
    env.Db = ctx.DB_Connection.get();
    env.Type_Names = ctx.Caches.Stock_Type_Names;
    env.Warehouses = ctx.Caches.Warehouses_Cache;
    // The log callback holds the context by reference, so the context must outlive the logic that
    // may call it.
    env.Write_Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    m_logic = std::make_unique<StockListLogic>(env);

    // Only the heading depends on the style, and it is fixed at construction: style 2 gives the
    // service request heading, but the same style in console mode gives the stock fiche one.
    const int style = ctx.Decoded.Application_Style_Index;
    m_heading = new QLabel(!ctx.Is_Console_Mode && (style == 2 || style == 4) ? QStringLiteral("Servis Talepleri Listesi")
                                                                               : QStringLiteral("Stok Fişleri Listesi"),
                           this);
    m_count = new QLabel(this);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Fiş No"), QStringLiteral("Fiş Tarihi"), QStringLiteral("Fiş Türü"),
                             QStringLiteral("Depo"), QStringLiteral("Hesap"), QStringLiteral("İrsaliye No"),
                             QStringLiteral("Fatura No"), QStringLiteral("Tutar"), QStringLiteral("İlgili Sipariş")});
    // A header emits sectionClicked only while its sections are clickable. The tree's own sorting
    // stays off, because reordering items there would break the match with the logic's row
    // indexes.
    m_list->header()->setSectionsClickable(true);
    m_editor = new UCStockEdit(ctx, this);

    auto* top = new QWidget(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_heading);
    bar->addStretch();
    bar->addWidget(m_count);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(bar);
    topLayout->addWidget(m_list);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(m_editor);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The clicked item's position is turned into a key by the logic, which also makes that row
    // current for later paging, refreshing and removal.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (m_filling)
            return;
        const long key = m_logic->Select(m_list->indexOfTopLevelItem(item));
        m_editor->Load_Stock(key);
        emit StockSelected(QString::number(key));
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_logic->Sort(column);
        showRows();
    });
    // The test for a negative position must come first: cast to size_t, -1 would index far beyond
    // the rows. A save of a fiche that is not the current row changes nothing here.
    connect(m_editor, &UCStockEdit::LastRecordChanged, this, [this](long key) {
        // The first save of a new fiche is appended by NewRecordAdded, which follows.
        if (m_logic->Current() < 0 || m_logic->Rows()[size_t(m_logic->Current())].Key != key)
            return;
        m_logic->Refresh_Current();
        showRows();
        emit StockUpdated(key);
    });
    // When the logic declines the row, the list is not repainted and the host hears nothing.
    connect(m_editor, &UCStockEdit::NewRecordAdded, this, [this](long key) {
        if (m_logic->Add_Row(key)) {
            showRows();
            emit NewStockAdded(key);
        }
    });
    // Remove_Current works on the current row, so the row with the deleted key is made current
    // first. It answers with the row to highlight, or a negative number for none, and that index
    // is valid only after showRows has rebuilt the tree.
    connect(m_editor, &UCStockEdit::StockDeleted, this, [this](long key) {
        for (size_t i = 0; i < m_logic->Rows().size(); ++i)
            if (m_logic->Rows()[i].Key == key)
                m_logic->Select(int(i));
        const int highlight = m_logic->Remove_Current();
        showRows();
        if (highlight >= 0)
            m_list->topLevelItem(highlight)->setSelected(true);
        emit StockDeleted(key);
    });
    // A result of 0 or less means there is no fiche to move to, and the editor keeps what it
    // shows.
    connect(m_editor, &UCStockEdit::RequestNext, this, [this] {
        if (m_logic->Next() > 0)
            loadCurrent();
    });
    connect(m_editor, &UCStockEdit::RequestPrevious, this, [this] {
        if (m_logic->Previous() > 0)
            loadCurrent();
    });
    // A search carries no dates and no fiche to locate, only the text.
    connect(m_editor, &UCStockEdit::SearchTermChange, this, [this](const QString& text) {
        Prepare_Stock_List(StockListLogic::kSearch, StockListLogic::kNoDate, StockListLogic::kNoDate, -1, text);
    });
}

UCStockList::~UCStockList() = default;

bool UCStockList::OnEditMode() const
{
    return m_editor->OnEditMode();
}

// Empties the tree only; the logic keeps its rows, so the next showRows brings them back.
void UCStockList::DisposeControl()
{
    m_list->clear();
}

void UCStockList::BuildControls()
{
    m_editor->Build_Controls();
}

int UCStockList::QuerySaveChanges()
{
    return m_editor->QuerySaveChanges();
}

void UCStockList::SwitchToMe()
{
    m_editor->SwitchToMe();
}

void UCStockList::DumpInvoice(int type)
{
    PravikContext& ctx = m_ctx;
    // The preview factory captures the context rather than this page, and the preview belongs to
    // the parent the caller passes.
    auto* wizard = new FormInvoice(
        ctx.db(), ctx.Profile, ctx.Caches.Stock_Type_Names,
        [&ctx](QWidget* parent) {
            auto* preview = new FormPrintPreview(ctx.db(), PrintForms::Context_Of(ctx),
                                                 ctx.Decoded.Print_Document_Settings, nullptr, parent);
            preview->setWindowFlag(Qt::Window);
            return preview;
        },
        this);
    // The window flag lets the wizard stand apart although this page is its parent. It frees
    // itself when closed, or goes with the page if that is destroyed first.
    wizard->setWindowFlag(Qt::Window);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->Set_Type(type);
    ModuleWindows::Centre_On(wizard, window());
    wizard->show();
    wizard->activateWindow();
    wizard->setFocus();
}

// Rebuilds the whole tree from the logic. m_filling stays raised until the selection is restored,
// so the click handler ignores anything that arrives meanwhile.
void UCStockList::showRows()
{
    m_filling = true;
    m_list->clear();
    for (const StockListLogic::Row& r : m_logic->Rows()) {
        QStringList texts;
        for (int c = 0; c < StockListLogic::ColumnCount; ++c)
            texts << r.Text(c);
        auto* item = new QTreeWidgetItem(texts);
        // The cast is needed because QVariant has no constructor for a plain long.
        item->setData(0, Qt::UserRole, qlonglong(r.Key));
        item->setTextAlignment(StockListLogic::Amount, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(item);
    }
    m_count->setText(m_logic->Count_Text());
    selectCurrent();
    m_filling = false;
}

// With no current row, or one beyond the tree's end, nothing is selected.
void UCStockList::selectCurrent()
{
    const int current = m_logic->Current();
    if (current >= 0 && current < m_list->topLevelItemCount()) {
        m_list->setCurrentItem(m_list->topLevelItem(current));
        m_list->topLevelItem(current)->setSelected(true);
    }
}

// Needs a valid current row, since the index is not tested here; both callers come only after the
// logic has returned a key above 0.
void UCStockList::loadCurrent()
{
    showRows();
    m_editor->Load_Stock(m_logic->Rows()[size_t(m_logic->Current())].Key);
}

// The rows are painted before the editor loads, so the list already shows the new selection.
// Without a key above 0 the editor is reset through Init_FormFields instead of loading.
void UCStockList::Prepare_Stock_List(int index, QDate from, QDate to, long locate, const QString& search)
{
    setCursor(Qt::WaitCursor);
    const long key = m_logic->Prepare_Stock_List(index, from, to, locate, search);
    showRows();
    if (key > 0)
        m_editor->Load_Stock(key);
    else
        m_editor->Init_FormFields();
    unsetCursor();
}
