/*
 * Builds the order editing form and carries values between its widgets and the order logic it is
 * given. Typed input goes through changed(), which has readHeader copy the header widgets into
 * m_logic.Header, marks the order changed and lets enableCommands set the buttons; showHeader and
 * showLines carry the logic's state back to the screen. While the form writes to its own widgets,
 * m_filling is set so that their change signals are not taken for input. The constructor builds
 * all parts before it connects them, and only then clears the form for its first use. Saving,
 * loading and deleting are done by the logic; the form asks the questions around them and tells
 * the host through signals.
 */
#include "UCOrderEdit.h"

#include "Database.h"
#include "MoneyText.h"
#include "Regional.h"
#include "UCCustomerSelector.h"
#include "UCItemSelector.h"
#include "UCListSelector.h"
#include "UCLocationText.h"

#include "OrderEditLayout.h"
#include "SearchStrip.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Amount_Text(Money m)
{
    return MoneyText::Text(m, MoneyText::Grouped());
}

QString Quantity_Text(float q)
{
    // Seven significant digits are about what a float holds. A quantity of 0.1 becomes
    // 0.10000000149 as a double, and with seven digits it still reads "0,1".
    return Regional::Turkish().toString(double(q), 'g', 7);
}

// Pads with zeros to at least three digits, the form of the selectors' keys such as "000": 7 gives
// "007", and 1234 stays "1234". readHeader turns the key back into a number with toLong.
QString Key3(long value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

// "1.234,50", "12,5" or "12.5"; false for anything else.
bool Amount_Of(const QString& text, Money& out)
{
    const std::optional<Money> read = MoneyText::Parse(text, MoneyText::Typed(false));
    // On unreadable text the result is zero, not the value it had before, so a caller that wants
    // to keep an old amount must look at the return value first.
    out = read.value_or(Money());
    return read.has_value();
}

void Paint(QLineEdit* field, const QColor& color)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Text, color);
    field->setPalette(p);
}

// Gives an invalid QDate for text that does not match the short date format, an empty field
// included. checkField tests for that, and readHeader stores it in the header as it is.
QDate Date_Of(const QString& text)
{
    return QDate::fromString(text.trimmed(), QLatin1String(Regional::kShortDateFormat));
}

} // namespace

void UCOrderEdit::buildHeaderPage()
{
    // The header area: the header page in a scroll area, or the hint while no order is open.
    m_headerArea = new QWidget(this);
    m_headerArea->setObjectName(QStringLiteral("pCont2"));
    m_headerArea->setStyleSheet(QStringLiteral("#pCont2 { background: white; border: 1px solid rgb(192, 192, 192); }"));
    m_scroll = new QScrollArea(m_headerArea);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page is made without a parent; setWidget at the end of this method hands it to the
    // scroll area, which then owns it.
    m_page = new QWidget;
    m_hint = new QLabel(m_headerArea);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFont(QFont(QStringLiteral("Verdana"), 12));
    m_hint->setStyleSheet(QStringLiteral("color: rgb(144, 144, 144); background: transparent;"));

    auto* header = new QGridLayout(m_page);
    int row = 0;
    // The text fields must exist before the rows are built, since buildOrderRows places them by
    // their index.
    for (auto& t : m_text)
        t = new QLineEdit(m_page);

    buildOrderRows(header, row);
    buildCollectionRows(header, row);
    // The empty row after the last one takes up spare height, so the rows above keep together at
    // the top.
    header->setRowStretch(row, 1);
    // The scroll area resizes the page to its own size but not below this minimum, and that is
    // when the scroll bar is needed. The size hint counts only once the rows are in, so this stays
    // after both build calls.
    m_page->setMinimumHeight(std::max(OrderEditLayout::kPageHeight, m_page->sizeHint().height()));
    m_scroll->setWidget(m_page);
}

// Adds one row and moves `row` on to the next. Without a second widget the first one spans columns
// 1 and 2; with one, each gets its own column. The label is returned so that a caller can hide the
// row, which needs both the label and the widgets hidden.
QLabel* UCOrderEdit::headerRow(QGridLayout* header, int& row, const QString& caption, QWidget* w, QWidget* second)
{
    auto* label = new QLabel(caption, m_page);
    header->addWidget(label, row, 0);
    header->addWidget(w, row, 1, 1, second ? 1 : 2);
    if (second)
        header->addWidget(second, row, 2);
    ++row;
    return label;
}

void UCOrderEdit::buildOrderRows(QGridLayout* header, int& row)
{
    // The service style changes nothing but captions in this method; the fields and their order
    // are the same in both styles.
    const bool service = m_sources.Service_Style;
    const auto addRow = [&](const QString& caption, QWidget* w, QWidget* second = nullptr) {
        return headerRow(header, row, caption, w, second);
    };
    m_customer = new UCCustomerSelector(m_db, m_sources.Phone_Display_Mask, m_sources.Phone_Valid_Masks, m_page);
    addRow(QStringLiteral("Müşteri :"), m_customer);
    m_status = new UCListSelector(m_page);
    m_status->setSource(m_sources.Status_List);
    m_status->setValue(QStringLiteral("0"));
    addRow(QStringLiteral("Aşama :"), m_status);
    m_courier = new UCListSelector(m_page);
    m_courier->setSource(m_sources.Porter_List);
    m_courier->setValue(QStringLiteral("000"));
    addRow(service ? QStringLiteral("Servis Elemanı :") : QStringLiteral("Teslimatçı / Araç :"), m_courier);
    m_group = new UCListSelector(m_page);
    // Entries are "key|caption" separated by tabs. The tab is added only when there are dispatch
    // groups, so that an empty list does not leave an empty entry behind "000|Derhal Sevk".
    m_group->setSource(QStringLiteral("000|Derhal Sevk")
                       + (m_sources.Dispatch_List.isEmpty() ? QString() : QLatin1Char('\t') + m_sources.Dispatch_List));
    m_group->setValue(QStringLiteral("000"));
    QLabel* groupLabel = addRow(QStringLiteral("Sevkiyat Grubu :"), m_group);
    if (!m_sources.Dispatch_Mode) {
        // Without dispatch groups the courier is chosen here and the group row is not shown.
        m_group->hide();
        groupLabel->hide();
    }
    m_payMethod = new UCListSelector(m_page);
    m_payMethod->setSource(m_sources.Pay_Type_List);
    m_payMethod->setValue(QStringLiteral("0"));
    addRow(QStringLiteral("Tercih Edilen Ödeme Şekli :"), m_payMethod);
    addRow(service ? QStringLiteral("Servis Adresi :") : QStringLiteral("Teslimat Adresi :"), m_text[Address]);
    addRow(QStringLiteral("Adres Tarifi :"), m_text[AddressDescription]);
    QLabel* piecesLabel = addRow(service ? QStringLiteral("Servis Talebi Detayı") : QStringLiteral("Adet"), m_text[Pieces]);
    // The field is hidden but still there, so showHeader and readHeader can go on using it and the
    // stored text passes through unchanged.
    if (!m_sources.Collection_Detail_Module && !m_sources.Scan_Pieces) {
        piecesLabel->hide();
        m_text[Pieces]->hide();
    }
    addRow(service ? QStringLiteral("Servis Talep Zamanı :") : QStringLiteral("Sipariş Zamanı :"), m_text[ActionDate],
           m_text[OrderTime]);
    // The delivery window and its recalculate button share the third column, so they are wrapped
    // in a widget of their own that headerRow can place as the second one.
    auto* window = new QWidget(m_page);
    auto* windowRow = new QHBoxLayout(window);
    windowRow->setContentsMargins(0, 0, 0, 0);
    m_recalc = new QPushButton(QStringLiteral("↻"), window);
    m_recalc->setToolTip(QStringLiteral("Hedef teslim tarihini yeniden hesapla"));
    // Check_Target_Time shows the button when the logic finds the target out of date.
    m_recalc->hide();
    windowRow->addWidget(m_text[TargetWindow], 1);
    windowRow->addWidget(m_recalc);
    addRow(QStringLiteral("Teslimat Planı:"), m_text[TargetDate], window);
    addRow(QStringLiteral("Sipariş Notu :"), m_text[Note]);
    addRow(QStringLiteral("İptal Sebebi :"), m_text[CancelReason]);
    addRow(QStringLiteral("Şikayet Notu :"), m_text[ComplaintNote]);
    m_location = new UCLocationText(m_page);
    addRow(QStringLiteral("Coğrafi Konum:"), m_location);
    m_delivery = new QLabel(m_page);
    addRow(service ? QStringLiteral("Müdahale Zamanı ve Süresi :") : QStringLiteral("Teslimat Zamanı ve Süresi:"),
           m_delivery);
}

void UCOrderEdit::buildCollectionRows(QGridLayout* header, int& row)
{
    const bool service = m_sources.Service_Style;
    const auto addRow = [&](const QString& caption, QWidget* w) { return headerRow(header, row, caption, w); };
    m_collected = new QCheckBox(QStringLiteral("Tahsil Edildi"), m_page);
    // The check box has no label, so it is placed without headerRow and must move `row` on by
    // itself.
    header->addWidget(m_collected, row++, 1);
    m_collectionPanel.push_back(m_collected);
    for (int i = 0; i < 9; ++i) {
        m_pay[size_t(i)] = new QLineEdit(m_page);
        // The boxes open only while the order is marked as collected; showHeader sets this from
        // the header each time.
        m_pay[size_t(i)]->setEnabled(false);
        // A payment type without a name still gets its box, hidden and outside the layout. Box i
        // therefore stands for Payments[i] throughout, and showHeader can fill all nine without
        // asking which are in use.
        if (m_sources.Pay_Type_Names[size_t(i)].trimmed().isEmpty()) {
            m_pay[size_t(i)]->hide();
            continue;
        }
        m_collectionPanel.push_back(
            addRow(m_sources.Pay_Type_Names[size_t(i)] + QStringLiteral(" :"), m_pay[size_t(i)]));
        m_collectionPanel.push_back(m_pay[size_t(i)]);
    }
    // The panel list holds the check box and the labels and boxes of the named types, so this
    // hides the whole collection part. The total and the balance are added below and are not in
    // the list; they stay visible.
    if (!m_sources.Collection_Detail_Module)
        for (QWidget* w : m_collectionPanel)
            w->hide();
    m_total = new QLabel(m_page);
    addRow(service ? QStringLiteral("Toplam Servis Tutarı :") : QStringLiteral("Sipariş Toplamı :"), m_total);
    m_balance = new QLabel(m_page);
    addRow(service ? QStringLiteral("Servis Bakiyesi :") : QStringLiteral("Sipariş Bakiyesi :"), m_balance);
}

void UCOrderEdit::buildLinesGrid()
{
    m_slider = new QFrame(this);
    m_slider->installEventFilter(this);
    m_grid = new QTableWidget(0, ColumnCount, this);
    const std::array<QString, 3>& captions = m_logic.Lines.settings().Quantity_Captions;
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Açıklama"), QStringLiteral("Porsiyon/Ölçü"),
                                       captions[0], captions[1], captions[2], QStringLiteral("Birim Fiyat"),
                                       QStringLiteral("İskonto"), QStringLiteral("Tutar")});
    // Without the units nothing is read by the tills' rule.
    m_grid->setColumnHidden(ColPortion, m_logic.Lines.settings().Profile == nullptr);
    // A quantity column with a blank caption is hidden but keeps its index, so the column
    // arithmetic in showLines and cellCommitted holds with any set of captions.
    for (int k = 0; k < 3; ++k)
        m_grid->setColumnHidden(ColQuantity + k, captions[size_t(k)].trimmed().isEmpty());
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    m_share = OrderEditLayout::Initial_Share(m_sources.Order_Detail_Module);
    if (m_sources.Order_Detail_Module) {
        m_slider->setCursor(Qt::SizeVerCursor);
        m_slider->setFrameShape(QFrame::HLine);
    } else {
        // Without the detail module the grid is only hidden. It must still exist, because
        // showLines fills it and selectedLines reads its selection in either case.
        m_grid->hide();
    }
    m_picker = new UCItemSelector(&m_db, this);
    m_picker->setOpenItemProperties(true);
    m_picker->hide();
}

void UCOrderEdit::connectFields()
{
    // Field changes.
    connect(m_customer, &UCCustomerSelector::CustomerChanged, this, &UCOrderEdit::customerChosen);
    connect(m_customer, &UCCustomerSelector::TextChange, this, &UCOrderEdit::changed);
    // Zero and negative numbers are stopped here. The signal for no customer comes from the next
    // connection, which sends -32767, a value that this check would not let through.
    connect(m_customer, &UCCustomerSelector::LocateCustomer, this, [this](long c) {
        if (c > 0)
            emit LocateCustomer(c);
    });
    connect(m_customer, &UCCustomerSelector::LocateWithoutCustomer, this, [this] { emit LocateCustomer(-32767); });
    connect(m_status, &UCListSelector::ValueChanged, this, &UCOrderEdit::changed);
    connect(m_payMethod, &UCListSelector::ValueChanged, this, &UCOrderEdit::changed);
    connect(m_courier, &UCListSelector::ValueChanged, this, [this] {
        if (m_filling)
            return;
        readHeader();
        m_logic.Courier_Chosen(m_courier->Value().toLong());
        changed();
        m_status->setValue(QString::number(m_logic.Header.Status));
    });
    connect(m_group, &UCListSelector::ValueChanged, this, [this] {
        if (m_filling)
            return;
        m_logic.Header.Dispatch_Group = m_group->Value().toLong();
        changed();
        m_courier->setEnabled(m_logic.Courier_Selector_Enabled());
    });
    connect(m_location, &UCLocationText::LocationChanged, this, &UCOrderEdit::changed);
    // textEdited comes from typing and not from setText, so filling the fields from the header
    // does not mark the order as changed.
    for (QLineEdit* t : m_text)
        connect(t, &QLineEdit::textEdited, this, &UCOrderEdit::changed);
    // The date and time checks follow the change, on every key and on leaving the field.
    for (int f : {ActionDate, OrderTime, TargetDate}) {
        // Connected after changed(), and Qt calls slots in the order of their connection, so the
        // header already holds the new text when the check runs. The event filter adds the same
        // check on leaving the field.
        connect(m_text[size_t(f)], &QLineEdit::textEdited, this, [this, f] { checkField(f); });
        m_text[size_t(f)]->installEventFilter(this);
    }
    connect(m_recalc, &QPushButton::clicked, this, &UCOrderEdit::recalcClicked);
    for (int i = 0; i < 9; ++i) {
        QLineEdit* box = m_pay[size_t(i)];
        // Typing marks the order as changed, but the amount itself is not stored yet: readHeader
        // does not read the payment boxes. It reaches the header through Set_Payment when editing
        // finishes.
        connect(box, &QLineEdit::textEdited, this, [this] {
            changed();
            showTotals();
        });
        connect(box, &QLineEdit::editingFinished, this, [this, box, i] {
            Money m;
            // Text that is not an amount counts as zero, so clearing a box removes the payment.
            if (!Amount_Of(box->text(), m))
                m = Money();
            QString refusal;
            if (!m_logic.Set_Payment(i, m, &refusal)) {
                message(refusal);
                // A refused amount is replaced by the one still in the header, so the box never
                // goes on showing a payment that the order does not hold.
                m = m_logic.Header.Payments[size_t(i)];
            }
            const QSignalBlocker block(box);
            box->setText(MoneyText::Text(m, MoneyText::Plain()));
            showTotals();
        });
    }
    // clicked comes only from the user, so setChecked in showHeader does not lead back here. The
    // header is read first to keep what was typed, and showHeader comes last because it opens or
    // closes the payment boxes and shows the amounts.
    connect(m_collected, &QCheckBox::clicked, this, [this](bool on) {
        readHeader();
        m_logic.Set_Collected(on);
        changed();
        showHeader();
    });
}

void UCOrderEdit::connectLines()
{
    // Lines.
    connect(m_grid, &QTableWidget::cellChanged, this, &UCOrderEdit::cellCommitted);
    connect(m_picker, &UCItemSelector::HideMe, m_picker, &QWidget::hide);
    connect(m_picker, &UCItemSelector::ItemSelected, this, [this](int row, const QString& item, const QString& mask) {
        // The picker sends "I" in front of the code, and mid(1) takes it off: "I1024" is entered
        // as "1024".
        m_logic.Lines.Item_Selected(row, item.mid(1), mask);
        m_picker->hide();
        changed();
        showLines();
    });
    m_logic.Lines.TotalChanged = [this](Money) { showTotals(); };
}

void UCOrderEdit::answerQuestions()
{
    // The logic's questions, unless its owner answers them already.
    const QString ordolin = QStringLiteral("Ordolin");
    const QString tracking = QStringLiteral("Pravik Sipariş Takibi");
    // Each answer calls ask() when the question comes up, not now, so an m_ask set after
    // construction still replaces the message box.
    OrderEditLogic::Questions& q = m_logic.Ask;
    if (!q.Save_Closed_Order)
        q.Save_Closed_Order = [this, tracking] {
            return ask(tracking, QStringLiteral("Bu sipariş kapatılmış (teslim-tahsil edilmiş veya iptal edilmiş) olarak "
                                                "gözüküyor\nSiparişi güncellemeniz hesaplarınızın bozulmasına sebep "
                                                "olabilir\nYine de kaydetmek istiyor musunuz?"));
        };
    if (!q.Mark_Delivered)
        q.Mark_Delivered = [this, ordolin] {
            return ask(ordolin, QStringLiteral("Sipariş \"Tahsil Edilmiş\" fakat \"Teslim Edilmemiş\" olarak gözüküyor."
                                               "\n\nSiparişin durumu \"Teslim Edildi\" olarak değiştirmek istiyor "
                                               "musunuz?"));
        };
    if (!q.Confirm_Delete)
        q.Confirm_Delete = [this, ordolin](const QString& text) { return ask(ordolin, text); };
    if (!q.Delete_Closed_Order)
        q.Delete_Closed_Order = [this, tracking] {
            return ask(tracking, QStringLiteral("Bu sipariş kapatılmış (teslim-tahsil edilmiş veya iptal edilmiş) olarak "
                                                "gözüküyor\nSiparişi silmeniz tahsilat kaydının da silinmesine sebep "
                                                "olacaktır.\nYine de silmek istiyor musunuz?"));
        };
}

// The order of the steps matters: buildPrintPanel disables a button that buildToolbar makes, the
// connections need both ends, and Init_FormFields and Arrange_Controls use nearly every part. The
// customer default command comes last because it is added to the line menu built here.
UCOrderEdit::UCOrderEdit(OrderEditLogic& logic, Database& db, const Sources& sources, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_db(db), m_sources(sources)
{
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(back);

    buildHeaderPage();
    buildLinesGrid();
    buildToolbar();
    buildSearch();
    buildPrintPanel();
    buildAlert();

    connectFields();
    connectLines();
    answerQuestions();

    // The picker opens on a double click of an item cell, for that row.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != ColItem || m_logic.Lines.settings().Console_Mode)
            return;
        // The empty row at the end has no line behind it, so Line(row) must not be called for it;
        // the picker then opens with no item and no options.
        const bool real = row < m_logic.Lines.Count();
        m_picker->SetItemList(row, real ? m_logic.Lines.Line(row).Item_Code : QString(),
                              real ? m_logic.Lines.Line(row).Option_Mask : QString());
        m_picker->raise();
        m_picker->show();
        m_picker->setFocus();
    });

    // The lines' commands: the right button's menu, and the Delete key for the selected lines.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lineMenu = new QMenu(this);
    m_lineActions[0] = m_lineMenu->addAction(QStringLiteral("Kopyala"), this, [this] {
        // The copied lines stay in m_copied when another order is loaded or started, so they can
        // be pasted there.
        m_copied = m_logic.Lines.Copy(selectedLines());
    });
    m_lineActions[1] = m_lineMenu->addAction(QStringLiteral("Yapıştır"), this, [this] {
        m_logic.Lines.Paste(m_copied);
        changed();
        showLines();
    });
    m_lineMenu->addSeparator();
    m_lineActions[2] = m_lineMenu->addAction(QStringLiteral("Sil"), this, [this] { deleteLines(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool editable = m_logic.Lines_Editable();
        const std::vector<int> chosen = selectedLines();
        bool anyItem = false;
        // selectedLines leaves out the empty last row, so Line(r) is valid for each of these rows.
        // Copying needs at least one item among them, while deleting takes any kind of line.
        for (int r : chosen)
            anyItem = anyItem || m_logic.Lines.Line(r).Is_Item();
        m_lineActions[0]->setEnabled(editable && anyItem);
        m_lineActions[1]->setEnabled(editable && !m_copied.empty());
        m_lineActions[2]->setEnabled(editable && !chosen.empty());
        // For a scrolling view such as the grid, Qt gives the position relative to the viewport.
        // Mapping from the grid itself would put the menu off by the size of the headers.
        m_lineMenu->popup(m_grid->viewport()->mapToGlobal(at));
    });

    Init_FormFields();
    Arrange_Controls();
    addCustomerDefaultCommand();
}

// Returns the line numbers sorted and without repeats. The selection has one index for each cell,
// so cells in rows 2, 0 and 0 give 2, 0, 0 and in the end 0, 2. Sorting must come first, as
// std::unique drops only equal neighbours. With no line selected, the current row is taken; the
// empty last row is left out both ways.
std::vector<int> UCOrderEdit::selectedLines() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedIndexes())
        if (i.row() < m_logic.Lines.Count())
            rows.push_back(i.row());
    if (rows.empty() && m_grid->currentRow() >= 0 && m_grid->currentRow() < m_logic.Lines.Count())
        rows.push_back(m_grid->currentRow());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void UCOrderEdit::deleteLines()
{
    // The menu already disables its command, but the Delete key comes here straight from
    // eventFilter, so the check is needed here too.
    if (!m_logic.Lines_Editable())
        return;
    const std::vector<int> rows = selectedLines();
    if (rows.empty())
        return;
    const bool one = rows.size() == 1;
    if (!ask(one ? QStringLiteral("Ordolin") : QStringLiteral("Toplu Satır Silme"),
             one ? QStringLiteral("Bu satırı silmek istiyor musunuz?")
                 : QStringLiteral("Seçilen satırlar silinecektir. Onaylıyor musunuz?")))
        return;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        m_logic.Lines.Remove_Line(*r);
    changed();
    showLines();
}

void UCOrderEdit::addCustomerDefaultCommand()
{
    m_lineMenu->addSeparator();
    m_customerDefault = m_lineMenu->addAction(QStringLiteral("Müşteri varsayılanı ata"), this,
                                              &UCOrderEdit::setCustomerDefault);
    m_customerDefault->setEnabled(false);
    // The current row and the state of the order change between openings, so the command is
    // enabled or disabled anew each time the menu is about to show.
    connect(m_lineMenu, &QMenu::aboutToShow, this, [this] {
        m_customerDefault->setEnabled(m_logic.Lines_Editable()
                                      && m_logic.Can_Set_Customer_Default(m_grid->currentRow()));
    });
}

void UCOrderEdit::setCustomerDefault()
{
    const int row = m_grid->currentRow();
    // Line(row) is read for the question below, so the row must pass this test first; it may be -1
    // when the grid has no current cell.
    if (!m_logic.Lines_Editable() || !m_logic.Can_Set_Customer_Default(row))
        return;
    if (!ask(QStringLiteral("PRV"), QStringLiteral("\"%1\"\nÜrünün müşteriye varsayılan ürün olarak atanmasını "
                                                  "istiyor musunuz ?")
                                        .arg(m_logic.Lines.Line(row).Caption())))
        return;
    // Only a failure is reported; any other result stays silent. The order itself is not marked as
    // changed by this command.
    if (const OrderEditLogic::Result r = m_logic.Set_Customer_Default(row); r.Status == OrderEditLogic::Outcome::Failed)
        message(r.Message);
}

void UCOrderEdit::buildToolbar()
{
    const bool service = m_sources.Service_Style;
    m_new = new QPushButton(service ? QStringLiteral("Yeni Talep") : QStringLiteral("Yeni Sipariş"), this);
    m_delete = new QPushButton(service ? QStringLiteral("     Talep Sil") : QStringLiteral("Sil"), this);
    if (m_logic.Lines.settings().Console_Mode)
        m_new->hide();
    // The index is the button's role in the rest of the form: 0 save, 1 save and new, 2 cancel, 3
    // previous, 4 next, 5 print. A double ampersand shows as one, since a single one would mark a
    // shortcut key. The last three carry an icon instead of text, and Arrange_Controls makes them
    // narrow for that reason.
    const QString captions[6] = {QStringLiteral("Kaydet"), QStringLiteral("Kaydet && Yeni"), QStringLiteral(" Vazgeç"),
                                 QString(), QString(), QString()};
    for (int i = 0; i < 6; ++i)
        m_commands[size_t(i)] = new QPushButton(captions[i], this);
    m_commands[3]->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_commands[4]->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_commands[5]->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_commands[5]->setToolTip(QStringLiteral("Yazdır"));
    m_pageButton = new QPushButton(service ? QStringLiteral("Servis Detayı") : QStringLiteral("Sipariş Fişi"), this);
    m_pageButton->setStyleSheet(QStringLiteral("background: white;"));

    connect(m_commands[0], &QPushButton::clicked, this, [this] { saveClicked(false); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { saveClicked(true); });
    connect(m_commands[2], &QPushButton::clicked, this, &UCOrderEdit::cancelClicked);
    // The form does not load the neighbouring order itself. It only asks for it, and the host
    // answers by calling Load_Order if there is one.
    connect(m_commands[3], &QPushButton::clicked, this, [this] {
        commandUsed();
        emit RequestPrevious();
    });
    connect(m_commands[4], &QPushButton::clicked, this, [this] {
        commandUsed();
        emit RequestNext();
    });
    connect(m_commands[5], &QPushButton::clicked, this, &UCOrderEdit::printClicked);
    connect(m_new, &QPushButton::clicked, this, [this] {
        m_logic.End_New_Order();
        Start_New_Order();
        // The button stays off while the new order is being filled in. Test_Parameters turns it on
        // again after a plain save, a load, a reset of the form or a return to it.
        m_new->setEnabled(false);
        m_delete->setEnabled(false);
    });
    connect(m_delete, &QPushButton::clicked, this, &UCOrderEdit::deleteClicked);
    connect(m_pageButton, &QPushButton::clicked, this, [this] {
        setPageShown(true);
        m_scroll->setFocus();
    });
}

void UCOrderEdit::buildSearch()
{
    m_searchButton = new QPushButton(this);
    m_searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_searchButton->setToolTip(QStringLiteral("Arama"));
    m_advancedButton = new QPushButton(this);
    m_advancedButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_advancedButton->setToolTip(QStringLiteral("Gelişmiş Arama"));
    m_search = new SearchStrip(this);
    connect(m_searchButton, &QPushButton::clicked, m_search, &SearchStrip::Open);
    connect(m_search, &SearchStrip::TermSettled, this, &UCOrderEdit::SearchTermChange);
    // The advanced search has no signal of its own. It sends a fixed text through the signal that
    // carries typed search terms, so a receiver can tell the two apart only by this exact text,
    // its spelling included.
    connect(m_advancedButton, &QPushButton::clicked, this,
            [this] { emit SearchTermChange(QStringLiteral("**** START ADVANCED SERACH ****")); });
}

void UCOrderEdit::buildPrintPanel()
{
    m_printPanel = new QFrame(this);
    m_printPanel->setFrameShape(QFrame::Box);
    m_printPanel->setStyleSheet(QStringLiteral("QFrame { border: 1px solid rgb(192, 192, 192); background: white; }"));
    auto* column = new QVBoxLayout(m_printPanel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // There is one button for each slip template, and its position is the template index given to
    // Print_Order_Slip. Enable_Print_Buttons decides later which of them show and what they are
    // called.
    for (int k = 0; k < 3; ++k) {
        m_printButtons[size_t(k)] = new QPushButton(m_printPanel);
        column->addWidget(m_printButtons[size_t(k)]);
        connect(m_printButtons[size_t(k)], &QPushButton::clicked, this, [this, k] { Print_Order_Slip(k); });
    }
    m_printPanel->hide();
    m_commands[5]->setEnabled(false);
}

void UCOrderEdit::buildAlert()
{
    m_alert = new QFrame(this);
    m_alert->setObjectName(QStringLiteral("pAlert"));
    // The style is tied to the object name so that the thick border goes to the frame alone and
    // not to the label and buttons inside it.
    m_alert->setStyleSheet(QStringLiteral("#pAlert { border: 3px solid rgb(255, 128, 128); background: white; }"));
    auto* box = new QVBoxLayout(m_alert);
    auto* text = new QLabel(QStringLiteral("Bu müşteriye ait hesap az önce güncellendi. Değişiklikleri bu siparişe "
                                           "yansıtmak istiyor musunuz?"),
                            m_alert);
    text->setWordWrap(true);
    box->addWidget(text);
    auto* buttons = new QHBoxLayout;
    m_alertYes = new QPushButton(QStringLiteral("Evet"), m_alert);
    m_alertNo = new QPushButton(QStringLiteral("Hayır"), m_alert);
    buttons->addStretch();
    buttons->addWidget(m_alertYes);
    buttons->addWidget(m_alertNo);
    box->addLayout(buttons);
    m_alert->hide();
    connect(m_alertYes, &QPushButton::clicked, this, [this] { alertAnswered(true); });
    connect(m_alertNo, &QPushButton::clicked, this, [this] { alertAnswered(false); });
}

void UCOrderEdit::Arrange_Controls()
{
    const OrderEditLayout::Areas a = OrderEditLayout::Arrange(size(), m_share, m_sources.Order_Detail_Module);
    m_headerArea->setGeometry(a.Header);
    // One pixel is left on each side for the border of the header area. The size is held at zero
    // or above, since a very small form would otherwise give a negative one.
    m_scroll->setGeometry(1, 1, std::max(0, a.Header.width() - 2), std::max(0, a.Header.height() - 2));
    m_hint->setGeometry(m_scroll->geometry());
    m_slider->setGeometry(a.Splitter);
    if (m_sources.Order_Detail_Module)
        m_grid->setGeometry(a.Lines);
    m_picker->setGeometry(a.Picker);

    // From the right edge leftwards: print, next, previous, cancel, save and new, save, delete, new.
    std::vector<QPushButton*> row = {m_commands[5], m_commands[4], m_commands[3], m_commands[2],
                                     m_commands[1], m_commands[0], m_delete, m_new};
    std::vector<int> widths;
    // A button without text is 30 pixels wide. The others take what their caption needs, but at
    // least 80.
    for (QPushButton* b : row)
        widths.push_back(b->text().isEmpty() ? 30 : std::max(80, b->sizeHint().width()));
    const std::vector<QRect> places = OrderEditLayout::Toolbar(width(), widths);
    for (size_t i = 0; i < row.size(); ++i)
        row[i]->setGeometry(places[i]);
    m_searchButton->setGeometry(6, 8, 24, 22);
    m_advancedButton->setGeometry(36, 8, 24, 22);
    m_pageButton->setGeometry(a.Header.left(), a.Header.top() - 22, 160, 22);

    const QRect print = m_commands[5]->geometry();
    const int panelWidth = 220;
    // The panel hangs just below the print button and opens to the left: with the button's right
    // edge at 795 it starts at 575. In a narrow form it stops at the left edge. Its height comes
    // from the buttons that are visible at the time, so it must be arranged again before it is
    // shown.
    m_printPanel->setGeometry(std::max(0, print.right() - panelWidth), print.bottom() + 1, panelWidth,
                              m_printPanel->sizeHint().height());
    const QSize alert(420, 110);
    m_alert->setGeometry(QRect(QPoint((width() - alert.width()) / 2, (height() - alert.height()) / 2), alert));
    // The last widget raised lies on top, so the search strip covers the picker, the picker covers
    // the alert and the alert covers the print panel.
    m_printPanel->raise();
    m_alert->raise();
    m_picker->raise();
    m_search->raise();
}

void UCOrderEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange_Controls();
    m_search->Dismiss();
}

void UCOrderEdit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Arrange_Controls();
}

bool UCOrderEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        if (event->type() == QEvent::MouseButtonPress && m_sources.Order_Detail_Module) {
            m_dragging = true;
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // The position is translated into the form's coordinates, because the slider itself
            // moves during the drag and its own coordinates move with it.
            const int y = m_slider->mapTo(this, e->position().toPoint()).y();
            const double share = OrderEditLayout::Drag_Share(y, height());
            // Mouse moves come in quickly; the form is laid out again only when the share of the
            // height has really changed.
            if (share != m_share) {
                m_share = share;
                Arrange_Controls();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    } else if (watched == m_grid && event->type() == QEvent::FocusIn) {
        m_printPanel->hide();
    } else if (watched == m_grid && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // A cell being typed in has its own editor, which takes its keys.
        deleteLines();
        // The key ends here, so the table does not handle it as well.
        return true;
    } else if (event->type() == QEvent::FocusOut) {
        for (int f : {ActionDate, OrderTime, TargetDate})
            if (watched == m_text[size_t(f)] && !checkField(f)) {
                // An invalid date or time is not left behind.
                QLineEdit* field = m_text[size_t(f)];
                // The focus is set once the event loop is reached again, because the change of
                // focus that led here is still going on. Passing the field as context drops the
                // call if the field is destroyed before that.
                QTimer::singleShot(0, field, [field] { field->setFocus(); });
            }
    }
    return QWidget::eventFilter(watched, event);
}

// The form's yes or no questions go through here, and a function set in m_ask takes the place of
// the message box. Anything but a clear yes, closing the box included, counts as no.
bool UCOrderEdit::ask(const QString& title, const QString& text)
{
    if (m_ask)
        return m_ask(title, text);
    return QMessageBox::question(this, title, text) == QMessageBox::Yes;
}

void UCOrderEdit::showCustomer(long customer)
{
    // Showing a stored customer is not choosing one: no address or lines follow from it.
    m_filling = true;
    m_customer->setValue(customer);
    m_filling = false;
}

void UCOrderEdit::showAll()
{
    showHeader();
    showLines();
    enableCommands();
}

void UCOrderEdit::message(const QString& text)
{
    if (m_showMessage)
        m_showMessage(text);
    else
        QMessageBox::information(this, QStringLiteral("Ordolin"), text);
}

// Maps the three buttons to the form's own answer values. Closing the box without an answer counts
// as cancel.
int UCOrderEdit::choose(const QString& title, const QString& text)
{
    if (m_choose)
        return m_choose(title, text);
    switch (QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return kYes;
    case QMessageBox::No:
        return kNo;
    default:
        return kCancel;
    }
}

int UCOrderEdit::askSave(const QString& text)
{
    // State 2 means changes that are not saved. With none, no question is put and -1 tells the
    // caller so. A cancel has no effect in this method; a caller that must stop on it has to test
    // the answer, as Load_Order does.
    if (m_logic.Edit_State() != 2)
        return -1;
    const int answer = choose(QStringLiteral("Ordolin"), text);
    if (answer == kYes) {
        Save_Order();
        m_logic.Forget_Changes();
    }
    return answer;
}

void UCOrderEdit::Init_FormFields()
{
    // The question must come before Clear_Fields, which empties the fields that a save would need.
    askSave(QStringLiteral("Sipariş Kaydı değiştirildi ve henüz saklanmadı\nDeğişiklikleri kaydetmek istiyor musunuz?"));
    m_logic.Clear_Fields();
    // showHeader does not touch the customer selector, so it is set separately. This must happen
    // before the next readHeader, which would otherwise take the previous customer from the
    // selector into the cleared header.
    showCustomer(0);
    m_picker->BuildControls();
    resetChecks();
    showAll();
    Test_Parameters();
    m_commands[5]->setEnabled(false);
    m_printPanel->hide();
}

// Returns -1 without a question when nothing is unsaved, and otherwise the answer given. After a
// cancel the order is left just as it was, with its changes still pending.
int UCOrderEdit::QuerySaveChanges()
{
    if (m_logic.Edit_State() != 2)
        return -1;
    const int answer = choose(QStringLiteral("Ordolin"),
                              QStringLiteral("Sipariş kaydı değiştirildi ancak henüz saklanmadı\nDeğişiklikleri şimdi "
                                             "kaydetmek istiyor musunuz?"));
    if (answer == kYes)
        Save_Order();
    if (answer != kCancel) {
        // The caller moves on: the changes are saved or dropped, and not asked about again.
        m_logic.Forget_Changes();
        enableCommands();
    }
    return answer;
}

void UCOrderEdit::Start_New_Order()
{
    // Changes to an order that is already stored are saved without a question. The question below
    // comes up only if changes are still pending after that, as with a new order that was never
    // saved.
    if (m_logic.Current_Order() > 0 && m_logic.Edit_State() == 2)
        Save_Order();
    askSave(QStringLiteral("Sipariş Kaydı değiştirildi ve henüz saklanmadı\nDeğişiklikleri kaydetmek istiyor musunuz?"));
    m_logic.Start_New_Order();
    showCustomer(0);
    resetChecks();
    showAll();
    // Nothing is stored yet, so there is no order to print; Save_Order enables printing again
    // through Enable_Print_Buttons.
    m_commands[5]->setEnabled(false);
    m_commands[3]->setEnabled(true);
    m_commands[4]->setEnabled(true);
}

// False means either that the user cancelled, with the form left as it was, or that the order was
// not found. In the second case the form shows what the logic holds after the attempt, with no
// customer selected.
bool UCOrderEdit::Load_Order(long order)
{
    if (askSave(QStringLiteral("Sipariş kaydı değiştirildi ama henüz saklanmadı\nDeğişiklikleri kaydetmek istiyor "
                               "musunuz?"))
        == kCancel)
        return false;
    const bool found = m_logic.Load_Order(order);
    showCustomer(found ? m_logic.Header.Customer : 0);
    // The marks for invalid fields belong to the text shown before. They must be cleared before
    // showAll, whose enableCommands would otherwise keep saving disabled for the newly loaded
    // order.
    resetChecks();
    showAll();
    Test_Parameters();
    Enable_Print_Buttons();
    return found;
}

bool UCOrderEdit::Save_Order()
{
    readHeader();
    QString why;
    if (!m_logic.Can_Save(&why)) {
        message(why);
        return false;
    }
    // Both values are taken before the save, which gives a new order its number and may change the
    // status. announce compares them with the state afterwards to choose the signals.
    const long before = m_logic.Current_Order();
    const int oldStatus = m_logic.Loaded_Status();
    const OrderEditLogic::Result r = m_logic.Save_Order();
    if (r.Status == OrderEditLogic::Outcome::Unknown) {
        // Never "nothing saved" over a save that may have landed: the stored order is shown and
        // the list follows it, as after a save.
        const char* shown = r.Reloaded ? kUnknownShownText : r.Pending ? kUnknownUnreadText : kUnknownNotStoredText;
        message(r.Message + QStringLiteral("\n\n") + QString::fromUtf8(shown));
        if (!r.Reloaded)
            return false;
        showAll();
        // A new order kept under its key until the stored one was read is new to the list.
        announce(oldStatus < 0 ? 0 : before, oldStatus);
        return false;
    }
    if (!r.ok()) {
        // A result without a message is not reported, so that an answer the user has just given is
        // not followed by an empty box.
        if (!r.Message.isEmpty())
            message(r.Message);
        if (r.Status == OrderEditLogic::Outcome::Declined || r.Reloaded)
            showAll(); // the stored order is shown again
        return false;
    }
    announce(before, oldStatus);
    showAll();
    // The save posted the order to the customer's account: the picker shows the new balance.
    if (m_customer->Value() > 0)
        showCustomer(m_customer->Value());
    // A new order can be printed at once, without loading it again.
    Enable_Print_Buttons();
    return true;
}

// Tells the host what a save did. A number of 0 before the save means a new order, which always
// reports its status too. An order 42 saved with status 1 as before sends only
// LastRecordChanged(42); going from 1 to 3 it also sends StatusChanged(42, 3, 1).
void UCOrderEdit::announce(long before, int oldStatus)
{
    const long order = m_logic.Current_Order();
    if (before > 0)
        emit LastRecordChanged(order);
    else
        emit NewRecordAdded(order);
    if (before <= 0 || oldStatus != m_logic.Header.Status)
        emit StatusChanged(order, m_logic.Header.Status, oldStatus);
}

// The common start of the save, cancel, previous, next and print commands. It ends the new order
// mode, drops an open question about an edited customer, whose number must not outlast it, and
// frees the two buttons for moving between orders.
void UCOrderEdit::commandUsed()
{
    m_logic.End_New_Order();
    m_alert->hide();
    m_changedCustomer = -1;
    m_commands[3]->setEnabled(true);
    m_commands[4]->setEnabled(true);
}

void UCOrderEdit::saveClicked(bool startNew)
{
    commandUsed();
    // After a failed save the form stays on this order, even when a new one was asked for, so that
    // the input is not lost.
    if (!Save_Order())
        return;
    if (startNew)
        Start_New_Order();
    else
        Test_Parameters();
}

void UCOrderEdit::cancelClicked()
{
    commandUsed();
    // Below state 2 there is nothing to undo, so the form is simply cleared and no question is
    // needed.
    if (m_logic.Edit_State() < 2) {
        Init_FormFields();
        return;
    }
    if (!ask(QStringLiteral("Ordolin"),
             QStringLiteral("Kayıt üzerinde yaptığınız değişiklikler geri alınacaktır\nOnaylıyor musunuz?")))
        return;
    // The changes must be forgotten first: Load_Order and Init_FormFields both ask whether to save
    // pending changes, and would ask about the ones just given up.
    m_logic.Forget_Changes();
    if (m_logic.Current_Order() > 0)
        Load_Order(m_logic.Current_Order());
    else
        Init_FormFields();
}

void UCOrderEdit::deleteClicked()
{
    m_logic.End_New_Order();
    // The number is kept from before the deletion, as the signal needs it after the record is
    // gone.
    const long order = m_logic.Current_Order();
    const OrderEditLogic::Result r = m_logic.Delete_Order_Record();
    if (!r.ok()) {
        if (!r.Message.isEmpty())
            message(r.Message);
        return;
    }
    emit RecordDeleted(order);
    Init_FormFields();
    m_delete->setEnabled(false);
}

void UCOrderEdit::SwitchToMe()
{
    Test_Parameters();
}

bool UCOrderEdit::Test_Parameters()
{
    // Without a counting function each count is taken as 1, so the form is ready for use. Only the
    // first two counts decide whether a new order may be started; the third goes into the hint
    // text alone.
    const std::array<long, 3> counts =
        m_sources.Record_Counts ? m_sources.Record_Counts() : std::array<long, 3>{1, 1, 1};
    const bool ready = counts[0] > 0 && counts[1] > 0;
    m_hint->setText(OrderEditLayout::Hint_Lines(counts[0], counts[1], counts[2]).join(QStringLiteral("\n\n")));
    m_new->setEnabled(ready);
    return ready;
}

void UCOrderEdit::Enable_Print_Buttons()
{
    m_templates = OrderEditLogic::Print_Templates(m_sources.Slip_Templates);
    for (int k = 0; k < 3; ++k) {
        QPushButton* b = m_printButtons[size_t(k)];
        // m_templates holds the indexes of the templates that can be used, and only their buttons
        // are shown. A button keeps its index, so hiding the others does not change what it
        // prints.
        const bool counts = std::find(m_templates.begin(), m_templates.end(), k) != m_templates.end();
        b->setVisible(counts);
        const QFileInfo file(m_sources.Slip_Templates[size_t(k)].trimmed());
        // Only the file name is shown, not its path. If the file does not exist, the button has no
        // name on it.
        b->setText((file.exists() ? file.fileName() : QString()) + QStringLiteral("       "));
    }
    m_printPanel->hide();
    m_printPanel->adjustSize();
    m_severalTemplates = m_templates.size() > 1;
    // Printing needs a usable template, a printer function and an order that has been stored,
    // which is one with a number above zero.
    m_commands[5]->setEnabled(!m_templates.empty() && m_print && m_logic.Current_Order() > 0);
}

void UCOrderEdit::printClicked()
{
    commandUsed();
    if (m_templates.empty())
        return;
    if (m_severalTemplates) {
        // The number of visible template buttons may have changed since the last layout, so the
        // panel's height is worked out again before it opens.
        Arrange_Controls();
        m_printPanel->raise();
        m_printPanel->show();
        return;
    }
    // The one template set prints, whichever of the three it is.
    Print_Order_Slip(m_templates.front());
}

void UCOrderEdit::Print_Order_Slip(int templateIndex)
{
    m_printPanel->hide();
    if (!m_print)
        return;
    // Unsaved changes are saved as the save button does, so that the slip shows the stored order.
    if (m_commands[0]->isEnabled() && !Save_Order())
        return;
    const OrderEditLogic::Result r = m_logic.Print_Order_Slip(templateIndex, *m_print);
    if (!r.ok() && !r.Message.isEmpty())
        message(r.Message);
}

void UCOrderEdit::CustomerEdited(long customer)
{
    // The card's save may have moved the balance that the picker shows.
    if (customer > 0 && customer == m_customer->Value())
        showCustomer(customer);
    // The question is put only when the edited customer is the one the logic shows for this order.
    // An edit of a different customer takes away a question that is still open.
    if (customer > 0 && customer == m_logic.Shown_Customer()) {
        m_changedCustomer = customer;
        m_alert->raise();
        m_alert->show();
    } else {
        m_alert->hide();
    }
}

void UCOrderEdit::alertAnswered(bool yes)
{
    // The number is copied before the field is reset. The selector is then compared with it,
    // because another customer may have been chosen while the question was open; in that case a
    // yes has no effect.
    const long customer = m_changedCustomer;
    m_alert->hide();
    m_changedCustomer = -1;
    if (yes && customer > 0 && m_customer->Value() == customer)
        customerChosen(customer);
}

bool UCOrderEdit::checkField(int field)
{
    QLineEdit* f = m_text[size_t(field)];
    const bool valid = field == OrderTime ? OrderEditLogic::Time_Text_Valid(f->text()) : Date_Of(f->text()).isValid();
    // The flag keeps the save buttons disabled through enableCommands until the field is valid
    // again.
    m_invalid[size_t(field)] = !valid;
    Paint(f, valid ? Qt::blue : Qt::red);
    enableCommands();
    // The target depends on the order's date and time, so it is checked again only when one of
    // these is valid. Typing a target date does not start that comparison.
    if (valid && (field == ActionDate || field == OrderTime))
        Check_Target_Time();
    return valid;
}

void UCOrderEdit::resetChecks()
{
    m_invalid.fill(false);
    for (int f : {ActionDate, OrderTime, TargetDate, TargetWindow})
        Paint(m_text[size_t(f)], Qt::blue);
    m_recalc->hide();
}

void UCOrderEdit::Check_Target_Time()
{
    // The logic judges the target by the header and not by the widgets, so the header must hold
    // the latest text first.
    readHeader();
    const bool stale = m_logic.Target_Is_Stale();
    for (int f : {TargetDate, TargetWindow})
        Paint(m_text[size_t(f)], stale ? Qt::red : Qt::blue);
    m_recalc->setVisible(stale);
}

void UCOrderEdit::recalcClicked()
{
    // The header is read first so that the proposal starts from the date and time now in the
    // fields. Propose_Target works on the header, and showHeader then brings the result to the
    // screen.
    readHeader();
    m_logic.Propose_Target();
    m_logic.Mark_Changed();
    // The proposed date replaces the typed text, so an earlier mark for an invalid date no longer
    // applies and must not go on blocking the save.
    m_invalid[TargetDate] = false;
    showHeader();
    for (int f : {TargetDate, TargetWindow})
        Paint(m_text[size_t(f)], Qt::blue);
    m_recalc->hide();
    enableCommands();
}

void UCOrderEdit::setPageShown(bool shown)
{
    m_scroll->setVisible(shown);
    m_hint->setVisible(!shown);
    m_scroll->verticalScrollBar()->setValue(0);
}

// The path for user input. The header must be read before enableCommands, because Can_Save judges
// the header and not the widgets. While the form is being filled, the signals of its own widgets
// end here.
void UCOrderEdit::changed()
{
    if (m_filling)
        return;
    readHeader();
    m_logic.Mark_Changed();
    enableCommands();
}

void UCOrderEdit::enableCommands()
{
    // The state is 0 with no order open, 1 with an order that has no changes and 2 with unsaved
    // changes. Saving needs state 2, no field marked invalid and the logic's consent; the page
    // gives way to the hint only in state 0.
    const int state = m_logic.Edit_State();
    const bool fieldsValid = std::none_of(m_invalid.begin(), m_invalid.end(), [](bool b) { return b; });
    const bool editing = state == 2 && fieldsValid && m_logic.Can_Save();
    m_commands[0]->setEnabled(editing);
    m_commands[1]->setEnabled(editing);
    // Cancel undoes changes, or drops a new order just started.
    m_commands[2]->setEnabled(state == 2 || (state == 1 && m_logic.Current_Order() <= 0));
    m_delete->setEnabled(m_logic.Current_Order() > 0);
    m_courier->setEnabled(m_logic.Courier_Selector_Enabled());
    m_group->setEnabled(m_logic.Dispatch_Selector_Enabled());
    const long order = m_logic.Current_Order();
    const QString page = m_sources.Service_Style ? QStringLiteral("Servis Detayı") : QStringLiteral("Sipariş Fişi");
    // The number appears only for a stored order outside the service style: order 125 gives
    // "Sipariş Fişi : #125".
    m_pageButton->setText(order > 0 && !m_sources.Service_Style ? page + QStringLiteral(" : #") + QString::number(order)
                                                                 : page);
    m_pageButton->setEnabled(state != 0);
    // This runs on every key typed, and setPageShown scrolls back to the top, so it is called only
    // when page and hint have to change places. isHidden is used because isVisible is also false
    // while the form itself is off the screen.
    if (m_scroll->isHidden() == (state != 0))
        setPageShown(state != 0);
}

void UCOrderEdit::customerChosen(long customer)
{
    if (m_filling)
        return;
    // Choosing a customer ends in showAll, which writes the header over the fields. Reading them
    // first keeps what was typed but not yet taken over.
    readHeader();
    m_logic.Header.Customer = customer;
    m_logic.Customer_Selected(customer);
    showAll();
}

void UCOrderEdit::readHeader()
{
    // During filling the widgets hold a mixture of the old and the new order. Reading them at that
    // point would overwrite header values that have not been shown yet.
    if (m_filling)
        return;
    Order_Header& h = m_logic.Header;
    h.Customer = m_customer->Value();
    h.Delivery_Address = m_text[Address]->text();
    h.Address_Description = m_text[AddressDescription]->text();
    h.Pieces_Text = m_text[Pieces]->text();
    h.Action_Date = Date_Of(m_text[ActionDate]->text());
    h.Order_Time_Text = m_text[OrderTime]->text();
    h.Target_Date = Date_Of(m_text[TargetDate]->text());
    h.Target_Window_Text = m_text[TargetWindow]->text();
    h.Note = m_text[Note]->text();
    h.Cancel_Reason = m_text[CancelReason]->text();
    h.Complaint_Note = m_text[ComplaintNote]->text();
    h.Status = m_status->Value().toInt();
    // The keys are padded with zeros, and toLong reads them as decimal: "007" gives 7. A key that
    // is not a number gives 0.
    h.Courier = m_courier->Value().toLong();
    h.Dispatch_Group = m_group->Value().toLong();
    h.Pay_Method = m_payMethod->Value().toInt();
    h.Collected = m_collected->isChecked();
    h.Latitude = m_location->Lat();
    h.Longitude = m_location->Lon();
}

// Writes the header to the widgets, except for the customer, which showCustomer sets. The flag
// covers the whole method because the selectors, unlike the text fields, may report a value set by
// code as a change.
void UCOrderEdit::showHeader()
{
    m_filling = true;
    const Order_Header& h = m_logic.Header;
    m_text[Address]->setText(h.Delivery_Address);
    m_text[AddressDescription]->setText(h.Address_Description);
    m_text[Pieces]->setText(h.Pieces_Text);
    m_text[ActionDate]->setText(Regional::Short_Date(h.Action_Date));
    m_text[OrderTime]->setText(h.Order_Time_Text);
    m_text[TargetDate]->setText(Regional::Short_Date(h.Target_Date));
    m_text[TargetWindow]->setText(h.Target_Window_Text);
    m_text[Note]->setText(h.Note);
    m_text[CancelReason]->setText(h.Cancel_Reason);
    m_text[ComplaintNote]->setText(h.Complaint_Note);
    // The list of stages depends on the order's status and cancel reason, so it is renewed for
    // this order before its value is set.
    m_status->Refresh_Source(OrderEditLogic::Stage_List(m_sources.Status_List, h.Status, h.Cancel_Reason));
    m_status->setValue(QString::number(h.Status));
    m_courier->setValue(Key3(h.Courier));
    m_group->setValue(Key3(h.Dispatch_Group));
    m_payMethod->setValue(QString::number(h.Pay_Method));
    m_collected->setChecked(h.Collected);
    // A location is shown only when both coordinates are above zero; otherwise the field is empty.
    // Six decimals are written: 41.5 and 29 give "41.500000 , 29.000000".
    m_location->setText(h.Latitude > 0 && h.Longitude > 0
                            ? QStringLiteral("%1 , %2").arg(h.Latitude, 0, 'f', 6).arg(h.Longitude, 0, 'f', 6)
                            : QString());
    for (int i = 0; i < 9; ++i) {
        m_pay[size_t(i)]->setEnabled(h.Collected);
        m_pay[size_t(i)]->setText(Amount_Text(h.Payments[size_t(i)]));
    }
    m_delivery->setText(m_logic.Delivery_Text());
    m_filling = false;
    showTotals();
}

void UCOrderEdit::showTotals()
{
    m_total->setText(Amount_Text(m_logic.Lines.Total()));
    m_balance->setText(Amount_Text(m_logic.Balance()));
}

void UCOrderEdit::showLines()
{
    // Setting a cell makes the table send cellChanged, which would call cellCommitted, and that
    // calls this method again. Blocking the signals breaks the circle.
    const QSignalBlocker block(m_grid);
    const OrderEditLines& lines = m_logic.Lines;
    // One empty row at the end takes the next item.
    m_grid->setRowCount(lines.Count() + 1);
    for (int r = 0; r <= lines.Count(); ++r) {
        const bool real = r < lines.Count();
        // The pointer is null for the empty last row, so each use of it below is behind a test of
        // `real` or of a column that only a real line can have.
        const Order_Line* l = real ? &lines.Line(r) : nullptr;
        // Each quantity cell shows the column its value is read from and written back to.
        std::array<int, 3> columns{-1, -1, -1};
        // A column of -1 means that the line has no value for that cell, which is then empty and
        // cannot be edited. For the last row the loop does not run, so all three stay at -1.
        for (int k = 0; real && k < 3; ++k)
            columns[size_t(k)] = lines.Shown_Column(r, OrderQuantities::Shown_Quantity(k));
        const auto quantity = [&](int k) {
            return columns[size_t(k)] >= 0 ? Quantity_Text(l->Quantities[size_t(columns[size_t(k)])]) : QString();
        };
        const QString portion = real ? lines.Portion_Text(r) : QString();
        const QString texts[ColumnCount] = {
            real ? l->Item_Code : QString(),
            real ? l->Description : QString(),
            portion,
            quantity(0),
            quantity(1),
            quantity(2),
            real ? Amount_Text(l->Unit_Price) : QString(),
            real ? Amount_Text(l->Discount) : QString(),
            real ? Amount_Text(l->Total) : QString(),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            const bool quantityShown =
                (c >= ColQuantity && c <= ColQuantity3 && columns[size_t(c - ColQuantity)] >= 0)
                || (c == ColPortion && real && lines.Shown_Column(r, OrderQuantities::Shown_Quantity::Portion) >= 0);
            // The code can be typed in any row, and in the last one it makes a new line.
            // Quantities, portion, unit price and discount need a real line; description and total
            // are never typed. In console mode no cell can be edited.
            const bool editable = c == ColItem || (real && (quantityShown || c == ColUnitPrice || c == ColDiscount));
            if (!editable || m_logic.Lines.settings().Console_Mode)
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            // The table takes over the cell and deletes the one it replaces, so nothing has to be
            // freed here.
            m_grid->setItem(r, c, cell);
        }
    }
    showTotals();
}

void UCOrderEdit::cellCommitted(int row, int column)
{
    OrderEditLines& lines = m_logic.Lines;
    const QString text = m_grid->item(row, column)->text().trimmed();
    if (column == ColItem) {
        // The code may be typed in the empty last row, whose number equals Count(), so this branch
        // comes before the test for a real line that guards the others.
        lines.Enter_Item(row, text);
    } else if (row < lines.Count()) {
        bool ok = false;
        if (column >= ColQuantity && column <= ColQuantity3) {
            const float q = Regional::Turkish().toFloat(text, &ok);
            // The same lookup as in showLines, so the number goes back to the quantity it was
            // shown from. It gives -1 if the line has no such quantity, and the input is then
            // dropped.
            const int stored = lines.Shown_Column(row, OrderQuantities::Shown_Quantity(column - ColQuantity));
            if (ok && stored >= 0)
                lines.Set_Quantity(row, stored, q);
        } else if (column == ColPortion) {
            lines.Set_Portion_Text(row, text);
        } else {
            Money m;
            ok = Amount_Of(text, m);
            if (ok && column == ColUnitPrice)
                lines.Set_Unit_Price(row, m);
            else if (ok && column == ColDiscount)
                lines.Set_Discount(row, m);
        }
    }
    changed();
    // The rows are written again even if the input was not accepted. With "abc" typed as a price,
    // Amount_Of fails, no price is set, and the cell returns to the stored one.
    showLines();
}

void UCOrderEdit::Refresh_Couriers(const QString& porterList)
{
    // Only the list is handed over; the courier in the header is neither read nor changed here.
    m_courier->Refresh_Source(porterList);
}
