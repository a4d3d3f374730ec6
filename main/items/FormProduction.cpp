/*
 * Lets the user pick a product and a quantity, shows the exploded recipe in a read-only grid and
 * books the production on request. Text typed in either box goes straight to m_logic, which holds
 * the item, the recipe lines and the figures; fillGrid then draws the grid from there. The create
 * button follows Can_Create after each text change. Create goes from the refusal check to the
 * writing, the callback and the closing; a refusal or a failed write leaves the window open.
 */
#include "FormProduction.h"

#include "GridCell.h"
#include "MoneyText.h"
#include "PravikContext.h"

#include "DbError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Only the bare pointer of the connection is taken, so ctx has to keep that connection alive as
// long as a window built from this environment works with it.
ProductionLogic::Environment FormProduction::Environment_Of(PravikContext& ctx, std::function<QDate()> today)
{
    ProductionLogic::Environment env;
    env.Db = ctx.DB_Connection.get();
    env.Today = std::move(today);
    env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    env.Auto_Assigned_Account = ctx.Auto_Assigned_Account;
    return env;
}

FormProduction::FormProduction(ProductionLogic::Environment env, std::function<void()> created, QWidget* parent)
    : QWidget(parent, Qt::Window), m_logic(std::move(env)), m_created(std::move(created))
{
    setWindowTitle(QStringLiteral("Üretim"));
    auto* box = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_item = new QLineEdit(this);
    m_qty = new QLineEdit(this);
    head->addRow(QStringLiteral("Üretim Nesnesi"), m_item);
    head->addRow(QStringLiteral("Üretim Miktarı"), m_qty);
    box->addLayout(head);
    m_grid = new QTableWidget(0, Col_Count, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("S.No"), QStringLiteral("Üretim Donesi (Ürün/Hizmet)"),
                                       QStringLiteral("Girdi Çarpanı"), QStringLiteral("Fire Çarpanı"),
                                       QStringLiteral("Topl.Çarpan"), QStringLiteral("Miktar"), QStringLiteral("Brm.Fiyat"),
                                       QStringLiteral("Maliyet")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The number columns as wide as their texts, the raw material takes the rest (with the
    // default widths it was squeezed to a few letters).
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all sections, which would set this column back to its content
    // width.
    m_grid->horizontalHeader()->setSectionResizeMode(Col_Material, QHeaderView::Stretch);
    box->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_create = new QPushButton(QStringLiteral("Üretim Stok Fişi Oluştur"), this);
    buttons->addWidget(m_create);
    box->addLayout(buttons);
    resize(760, 480);

    connect(m_item, &QLineEdit::textChanged, this, &FormProduction::itemChanged);
    connect(m_qty, &QLineEdit::textChanged, this, &FormProduction::quantityChanged);
    connect(m_create, &QPushButton::clicked, this, &FormProduction::Create);
    m_item->clear();
    // Called by hand, because clearing an already empty box emits no textChanged. The quantity
    // text set next does emit the signal and so runs quantityChanged.
    itemChanged(QString());
    m_qty->setText(QStringLiteral("0.000000"));
}

// Starts each change from the locked state, grid hidden and quantity disabled, and unlocks only
// when the logic finds an item. A database error leaves found false, so it ends locked as well,
// after its message.
void FormProduction::itemChanged(const QString& text)
{
    m_grid->hide();
    m_qty->setEnabled(false);
    m_qty->setStyleSheet(QStringLiteral("background: rgb(240, 240, 240);"));
    bool found = false;
    try {
        found = m_logic.Item_Text_Changed(text);
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
    }
    m_create->setEnabled(m_logic.Can_Create());
    if (!found)
        return;
    const QString shown = m_logic.Item.User_Code + u' ' + m_logic.Item.Description;
    // Completes a typed code, so A1 becomes "A1 Ekmek". Signals are blocked because setText would
    // otherwise emit textChanged and run this method again from inside itself; an equal text is
    // not set, which leaves the cursor where it is.
    if (m_item->text() != shown) {
        const QSignalBlocker block(m_item);
        m_item->setText(shown);
    }
    fillGrid();
    m_grid->show();
    m_qty->setEnabled(true);
    m_qty->setStyleSheet(QStringLiteral("background: white;"));
    m_create->setEnabled(m_logic.Can_Create());
}

void FormProduction::quantityChanged(const QString& text)
{
    m_logic.Quantity_Text_Changed(text);
    fillGrid();
    m_create->setEnabled(m_logic.Can_Create());
}

void FormProduction::fillGrid()
{
    const QLocale& l = m_logic.locale();
    // Factors and quantities are written without group separators, the cost with them: in the
    // Turkish locale 1234.5 reads 1234,500000 in the first case and 1.234,500000 in the second.
    QLocale plain = l;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // One row more than there are lines: three lines give four rows, the last with blank cells.
    // Each pass sets new items, and the table deletes the ones they replace.
    m_grid->setRowCount(int(m_logic.Lines.size()) + 1);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const bool line = r < int(m_logic.Lines.size());
        for (int c = 0; c < Col_Count; ++c) {
            QString text;
            if (line) {
                const ItemRecipeLogic::Line& x = m_logic.Lines[size_t(r)];
                switch (c) {
                case Col_No: text = QString::number(r + 1); break;
                case Col_Material: text = x.Text(); break;
                case Col_Usage: text = plain.toString(double(x.Usage), 'f', 6); break;
                case Col_Loss: text = plain.toString(double(x.Loss), 'f', 6); break;
                case Col_Factor: text = plain.toString(double(x.Quantity()), 'f', 6); break;
                case Col_Quantity: text = plain.toString(m_logic.Line_Quantity(x), 'f', 6); break;
                case Col_Price: text = MoneyText::Text(x.Price, MoneyText::Locale_Format(l)); break;
                case Col_Cost: text = l.toString(m_logic.Line_Cost(x).toDouble(), 'f', 6); break;
                default: break;
                }
            }
            auto* item = Grid_Cell(text, false, c == Col_Quantity || c == Col_Cost ? kGridBlue : kGridGrey);
            item->setTextAlignment((c == Col_Material ? Qt::AlignLeft : c == Col_No ? Qt::AlignHCenter : Qt::AlignRight)
                                   | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
}

bool FormProduction::Create()
{
    if (!m_logic.Can_Create())
        return false;
    if (const auto refusal = m_logic.Create_Refusal(); refusal != ProductionLogic::Refusal::None) {
        const QString item = u'"' + m_logic.Item.User_Code + u' ' + m_logic.Item.Description + u'"';
        // Every refusal other than No_Recipe gets the text about the production method, so a
        // further Refusal value needs its own branch.
        const QString text = refusal == ProductionLogic::Refusal::No_Recipe
            ? QStringLiteral("%1 ürününün üretim reçetesi yok; üretim fişi oluşturulmadı.\r\n"
                             "Hammaddelerini ürün kartının \"Üretim Reçetesi\" sayfasında girin.").arg(item)
            : QStringLiteral("%1 ürününün üretim şekli seçilmemiş; üretim fişi oluşturulmadı.\r\n"
                             "Ürün kartının \"Üretim Reçetesi\" sayfasında \"Birleştirme\" ya da \"Ayrıştırma\" seçin.")
                  .arg(item);
        QMessageBox::warning(this, QStringLiteral("Ordolin"), text);
        return false;
    }
    ProductionLogic::Created out;
    try {
        out = m_logic.Create();
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), e.message());
        return false;
    }
    // A result without a product fiche counts as not written: no callback, and the window stays
    // open.
    if (out.Product_Fiche == 0)
        return false;
    // The callback may be empty, and calling an empty std::function throws.
    if (m_created)
        m_created();
    close();
    return true;
}
