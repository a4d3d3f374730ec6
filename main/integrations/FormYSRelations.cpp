/*
 * Ties a delivery platform's products and payment types to the program's own records in a
 * three-page dialog, and can import unrelated products in bulk. The grids are only a view: m_logic
 * holds the rows and the changes, and a grid row has the same index as its row in m_logic.
 * ConnectToYS() starts the read, connected() fills the grids and sets m_ready, and from then on
 * moving the current cell opens a line editor laid over the grid. Leaving the cell hands its text
 * to m_logic, whose changed() state drives the "Kaydet" button. save() and showPage() close open
 * cells first.
 */
#include "FormYSRelations.h"

#include "DbError.h"
#include "Regional.h"
#include "UCDBTreeSelector.h"
#include "UCItemSelector.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

using namespace ModuleYemekSepeti;

namespace {

// Column positions in the grids that buildControls() sets up; they must follow the order of the
// headings there. kItemColumn and kIdColumn belong to the product grid, the other two to the
// payment grid, so the two columns numbered 5 are unrelated.
constexpr int kItemColumn = 5;
constexpr int kIdColumn = 6;
constexpr int kPayTypeColumn = 4;
constexpr int kPayIdColumn = 5;
const QColor kGrey(0xF0, 0xF0, 0xF0);
const QColor kRed(0xFF, 0x00, 0x00);

// Turns twips into pixels at 15 twips a pixel, which is 96 dpi. The division drops the remainder:
// 400 gives 26 and 500 gives 33.
int twips(int width)
{
    return width / 15;
}

// Makes a cell that can be selected but not edited in place, since the flags leave out
// ItemIsEditable. The default QColor() is invalid and means that the grid's own background stays.
// The grid that receives the cell through setItem() owns it.
QTableWidgetItem* cell(const QString& text, const QColor& back = QColor(), bool bold = false)
{
    auto* c = new QTableWidgetItem(text);
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (back.isValid())
        c->setBackground(back);
    if (bold) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
    }
    return c;
}

// Builds an empty grid whose widths are given in twips, one for each heading. In-place editing is
// off because the editable columns use separate line editors laid over the cells. A width of 0
// skips the minimum taken from the heading and stays 0, as for the payment grid's last column.
QTableWidget* grid(const QStringList& headings, const QList<int>& widths, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headings.size()), parent);
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // A shown column is never narrower than its heading: the payment grid's "S.No" at 400 twips
    // was cut to "S.Nc".
    for (int i = 0; i < widths.size(); ++i)
        g->setColumnWidth(i, widths[i] > 0 ? std::max(twips(widths[i]), g->horizontalHeader()->sectionSizeHint(i))
                                           : twips(widths[i]));
    return g;
}

} // namespace

FormYSRelations::FormYSRelations(Database& db, Client& client, const QStringList& payTypeNames,
                                 const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, Environment env,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_db(db)
    , m_logic(db, client, payTypeNames)
    , m_env(std::move(env))
    , m_webDomain(client.service().webDomain)
{
    setWindowTitle(QStringLiteral("Yemek Sepeti Ürün/Menü ve Ödeme Türü İlişkilendirmeleri"));
    // Has to come first: the lines below use m_pages and the buttons and labels that it creates.
    buildControls();
    // The selector joins page 2 only here because it needs the code trees handed to the
    // constructor. buildControls() creates the import button, the cancel button and the import
    // list without laying them out, so that they can follow the selector: texts, selector,
    // buttons, list.
    m_department = new UCDBTreeSelector(codeTrees, m_pages->widget(2));
    m_pages->widget(2)->layout()->addWidget(m_department);
    m_department->setSource(QStringLiteral("CATEGORIES"));
    // Once a department is chosen the focus goes to "Vazgeç", so a following key press lands on
    // the button that leads back to page 0 and not on the one that starts the import.
    connect(m_department, &UCDBTreeSelector::ItemSelected, this, [this] { m_cancel->setFocus(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    // The cast holds because page 2 is given a QVBoxLayout in buildControls(); another kind of
    // layout there would break it.
    static_cast<QBoxLayout*>(m_pages->widget(2)->layout())->addLayout(buttons);
    m_pages->widget(2)->layout()->addWidget(m_importList);
    m_payTypeList->setText(m_logic.Pay_Type_List_Text());
    m_importList->clear();
    m_importList->hide();
    showPage(0);
}

// Creates the widgets and their connections, but reads nothing from the platform. The status row
// and "Kaydet" are laid out beside m_content, not inside it, so connected() can hide the whole
// content and still show its failure text; it has to hide "Kaydet" separately.
void FormYSRelations::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("Araçlar"));
    tools->addAction(QStringLiteral("Yemek Sepetinden Toplu Ürün/Menü Aktarımı"), this, [this] { showPage(2); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Kapat"), this, &QDialog::reject);
    layout->setMenuBar(menuBar);

    m_status = new QLabel(this);
    m_stop = new QPushButton(QStringLiteral("İptal"), this);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_logic.Cancel_Connect(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_stop);
    layout->addLayout(statusRow);
    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    auto* tabs = new QHBoxLayout;
    const QStringList captions{QStringLiteral("Ürün / Menü İlişkilendirmeleri"), QStringLiteral("Ödeme Türü İlişkilendirmeleri"),
                               QStringLiteral("Ürün / Menü Aktarımı")};
    for (int i = 0; i < 3; ++i) {
        m_tabs[size_t(i)] = new QPushButton(captions[i], m_content);
        m_tabs[size_t(i)]->setFlat(true);
        // A flat button usually paints no background of its own. With auto-fill on, the palette
        // colour that showPage() sets to mark the current page becomes visible.
        m_tabs[size_t(i)]->setAutoFillBackground(true);
        tabs->addWidget(m_tabs[size_t(i)]);
        connect(m_tabs[size_t(i)], &QPushButton::clicked, this, [this, i] { showPage(i); });
    }
    // The import page is opened from the menu, so its tab stays hidden. The button still exists
    // because showPage() colours all three entries of m_tabs.
    m_tabs[2]->hide();
    tabs->addStretch();
    content->addLayout(tabs);
    m_pages = new QStackedWidget(m_content);
    content->addWidget(m_pages);

    // Page 0: products, their options and the item editor.
    auto* page0 = new QWidget(m_pages);
    auto* p0 = new QHBoxLayout(page0);
    m_products = grid({QStringLiteral("S.No"), QStringLiteral("Yemek Sepeti Ürün Adı"), QStringLiteral("YS Ürün Açıklaması"),
                       QStringLiteral("Kategori"), QStringLiteral("B.Fiyat"), QStringLiteral("Tavlo Ürünü"), QStringLiteral("ID")},
                      {500, 3000, 2000, 1000, 1000, 6600, 3000}, page0);
    p0->addWidget(m_products, 3);
    auto* side = new QVBoxLayout;
    m_options = grid({QStringLiteral("S.No"), QStringLiteral("Ürün Özellikleri"), QStringLiteral("+Fiyat")}, {800, 4000, 2000}, page0);
    m_noOptions = new QLabel(QStringLiteral("\n\n\nBu ürün için tanımlanmış herhangi bir özellik mevcut değil."), page0);
    m_noOptions->setWordWrap(true);
    m_duplicate = new QLabel(page0);
    m_duplicate->setWordWrap(true);
    m_duplicate->setStyleSheet(QStringLiteral("color: red"));
    side->addWidget(m_options);
    side->addWidget(m_noOptions);
    side->addWidget(m_duplicate);
    side->addStretch();
    p0->addLayout(side, 1);
    m_pages->addWidget(page0);

    // The editor is a child of the viewport, not of the grid, so the rectangle that
    // visualItemRect() returns can be used as its position without conversion.
    m_itemEditor = new QLineEdit(m_products->viewport());
    m_itemEditor->installEventFilter(this);
    // textEdited fires only for the user's input, not for setText(). That lets itemTyped() replace
    // the text without calling itself again, and it is why itemPicked() has to call itemTyped() on
    // its own.
    connect(m_itemEditor, &QLineEdit::textEdited, this, &FormYSRelations::itemTyped);
    m_drop = new QToolButton(m_products->viewport());
    m_drop->setArrowType(Qt::DownArrow);
    connect(m_drop, &QToolButton::clicked, this, &FormYSRelations::togglePicker);
    m_picker = new UCItemSelector(&m_db, this);
    m_picker->setOpenItemProperties(false);
    // The first character of the picked value is dropped before it is looked up, so "X12" would be
    // passed on as "12".
    connect(m_picker, &UCItemSelector::ItemSelected, this,
            [this](int, const QString& item, const QString&) { itemPicked(item.mid(1)); });
    connect(m_picker, &UCItemSelector::HideMe, m_picker, &QWidget::hide);
    // Leaving comes before entering. Going from row 2 to row 3 within the item column first closes
    // row 2, which sets m_itemRow to -1, and only then does the second test let row 3 open. When
    // the current cell moves to another column, the editor just closes.
    connect(m_products, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (m_itemRow >= 0 && (row != m_itemRow || column != kItemColumn))
            leaveProductCell();
        if (column == kItemColumn && row >= 0 && m_itemRow < 0)
            enterProductCell(row);
    });

    // Page 1: payment types.
    auto* page1 = new QWidget(m_pages);
    auto* p1 = new QHBoxLayout(page1);
    m_payments = grid({QStringLiteral("S.No"), QStringLiteral("Tür Adı"), QStringLiteral("Tür Tanımı"), QStringLiteral("Açıklama"),
                       QString(), QString()},
                      {400, 2000, 4450, 4500, 2000, 0}, page1);
    m_payments->setColumnHidden(kPayIdColumn, true);
    p1->addWidget(m_payments, 3);
    m_payTypeList = new QLabel(page1);
    m_payTypeList->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    p1->addWidget(m_payTypeList, 1);
    m_pages->addWidget(page1);
    m_payEditor = new QLineEdit(m_payments->viewport());
    m_payEditor->hide();
    // Same order as in the product grid: close the old row, which resets m_payRow, then open the
    // new one.
    connect(m_payments, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (m_payRow >= 0 && (row != m_payRow || column != kPayTypeColumn))
            leavePayTypeCell();
        if (column == kPayTypeColumn && row >= 0 && m_payRow < 0)
            enterPayTypeCell(row);
    });

    // Page 2: the bulk import.
    auto* page2 = new QWidget(m_pages);
    auto* p2 = new QVBoxLayout(page2);
    const QStringList texts{
        QStringLiteral("LÜTFEN OKUYUN !"),
        QStringLiteral("Yemek sepeti entegrasyonunun sağlanabilmesi için bu yemeksepeti'nde tanmımlı bulunan tüm ürünlerinizin "
                       "Tavlo 'da kayıtlı bulunan ürünler ile birebir eşleştirilmiş olması gerekmektedir.  EŞLEŞTİRME İŞLEMİ "
                       "RAPORLAMA ÇALIŞMALARINIZIN BAŞARIMINI YÜKSELTECEKTİR."),
        QStringLiteral("Eşleştirme çalışmasına ihtiyaç duymuyorsanız, veya ürün listenizi Yemek Sepeti kayıtlarından aktararak "
                       "oluşturmak istiyorsanız, bu aracı kullanarak yemeksepeti'nde kayıtlı bulunan ürün tanımlarınızın "
                       "otomatik olarak Tavlo 'a aktarılmasını sağlayabilirsiniz."),
        QStringLiteral("Toplu Aktarım işlemi, karışıklığa sebep olmamak için boş bir departman üzerinden yürütülecektir. Program "
                       "içinde herhangi bir ürün tanımı bulunan bir departmana aktarım yapmaz! Eğer boş bir departmanınız yoksa "
                       "lütfen yeni bir departman oluşturup bu adıma tekrar gelin."),
        QStringLiteral("Ürün kayıtlarının aktarılacağı departmanı seçin !")};
    for (const QString& t : texts) {
        auto* label = new QLabel(t, page2);
        label->setWordWrap(true);
        p2->addWidget(label);
    }
    m_import = new QPushButton(QStringLiteral("Ürün kayıtlarını Yemek Sepetinde transfer et !"), page2);
    m_import->setStyleSheet(QStringLiteral("background-color: red; color: white"));
    connect(m_import, &QPushButton::clicked, this, &FormYSRelations::bulkImport);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), page2);
    connect(m_cancel, &QPushButton::clicked, this, [this] { showPage(0); });
    m_importList = new QLabel(page2);
    m_importList->setFrameShape(QFrame::Box);
    m_importList->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pages->addWidget(page2);

    m_save = new QPushButton(QStringLiteral("Kaydet"), this);
    connect(m_save, &QPushButton::clicked, this, &FormYSRelations::save);
    layout->addWidget(m_save, 0, Qt::AlignRight);

    // Opening: nothing editable until the platform answered.
    setChanged(false);
    m_products->hide();
    m_products->setEnabled(false);
    m_payments->hide();
    m_payments->setEnabled(false);
    m_itemEditor->hide();
    m_drop->hide();
    m_picker->hide();
    m_options->hide();
    m_noOptions->hide();
    m_duplicate->hide();
    m_stop->hide();
}

// Clears m_ready, so no cell can be opened until connected() sets it again. The label, the stop
// button and the cursor are set before the request starts, because connected() undoes them when
// the result comes in.
void FormYSRelations::ConnectToYS()
{
    m_ready = false;
    m_status->show();
    m_status->setText(m_webDomain + QStringLiteral(" bağlantısı sınanıyor.."));
    m_stop->show();
    setCursor(Qt::BusyCursor);
    m_logic.ConnectToYS([this](YSRelationsLogic::Connect_Status status, const QString& failure) {
        connected(status, failure);
    });
}

// Takes the result of the request. Failed and Cancelled leave only the status text on the window,
// followed by the failure message if there is one. Unanswered returns before the grids are filled,
// so m_ready stays false and the cells stay closed. In the remaining case the grids are filled
// before m_ready is set.
void FormYSRelations::connected(YSRelationsLogic::Connect_Status status, const QString& failure)
{
    unsetCursor();
    m_stop->hide();
    if (status == YSRelationsLogic::Connect_Status::Failed || status == YSRelationsLogic::Connect_Status::Cancelled) {
        m_content->hide();
        m_save->hide();
        if (status == YSRelationsLogic::Connect_Status::Cancelled)
            m_status->setText(m_webDomain + QStringLiteral(" bağlantısı iptal edildi."));
        else
            m_status->setText(m_webDomain + QStringLiteral(" bağlantı problemi. Lütfen internet bağlantınızı, servis "
                                                           "ayarlarınızı veya kullancı adı ve şifrenizi kontrol edin."));
        if (!failure.isEmpty())
            tell(failure);
        return;
    }
    if (status == YSRelationsLogic::Connect_Status::Unanswered)
        return;
    fillProductGrid();
    m_status->hide();
    m_products->show();
    fillPaymentGrid();
    m_payments->show();
    m_ready = true;
    // Shows the same page again for its side effect: showPage() enables the grids according to
    // m_ready, which has only now become true.
    showPage(currentPage());
}

// Copies the rows of m_logic into the grid at the same index. enterProductCell() and
// leaveProductCell() use the grid's row number as the index into m_logic, so the grid must not be
// sorted or filtered by itself. setItem() deletes the cell it replaces, so a cell pointer must not
// be kept across a refill.
void FormYSRelations::fillProductGrid()
{
    m_products->hide();
    const auto& rows = m_logic.productRows();
    m_products->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const YSRelationsLogic::Product_Row& r = rows[i];
        m_products->setItem(i, 0, cell(r.number, kGrey, true));
        m_products->setItem(i, 1, cell(r.name, kGrey));
        m_products->setItem(i, 2, cell(r.description, kGrey));
        m_products->setItem(i, 3, cell(r.title, kGrey));
        m_products->setItem(i, 4, cell(r.price, kGrey));
        QTableWidgetItem* item = cell(r.itemText);
        if (r.red)
            item->setForeground(kRed);
        m_products->setItem(i, kItemColumn, item);
        m_products->setItem(i, kIdColumn, cell(r.id));
    }
    m_products->show();
}

// Shows either the option grid or the label saying that the product has no options, never both.
void FormYSRelations::showProductOptions(const QString& productId)
{
    const QList<Platform_Option> options = m_logic.Product_Options(productId);
    m_options->setRowCount(int(options.size()));
    for (int i = 0; i < options.size(); ++i) {
        m_options->setItem(i, 0, cell(QString::number(i + 1), QColor(), true));
        m_options->setItem(i, 1, cell(options[i].Name));
        m_options->setItem(i, 2, cell(Regional::Pattern_Number(options[i].Price.toDouble(), QStringLiteral("#0.00"))));
    }
    m_options->setVisible(!options.isEmpty());
    m_noOptions->setVisible(options.isEmpty());
}

// Keeps grid row and m_logic row at the same index, as the product grid does; leavePayTypeCell()
// reads the row back by that index.
void FormYSRelations::fillPaymentGrid()
{
    const auto& rows = m_logic.paymentRows();
    m_payments->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const YSRelationsLogic::Payment_Row& r = rows[i];
        m_payments->setItem(i, 0, cell(r.number, QColor(), true));
        m_payments->setItem(i, 1, cell(r.name));
        m_payments->setItem(i, 2, cell(r.description));
        m_payments->setItem(i, 3, cell(r.commerceName));
        m_payments->setItem(i, kPayTypeColumn, cell(r.ownText));
        m_payments->setItem(i, kPayIdColumn, cell(r.id));
    }
}

// Opens the item editor over a product's cell and shows that product's options. It does nothing
// before the platform's data is there or for a row outside the grid. It does not close a cell that
// is already open; the caller must call leaveProductCell() first, as the cell-change handler does.
void FormYSRelations::enterProductCell(int row)
{
    if (!m_ready || row < 0 || row >= m_products->rowCount())
        return;
    m_products->setEnabled(false);
    showProductOptions(m_products->item(row, kIdColumn)->text());
    m_products->setEnabled(true);
    m_itemRow = row;
    // Starts from the item already related to the row, so leaving the cell without typing hands
    // the same item back to m_logic.
    m_editorItem = m_logic.productRows()[row].itemSequence;
    const QRect r = m_products->visualItemRect(m_products->item(row, kItemColumn));
    // Editor and drop button share the cell, with a pixel left free at the edge. For a cell at x
    // 100 that is 200 wide, the editor covers 101 to 282 and the button 283 to 299. The minimum of
    // 1 keeps the sizes positive when the column is very narrow.
    m_itemEditor->setGeometry(r.x() + 1, r.y() + 1, std::max(r.width() - 18, 1), std::max(r.height() - 2, 1));
    m_drop->setGeometry(r.x() + r.width() - 17, r.y() + 1, 17, std::max(r.height() - 2, 1));
    m_itemEditor->setText(m_products->item(row, kItemColumn)->text());
    m_itemEditor->selectAll();
    m_itemEditor->show();
    m_drop->show();
    m_itemEditor->setFocus();
}

// Looks the text up on each edit and keeps the found item in m_editorItem, which
// leaveProductCell() later hands over. A hit replaces the text with the one the lookup returned;
// without a hit the typed text stays, so the user can go on typing, and the item is 0.
void FormYSRelations::itemTyped(const QString& text)
{
    YSRelationsLogic::Item_Lookup found;
    try {
        found = m_logic.Find_Item(text);
    } catch (const DbError&) {
        found = {0, text}; // no item read: nothing is related
    }
    m_editorItem = found.sequence;
    if (found.sequence > 0)
        m_itemEditor->setText(found.text);
    // The relation typed here counts at once: "Kaydet" takes the open cell with it.
    setChanged(m_logic.changed() || m_logic.Changes_Product_Cell(m_itemRow, m_editorItem));
}

// Opens the picker, or closes it if it is already open. The picker is a child of the window, so
// the grid's position is mapped to window coordinates, and raise() puts it above its siblings. In
// a window 1100 wide it gets 680 pixels and ends 10 short of the right edge; at 600 the minimum of
// 300 applies instead of 180.
void FormYSRelations::togglePicker()
{
    if (m_picker->isVisible()) {
        m_picker->hide();
        return;
    }
    const QPoint top = m_products->mapTo(this, QPoint(0, 0));
    m_picker->setGeometry(410, top.y() + 16, std::max(width() - 420, 300), m_products->height());
    m_picker->BuildControls();
    m_picker->ShowItemList();
    m_picker->show();
    m_picker->raise();
}

// Treats a picked code as if it had been typed into the open cell. With no cell open there is no
// row to relate, so the pick only closes the picker.
void FormYSRelations::itemPicked(const QString& code)
{
    m_picker->hide();
    if (m_itemRow < 0)
        return;
    m_itemEditor->show();
    m_itemEditor->setText(code);
    itemTyped(code);
    m_itemEditor->setFocus();
}

// Closes the open product cell and hands its item and text to m_logic. Without an open cell it
// returns at once, so callers need not check first.
void FormYSRelations::leaveProductCell()
{
    if (m_itemRow < 0)
        return;
    const int row = m_itemRow;
    // Reset before anything else happens, so a call that comes in while the cell is being closed
    // finds no open cell and returns.
    m_itemRow = -1;
    const QString text = m_itemEditor->text();
    QTableWidgetItem* item = m_products->item(row, kItemColumn);
    item->setText(text);
    // Any earlier red is taken away first; it comes back below only if m_logic reports that the
    // item is related to another product as well. Only the row being left is recoloured here.
    item->setForeground(QColor(Qt::black));
    const bool duplicate = m_logic.Leave_Product_Cell(row, m_editorItem, text);
    setChanged(m_logic.changed());
    m_itemEditor->hide();
    m_drop->hide();
    m_picker->hide();
    if (duplicate) {
        m_duplicate->setText(QStringLiteral("\n\n\"") + text + QStringLiteral("\"\r\nBu ürün farklı bir ürünle daha ilişkilendirilmiş."
                                                                              "\r\nLütfen eşleştirmeleri kontrol edin"));
        m_duplicate->show();
        item->setForeground(kRed);
    } else {
        m_duplicate->hide();
    }
}

// Opens the pay type editor over the whole cell, as there is no drop button to leave room for. It
// refuses the same cases as enterProductCell().
void FormYSRelations::enterPayTypeCell(int row)
{
    if (!m_ready || row < 0 || row >= m_payments->rowCount())
        return;
    m_payRow = row;
    const QRect r = m_payments->visualItemRect(m_payments->item(row, kPayTypeColumn));
    m_payEditor->setGeometry(r.x() + 1, r.y() + 1, std::max(r.width() - 2, 1), std::max(r.height() - 2, 1));
    m_payEditor->setText(m_payments->item(row, kPayTypeColumn)->text());
    m_payEditor->selectAll();
    m_payEditor->show();
    m_payEditor->setFocus();
}

// Hands the typed pay type to m_logic, which sees it only at this point and not while it is being
// typed. The cell is then filled from the row in m_logic, so it shows what was kept and not
// necessarily what was typed.
void FormYSRelations::leavePayTypeCell()
{
    if (m_payRow < 0)
        return;
    const int row = m_payRow;
    m_payRow = -1;
    m_logic.Leave_Pay_Type_Cell(row, m_payEditor->text());
    m_payments->item(row, kPayTypeColumn)->setText(m_logic.paymentRows()[row].ownText);
    setChanged(m_logic.changed());
    m_payEditor->hide();
}

// Lets the keyboard walk through the products while the item editor has the focus. Moving the
// current cell is enough, since the cell-change handler closes the old row and opens the next. The
// keys are consumed even at the ends: with five rows, Down on row 4 does nothing. Otherwise Tab
// would move the focus on and Enter could press a button of the dialog.
bool FormYSRelations::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_itemEditor && event->type() == QEvent::KeyPress && m_itemRow >= 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = m_itemRow;
        if (key == Qt::Key_Up) {
            if (row > 0)
                m_products->setCurrentCell(row - 1, kItemColumn);
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (row < m_products->rowCount() - 1)
                m_products->setCurrentCell(row + 1, kItemColumn);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Switches the page, marks its tab and enables the grids according to m_ready. Code that changes
// m_ready calls it afterwards, even for the current page, to bring the grids into line. A page
// outside 0 to 2 is ignored.
void FormYSRelations::showPage(int page)
{
    if (page < 0 || page > 2)
        return;
    // Open cells are closed before the page changes, so their values reach m_logic and no editor
    // stays open on a hidden page.
    leaveProductCell();
    leavePayTypeCell();
    m_pages->setCurrentIndex(page);
    for (int i = 0; i < 3; ++i) {
        QPalette pal = m_tabs[size_t(i)]->palette();
        pal.setColor(QPalette::Button, i == page ? QColor(Qt::white) : kGrey);
        m_tabs[size_t(i)]->setPalette(pal);
    }
    m_products->setEnabled(m_ready && page == 0);
    m_payments->setEnabled(m_ready && page != 0);
}

int FormYSRelations::currentPage() const
{
    return m_pages->currentIndex();
}

void FormYSRelations::setChanged(bool on)
{
    m_save->setEnabled(on);
}

// Closes open cells so that their values are saved too, then lets m_logic write. m_ready is off
// meanwhile, so no cell can be opened. After a failure the window stays open and the changes can
// be saved again; after a success it closes as accepted.
void FormYSRelations::save()
{
    leaveProductCell();
    leavePayTypeCell();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_ready = false;
    m_products->setEnabled(false);
    const QString failure = m_logic.Save();
    m_ready = true;
    showPage(currentPage());
    // Override cursors are stacked, so this must match the one set above. It comes before the
    // message so that the box is not shown under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        tell(QStringLiteral("İlişkilendirmeler kaydedilemedi.\r\n") + failure);
        return;
    }
    setChanged(false);
    // Tells done() to skip the question about unsaved changes.
    m_accepting = true;
    accept();
}

// Checks the chosen department first and imports only if nothing stands in the way. A failed check
// or an unsuitable department ends in a message, and the user stays on the page and can choose
// another department.
void FormYSRelations::bulkImport()
{
    m_ready = false;
    m_products->setEnabled(false);
    // Hands over an item still being edited, so that the check below already counts that product's
    // relation.
    leaveProductCell();
    YSRelationsLogic::Import_Check check = YSRelationsLogic::Import_Check::Nothing_Unrelated;
    QString failure;
    try {
        check = m_logic.Check_Import(m_department->Value());
    } catch (const DbError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty())
        tell(failure);
    else if (check == YSRelationsLogic::Import_Check::Nothing_Unrelated)
        tell(QStringLiteral("Transfer edilebilecek herhangi bir kayıt bulunamadı. Tüm ürünleriniz ilişkilendirilmiş durumda"));
    else if (check == YSRelationsLogic::Import_Check::No_Department)
        tell(QStringLiteral("Lütfen boş bir departman seçin."));
    else if (check == YSRelationsLogic::Import_Check::Department_Not_Empty)
        tell(QStringLiteral("Lütfen boş bir departman seçin. Bu departmanda bazı ürün kayıtları bulundu."));
    else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_importList->show();
        // The callback puts the newest product at the top of the list. Handling events there
        // repaints the list while the import is still running; user input is left out, so no click
        // can start something else in between.
        failure = m_logic.Import_Unrelated_Products(m_department->Value(), [this](const Platform_Product& p) {
            m_importList->setText(p.Name + QStringLiteral(" (") + p.Id + QStringLiteral(")\r\n") + m_importList->text());
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        QApplication::restoreOverrideCursor();
        if (failure.isEmpty()) {
            setChanged(false);
            tell(QStringLiteral("Ürün aktarımı tamamlandı."));
            fillProductGrid();
            // Must be set before showPage(0), which would otherwise leave the refilled product
            // grid disabled.
            m_ready = true;
            showPage(0);
        } else {
            tell(QStringLiteral("Ürün aktarımı yapılamadı.\r\n") + failure);
        }
    }
    m_ready = true;
    showPage(currentPage());
}

void FormYSRelations::tell(const QString& text)
{
    if (m_env.tell)
        m_env.tell(QStringLiteral("Tavlo"), text);
    else
        QMessageBox::information(this, QStringLiteral("Tavlo"), text);
}

// accept() and reject() both end here, and so does closing the window by its title bar, so the
// question about unsaved changes is needed only once. Answering No returns without calling the
// base class, which keeps the dialog open.
void FormYSRelations::done(int result)
{
    // Closed while the platform is asked: the wait is given up.
    m_logic.Cancel_Connect();
    if (!m_accepting && m_logic.changed()) {
        const QString question = QStringLiteral("Değişiklikler henüz kaydedilmedi.\r\nGerçekten çıkmak istiyor musunuz?");
        const bool leave = m_env.ask ? m_env.ask(QStringLiteral("Ordolin"), question)
                                     : QMessageBox::question(this, QStringLiteral("Ordolin"), question,
                                                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!leave)
            return;
    }
    QDialog::done(result);
}
