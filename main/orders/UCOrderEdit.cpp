#include "UCOrderEdit.h"

#include "Database.h"
#include "Regional.h"
#include "UCCustomerSelector.h"
#include "UCItemSelector.h"
#include "UCListSelector.h"
#include "UCLocationText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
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
    return Regional::Turkish().toString(m.toDouble(), 'f', 2);
}

QString Quantity_Text(float q)
{
    return Regional::Turkish().toString(double(q), 'g', 7);
}

QString Key3(long value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

// "1.234,50", "12,5" or "12.5"; false for anything else.
bool Amount_Of(const QString& text, Money& out)
{
    bool ok = false;
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')))
        t.remove(QLatin1Char('.'));
    out = Money::fromString(t, &ok);
    return ok;
}

QDate Date_Of(const QString& text)
{
    return QDate::fromString(text.trimmed(), QLatin1String(Regional::kShortDateFormat));
}

} // namespace

UCOrderEdit::UCOrderEdit(OrderEditLogic& logic, Database& db, const Sources& sources, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_db(db), m_sources(sources)
{
    auto* header = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* w, QWidget* second = nullptr) {
        header->addWidget(new QLabel(caption, this), row, 0);
        header->addWidget(w, row, 1, 1, second ? 1 : 2);
        if (second)
            header->addWidget(second, row, 2);
        ++row;
    };
    for (auto& t : m_text)
        t = new QLineEdit(this);

    m_customer = new UCCustomerSelector(db, sources.Phone_Display_Mask, sources.Phone_Valid_Masks, this);
    addRow(QStringLiteral("Müşteri :"), m_customer);
    m_status = new UCListSelector(this);
    m_status->setSource(sources.Status_List);
    m_status->setValue(QStringLiteral("0"));
    addRow(QStringLiteral("Aşama :"), m_status);
    m_courier = new UCListSelector(this);
    m_courier->setSource(sources.Porter_List);
    m_courier->setValue(QStringLiteral("000"));
    addRow(QStringLiteral("Teslimatçı / Araç :"), m_courier);
    m_group = new UCListSelector(this);
    m_group->setSource(QStringLiteral("000|Derhal Sevk")
                       + (sources.Dispatch_List.isEmpty() ? QString() : QLatin1Char('\t') + sources.Dispatch_List));
    m_group->setValue(QStringLiteral("000"));
    addRow(QStringLiteral("Sevkiyat Grubu :"), m_group);
    if (!sources.Dispatch_Mode) {
        // Without dispatch groups the courier is chosen here and the group row is not shown.
        m_group->hide();
        header->itemAtPosition(row - 1, 0)->widget()->hide();
    }
    m_payMethod = new UCListSelector(this);
    m_payMethod->setSource(sources.Pay_Type_List);
    m_payMethod->setValue(QStringLiteral("0"));
    addRow(QStringLiteral("Tercih Edilen Ödeme Şekli :"), m_payMethod);
    addRow(QStringLiteral("Teslimat Adresi :"), m_text[Address]);
    addRow(QStringLiteral("Adres Tarifi :"), m_text[AddressDescription]);
    addRow(QStringLiteral("Adet"), m_text[Pieces]);
    addRow(QStringLiteral("Sipariş Zamanı :"), m_text[ActionDate], m_text[OrderTime]);
    addRow(QStringLiteral("Teslimat Planı:"), m_text[TargetDate], m_text[TargetWindow]);
    addRow(QStringLiteral("Sipariş Notu :"), m_text[Note]);
    addRow(QStringLiteral("İptal Sebebi :"), m_text[CancelReason]);
    addRow(QStringLiteral("Şikayet Notu :"), m_text[ComplaintNote]);
    m_location = new UCLocationText(this);
    addRow(QStringLiteral("Coğrafi Konum:"), m_location);
    m_delivery = new QLabel(this);
    addRow(QStringLiteral("Teslimat Zamanı ve Süresi:"), m_delivery);

    m_collected = new QCheckBox(QStringLiteral("Tahsil Edildi"), this);
    header->addWidget(m_collected, row++, 1);
    for (int i = 0; i < 9; ++i) {
        m_pay[size_t(i)] = new QLineEdit(this);
        m_pay[size_t(i)]->setEnabled(false);
        if (sources.Pay_Type_Names[size_t(i)].trimmed().isEmpty()) {
            m_pay[size_t(i)]->hide();
            continue;
        }
        addRow(sources.Pay_Type_Names[size_t(i)] + QStringLiteral(" :"), m_pay[size_t(i)]);
    }
    m_total = new QLabel(this);
    addRow(QStringLiteral("Sipariş Toplamı :"), m_total);
    m_balance = new QLabel(this);
    addRow(QStringLiteral("Sipariş Bakiyesi :"), m_balance);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Açıklama"), QStringLiteral("Miktar"),
                                       QStringLiteral("Birim Fiyat"), QStringLiteral("İskonto"),
                                       QStringLiteral("Tutar")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_picker = new UCItemSelector(&db, this);
    m_picker->setOpenItemProperties(true);
    m_picker->hide();

    auto* toolbar = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("Yeni Sipariş"), this);
    m_delete = new QPushButton(QStringLiteral("Sil"), this);
    toolbar->addWidget(m_new);
    toolbar->addWidget(m_delete);
    toolbar->addStretch();
    const QString captions[6] = {QStringLiteral("Kaydet"), QStringLiteral("Kaydet && Yeni"), QStringLiteral(" Vazgeç"),
                                 QString(), QString(), QString()};
    for (int i = 0; i < 6; ++i) {
        m_commands[size_t(i)] = new QPushButton(captions[i], this);
        toolbar->addWidget(m_commands[size_t(i)]);
    }
    m_commands[3]->setText(QStringLiteral("<"));
    m_commands[4]->setText(QStringLiteral(">"));
    m_commands[5]->setToolTip(QStringLiteral("Yazdır"));

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(header);
    left->addWidget(m_grid, 1);
    body->addLayout(left, 1);
    body->addWidget(m_picker);
    auto* main = new QVBoxLayout(this);
    main->addLayout(toolbar);
    main->addLayout(body, 1);

    // Field changes.
    connect(m_customer, &UCCustomerSelector::CustomerChanged, this, &UCOrderEdit::customerChosen);
    connect(m_customer, &UCCustomerSelector::TextChange, this, &UCOrderEdit::changed);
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
    for (QLineEdit* t : m_text)
        connect(t, &QLineEdit::textEdited, this, &UCOrderEdit::changed);
    for (int i = 0; i < 9; ++i) {
        QLineEdit* box = m_pay[size_t(i)];
        connect(box, &QLineEdit::textEdited, this, [this] {
            changed();
            showTotals();
        });
        connect(box, &QLineEdit::editingFinished, this, [this, box, i] {
            Money m;
            if (!Amount_Of(box->text(), m))
                m = Money();
            QString refusal;
            if (!m_logic.Set_Payment(i, m, &refusal)) {
                message(refusal);
                m = m_logic.Header.Payments[size_t(i)];
            }
            const QSignalBlocker block(box);
            box->setText(m.toString(2).replace(QLatin1Char('.'), QLatin1Char(',')));
            showTotals();
        });
    }
    connect(m_collected, &QCheckBox::clicked, this, [this](bool on) {
        readHeader();
        m_logic.Set_Collected(on);
        changed();
        showHeader();
    });

    // Lines.
    connect(m_grid, &QTableWidget::cellChanged, this, &UCOrderEdit::cellCommitted);
    connect(m_picker, &UCItemSelector::HideMe, m_picker, &QWidget::hide);
    connect(m_picker, &UCItemSelector::ItemSelected, this, [this](int row, const QString& item, const QString& mask) {
        m_logic.Lines.Item_Selected(row, item.mid(1), mask);
        m_picker->hide();
        changed();
        showLines();
    });
    m_logic.Lines.TotalChanged = [this](Money) { showTotals(); };

    // Commands.
    connect(m_commands[0], &QPushButton::clicked, this, [this] { saveClicked(false); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { saveClicked(true); });
    connect(m_commands[2], &QPushButton::clicked, this, &UCOrderEdit::cancelClicked);
    connect(m_commands[3], &QPushButton::clicked, this, [this] {
        m_logic.End_New_Order();
        emit RequestPrevious();
    });
    connect(m_commands[4], &QPushButton::clicked, this, [this] {
        m_logic.End_New_Order();
        emit RequestNext();
    });
    connect(m_new, &QPushButton::clicked, this, [this] {
        Start_New_Order();
        m_new->setEnabled(false);
        m_delete->setEnabled(false);
    });
    connect(m_delete, &QPushButton::clicked, this, &UCOrderEdit::deleteClicked);

    // The logic's questions, unless its owner answers them already.
    const QString ordolin = QStringLiteral("Ordolin");
    const QString tracking = QStringLiteral("Pravik Sipariş Takibi");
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
                                               "musunuz?."));
        };
    if (!q.Confirm_Delete)
        q.Confirm_Delete = [this, ordolin](const QString& text) { return ask(ordolin, text); };
    if (!q.Delete_Closed_Order)
        q.Delete_Closed_Order = [this, tracking] {
            return ask(tracking, QStringLiteral("Bu sipariş kapatılmış (teslim-tahsil edilmiş veya iptal edilmiş) olarak "
                                                "gözüküyor\nSiparişi silmeniz tahsilat kaydının da silinmesine sebep "
                                                "olacaktır.\nYine de silmek istiyor musunuz?"));
        };

    // The picker opens on a double click of an item cell, for that row.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != ColItem || m_logic.Lines.settings().Console_Mode)
            return;
        const bool real = row < m_logic.Lines.Count();
        m_picker->SetItemList(row, real ? m_logic.Lines.Line(row).Item_Code : QString(),
                              real ? m_logic.Lines.Line(row).Option_Mask : QString());
        m_picker->show();
        m_picker->setFocus();
    });
    // Slips are printed from the order list's preview; the button stays off here.
    m_commands[5]->setEnabled(false);

    Init_FormFields();
}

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

void UCOrderEdit::Init_FormFields()
{
    m_logic.Clear_Fields();
    showCustomer(0);
    m_picker->BuildControls();
    showAll();
}

void UCOrderEdit::Start_New_Order()
{
    if (m_logic.Current_Order() > 0 && m_logic.Edit_State() == 2) {
        readHeader();
        m_logic.Save_Order();
    }
    m_logic.Start_New_Order();
    showCustomer(0);
    showAll();
}

bool UCOrderEdit::Load_Order(long order)
{
    const bool found = m_logic.Load_Order(order);
    showCustomer(found ? m_logic.Header.Customer : 0);
    showAll();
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
    const long before = m_logic.Current_Order();
    const int oldStatus = m_logic.Loaded_Status();
    const OrderEditLogic::Result r = m_logic.Save_Order();
    if (!r.ok()) {
        if (!r.Message.isEmpty())
            message(r.Message);
        if (r.Status == OrderEditLogic::Outcome::Declined)
            showAll(); // the stored order is shown again
        return false;
    }
    const long order = m_logic.Current_Order();
    if (before > 0)
        emit LastRecordChanged(order);
    else
        emit NewRecordAdded(order);
    if (before <= 0 || oldStatus != m_logic.Header.Status)
        emit StatusChanged(order, m_logic.Header.Status, oldStatus);
    showAll();
    return true;
}

void UCOrderEdit::saveClicked(bool startNew)
{
    m_logic.End_New_Order();
    if (!Save_Order())
        return;
    if (startNew)
        Start_New_Order();
}

void UCOrderEdit::cancelClicked()
{
    m_logic.End_New_Order();
    if (m_logic.Edit_State() == 2
        && !ask(QStringLiteral("Ordolin"),
                QStringLiteral("Kayıt üzerinde yaptığınız değişiklikler geri alınacaktır\nOnaylıyor musunuz?")))
        return;
    if (m_logic.Current_Order() > 0)
        Load_Order(m_logic.Current_Order());
    else
        Init_FormFields();
}

void UCOrderEdit::deleteClicked()
{
    m_logic.End_New_Order();
    const long order = m_logic.Current_Order();
    const OrderEditLogic::Result r = m_logic.Delete_Order_Record();
    if (!r.ok()) {
        if (!r.Message.isEmpty())
            message(r.Message);
        return;
    }
    emit RecordDeleted(order);
    Init_FormFields();
}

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
    const int state = m_logic.Edit_State();
    const bool editing = state == 2 && m_logic.Can_Save();
    m_commands[0]->setEnabled(editing);
    m_commands[1]->setEnabled(editing);
    m_commands[2]->setEnabled(state != 0);
    m_delete->setEnabled(m_logic.Current_Order() > 0);
    m_courier->setEnabled(m_logic.Courier_Selector_Enabled());
    m_group->setEnabled(m_logic.Dispatch_Selector_Enabled());
}

void UCOrderEdit::customerChosen(long customer)
{
    if (m_filling)
        return;
    readHeader();
    m_logic.Header.Customer = customer;
    m_logic.Customer_Selected(customer);
    showAll();
}

void UCOrderEdit::readHeader()
{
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
    h.Courier = m_courier->Value().toLong();
    h.Dispatch_Group = m_group->Value().toLong();
    h.Pay_Method = m_payMethod->Value().toInt();
    h.Collected = m_collected->isChecked();
    h.Latitude = m_location->Lat();
    h.Longitude = m_location->Lon();
}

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
    m_status->setValue(QString::number(h.Status));
    m_courier->setValue(Key3(h.Courier));
    m_group->setValue(Key3(h.Dispatch_Group));
    m_payMethod->setValue(QString::number(h.Pay_Method));
    m_collected->setChecked(h.Collected);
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
    const QSignalBlocker block(m_grid);
    const OrderEditLines& lines = m_logic.Lines;
    // One empty row at the end takes the next item.
    m_grid->setRowCount(lines.Count() + 1);
    for (int r = 0; r <= lines.Count(); ++r) {
        const bool real = r < lines.Count();
        const Order_Line* l = real ? &lines.Line(r) : nullptr;
        const QString texts[ColumnCount] = {
            real ? l->Item_Code : QString(),
            real ? l->Description : QString(),
            real ? Quantity_Text(l->Quantities[0]) : QString(),
            real ? Amount_Text(l->Unit_Price) : QString(),
            real ? Amount_Text(l->Discount) : QString(),
            real ? Amount_Text(l->Total) : QString(),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            const bool editable = c == ColItem || (real && (c == ColQuantity || c == ColUnitPrice || c == ColDiscount));
            if (!editable || m_logic.Lines.settings().Console_Mode)
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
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
        lines.Enter_Item(row, text);
    } else if (row < lines.Count()) {
        bool ok = false;
        if (column == ColQuantity) {
            const float q = Regional::Turkish().toFloat(text, &ok);
            if (ok)
                lines.Set_Quantity(row, 0, q);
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
    showLines();
}
