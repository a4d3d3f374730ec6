/*
 * Edits one stock fiche with a command bar, header fields, a lines grid and an item picker, all
 * over a StockEditLogic that holds the data. showHeader copies the logic's header into the fields
 * and readHeader copies it back at the start of a save, while the lines are changed in the logic
 * directly. User edits pass through changed, which marks the fiche, and showState sets the buttons
 * from the edit state. State 0 hides the header, and 2 means unsaved changes, which the steps that
 * leave a fiche ask about or save.
 */
#include "UCStockEdit.h"
#include "BooksEnvironment.h"

#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "Regional.h"
#include "Texts.h"
#include "UCCustomerSelector.h"
#include "UCItemSelector.h"
#include "UCStockDetail.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Texts::kTitle;
// The answers of the question handler. QuerySaveChanges returns them to its caller, so a handler
// set from outside must use the same numbers.
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;

// "key|text" items joined by TAB into a list whose data is the key.
void Fill_List(QComboBox* list, const QString& source)
{
    list->clear();
    for (const QString& entry : source.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        // "3|Main" becomes the text "Main" with the data 3. Without a bar the whole entry serves
        // as both, so "Main" alone gets the data 0.
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        list->addItem(entry.mid(bar + 1), entry.left(bar).toInt());
    }
}

void Select_Value(QComboBox* list, long value)
{
    // The data was stored as int, hence the cast. A value that is not in the list gives -1, which
    // leaves the box without a choice, and readHeader then reads it as 0.
    const int index = list->findData(int(value));
    list->setCurrentIndex(index);
}

} // namespace

// The order matters: the logic comes first because the lines grid refers to its Lines, then the
// widgets, then the lists, and last the values that are looked up in those lists.
UCStockEdit::UCStockEdit(PravikContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    StockEditLogic::Environment env;
    env.Db = ctx.DB_Connection.get();
    env.Books = Books_Environment(ctx);
    // The handler is looked up when a message arrives, so it may be set after construction. Until
    // then messages are dropped.
    env.Message_Routing = [this](int code, long record, int oldStatus, int newStatus) {
        if (m_route)
            m_route(code, record, oldStatus, newStatus);
    };
    env.Auto_Assigned_Account = ctx.Auto_Assigned_Account;
    m_logic = std::make_unique<StockEditLogic>(env);

    m_ask = [this](const QString& title, const QString& text, bool withCancel) {
        const auto buttons = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                        : QMessageBox::Yes | QMessageBox::No;
        const auto answer = QMessageBox::question(this, title, text, buttons);
        // An answer other than Yes or No counts as Cancel.
        return answer == QMessageBox::Yes ? kYes : answer == QMessageBox::No ? kNo : kCancel;
    };
    m_show = [this](const QString& title, const QString& text) { QMessageBox::warning(this, title, text); };

    QHBoxLayout* top = buildTopBar();
    buildHeader();
    buildDetail();

    auto* body = new QHBoxLayout;
    body->addWidget(m_picker);
    auto* right = new QVBoxLayout;
    right->addWidget(m_header);
    right->addWidget(m_hint);
    right->addWidget(m_detail, 1);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Filled before showHeader runs, because Select_Value can choose only entries that are already
    // there.
    Fill_List(m_type, ctx.Caches.Stock_Type_List_Source);
    Fill_List(m_warehouse1, ctx.Caches.Warehouses_List_Source);
    Fill_List(m_warehouse2, ctx.Caches.Warehouses_List_Source);

    connectTopBar();
    connectHeader();
    connectDetail();

    m_logic->Init_FormFields();
    showHeader();
    showState();
    showHint();
}

QHBoxLayout* UCStockEdit::buildTopBar()
{
    m_heading = new QToolButton(this);
    m_heading->setText(QStringLiteral("Stok Fişi"));
    m_searchButton = new QToolButton(this);
    // An icon of the style: the fonts that come with the system have no magnifier glyph.
    m_searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_searchButton->setToolTip(QStringLiteral("Arama"));
    m_search = new QLineEdit(this);
    m_search->hide();
    m_searchTimer = new QTimer(this);
    // One shot per pause in typing: each keystroke starts the delay again.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);

    m_new = new QPushButton(QStringLiteral("Yeni Stok Fişi"), this);
    m_delete = new QPushButton(QStringLiteral("Sil"), this);
    m_save = new QPushButton(QStringLiteral("Kaydet"), this);
    // The doubled ampersand is shown as a single one; alone it would mark a shortcut letter.
    m_saveNew = new QPushButton(QStringLiteral("Kaydet && Yeni"), this);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::LeftArrow);
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    auto* top = new QHBoxLayout;
    top->addWidget(m_heading);
    top->addWidget(m_searchButton);
    top->addWidget(m_search);
    top->addStretch();
    // The list names QWidget* because push buttons and tool buttons have no common type that could
    // be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_new, m_delete, m_save, m_saveNew, m_cancel, m_previous, m_next})
        top->addWidget(w);
    return top;
}

void UCStockEdit::buildHeader()
{
    m_header = new QWidget(this);
    m_date = new QLineEdit(m_header);
    m_wayBill = new QLineEdit(m_header);
    m_invoice = new QLineEdit(m_header);
    m_type = new QComboBox(m_header);
    m_salesType = new QComboBox(m_header);
    // This locked list shares a row with m_type. showHeader shows one or the other, this one for a
    // read-only fiche.
    Fill_List(m_salesType, StockEditLogic::kSalesTypeEntry);
    m_salesType->setEnabled(false);
    m_accountCaption = new QLabel(m_header);
    m_account = new UCCustomerSelector(*m_ctx.DB_Connection, m_ctx.Profile.Phone_Display_Mask,
                                       m_ctx.Profile.Phone_Valid_Masks, m_header);
    m_account->OpenedHeight(1200);
    m_warehouse1Caption = new QLabel(m_header);
    m_warehouse1 = new QComboBox(m_header);
    m_warehouse2Caption = new QLabel(m_header);
    m_warehouse2 = new QComboBox(m_header);
    m_total = new QLabel(m_header);
    auto* form = new QFormLayout(m_header);
    form->addRow(QStringLiteral("Fiş Tarihi :"), m_date);
    form->addRow(QStringLiteral("İrsaliye No :"), m_wayBill);
    form->addRow(QStringLiteral("Fatura No :"), m_invoice);
    auto* types = new QHBoxLayout;
    types->addWidget(m_type);
    types->addWidget(m_salesType);
    form->addRow(QStringLiteral("Fiş Türü :"), types);
    form->addRow(m_accountCaption, m_account);
    form->addRow(m_warehouse1Caption, m_warehouse1);
    form->addRow(m_warehouse2Caption, m_warehouse2);
    form->addRow(QStringLiteral("Fiş Toplamı :"), m_total);
    // A child of the page and not of m_header, so it stays visible when the header is hidden for
    // lack of a fiche.
    m_hint = new QLabel(this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(QStringLiteral("color: #A0A0A0; font: 12pt \"Verdana\";"));
}

void UCStockEdit::buildDetail()
{
    // The grid keeps a reference to the logic's Lines, so m_logic must not be replaced while the
    // grid is in use.
    m_detail = new UCStockDetail(m_logic->Lines, this);
    m_picker = new UCItemSelector(m_ctx.DB_Connection.get(), this);
    m_picker->setOpenItemProperties(false);
    m_picker->hide();
}

void UCStockEdit::connectTopBar()
{
    connect(m_new, &QPushButton::clicked, this, &UCStockEdit::Start_New_Fiche);
    connect(m_delete, &QPushButton::clicked, this, &UCStockEdit::Delete_Stock_Record);
    // Save_Stock does not touch the hint or the New button, which showHint brings up to date: a
    // new fiche that was just stored no longer blocks the next one.
    connect(m_save, &QPushButton::clicked, this, [this] {
        Save_Stock();
        showHint();
    });
    connect(m_saveNew, &QPushButton::clicked, this, [this] {
        // A save that did not succeed keeps the fiche open instead of starting a new one.
        if (Save_Stock())
            Start_New_Fiche();
    });
    connect(m_cancel, &QPushButton::clicked, this, &UCStockEdit::cancel);
    connect(m_previous, &QToolButton::clicked, this, &UCStockEdit::RequestPrevious);
    connect(m_next, &QToolButton::clicked, this, &UCStockEdit::RequestNext);
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        // Stops a search that is still waiting, so a term from the last use cannot be sent after
        // the box was emptied.
        m_searchTimer->stop();
        m_search->clear();
        m_search->show();
        m_search->setFocus();
    });
    // textEdited comes from typing only, so the clear above does not start the delay.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchTimer->start(); });
    // Enter or a loss of focus closes the box, and a term whose delay has not yet run out is not
    // sent.
    connect(m_search, &QLineEdit::editingFinished, this, [this] {
        m_searchTimer->stop();
        m_search->hide();
    });
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        if (!m_search->text().isEmpty())
            emit SearchTermChange(m_search->text());
    });
}

void UCStockEdit::connectHeader()
{
    // changed comes second, so its showState sets the buttons with both the new date and the
    // changed mark.
    connect(m_date, &QLineEdit::textEdited, this, [this] {
        dateEdited();
        changed();
    });
    connect(m_wayBill, &QLineEdit::textEdited, this, &UCStockEdit::changed);
    connect(m_invoice, &QLineEdit::textEdited, this, &UCStockEdit::changed);
    // activated is sent for a choice by the user, not when showHeader sets the index, so loading a
    // fiche does not count as picking a type.
    connect(m_type, &QComboBox::activated, this, &UCStockEdit::typePicked);
    connect(m_warehouse1, &QComboBox::activated, this, &UCStockEdit::changed);
    connect(m_warehouse2, &QComboBox::activated, this, &UCStockEdit::changed);
    connect(m_account, &UCCustomerSelector::CustomerChanged, this, [this] {
        m_accountCaption->setText(QStringLiteral("Cari Hesap (Alıcı/Satıcı) :"));
        changed();
    });
    connect(m_account, &UCCustomerSelector::TextChange, this, &UCStockEdit::changed);
}

void UCStockEdit::connectDetail()
{
    connect(m_detail, &UCStockDetail::DetailChanged, this, &UCStockEdit::changed);
    // The text sent with the signal is left aside, because the label also needs the currency
    // symbol. The total is read from the logic instead.
    connect(m_detail, &UCStockDetail::TotalChanged, this, [this] {
        m_total->setText(StockEditLogic::Total_Text(m_logic->Lines.Total(), m_ctx.Profile.Currency_Symbol));
    });
    connect(m_detail, &UCStockDetail::SetItemList, this,
            [this](int row, const QString& code) { m_picker->SetItemList(row, code, QString()); });
    connect(m_detail, &UCStockDetail::ShowHideItemList, this, [this](bool show) {
        m_picker->setVisible(show);
        if (show)
            m_picker->setFocus();
    });
    connect(m_picker, &UCItemSelector::HideMe, m_picker, &QWidget::hide);
    // The chosen item goes back to the row the picker was given with SetItemList; the picker
    // itself changes no line.
    connect(m_picker, &UCItemSelector::ItemSelected, this, [this](int row, const QString& item, const QString&) {
        m_detail->ItemSelectedByList(row, item);
        m_picker->hide();
    });
}

UCStockEdit::~UCStockEdit() = default;

void UCStockEdit::setQuestionHandler(std::function<int(const QString&, const QString&, bool)> ask)
{
    m_ask = std::move(ask);
    // The grid's questions go through m_ask as well, without a Cancel button, and only Yes counts
    // as consent. Before this call the grid uses its own message box.
    m_detail->setQuestionHandler([this](const QString& title, const QString& text) { return m_ask(title, text, false) == kYes; });
}

// Load_Stock calls this itself when it has not run yet, and m_built keeps it from being repeated
// there. The grid is refreshed after the lines have been prepared.
void UCStockEdit::Build_Controls()
{
    m_picker->BuildControls();
    m_logic->Lines.Build_Controls();
    m_detail->Refresh();
    m_built = true;
}

void UCStockEdit::changed()
{
    // showHeader sets m_filling, so signals raised while the fields are filled do not mark the
    // fiche as changed.
    if (m_filling)
        return;
    m_logic->Mark_Changed();
    showState();
}

void UCStockEdit::dateEdited()
{
    const QDate d = QDate::fromString(m_date->text(), QString::fromLatin1(Regional::kShortDateFormat));
    // A date that cannot be read turns red, and showState then keeps both save buttons disabled.
    m_date->setStyleSheet(d.isValid() ? QStringLiteral("color: blue;") : QStringLiteral("color: red;"));
    showState();
}

void UCStockEdit::typePicked()
{
    changed();
    applyType(m_type->currentData().toInt());
}

void UCStockEdit::applyType(int type)
{
    bool known = false;
    const Stock_Type_View v = StockEditLogic::View_Of(type, &known);
    // A type without a view leaves the logic and the fields as they are.
    if (!known)
        return;
    // The type is applied to the logic before the grid is refreshed at the end, so the grid shows
    // the lines as they stand under the new type.
    m_logic->Apply_Fiche_Type(type);
    m_accountCaption->setText(v.Account_Caption);
    m_accountCaption->setVisible(v.Account_Visible);
    m_account->setVisible(v.Account_Visible);
    m_warehouse1Caption->setText(v.Warehouse_1_Caption);
    m_warehouse2Caption->setText(v.Warehouse_2_Caption);
    m_warehouse2Caption->setVisible(v.Warehouse_2_Visible);
    m_warehouse2->setVisible(v.Warehouse_2_Visible);
    if (!v.Numbers_Enabled) {
        m_wayBill->setEnabled(false);
        m_invoice->setEnabled(false);
    }
    m_detail->Refresh();
}

// The logic's header into the fields.
void UCStockEdit::showHeader()
{
    // Set until all fields are filled, so that changed ignores signals raised in between.
    m_filling = true;
    const Stock_Header& h = m_logic->Header;
    m_date->setText(h.Action_Date.toString(QString::fromLatin1(Regional::kShortDateFormat)));
    m_date->setStyleSheet(QStringLiteral("color: blue;"));
    m_wayBill->setText(h.WayBill_Number);
    m_invoice->setText(h.Invoice_Number);
    Select_Value(m_type, h.Type);
    m_account->setValue(h.Account);
    Select_Value(m_warehouse1, h.Warehouse_1);
    Select_Value(m_warehouse2, h.Warehouse_2);
    const bool salesFiche = m_logic->Read_Only();
    // Enables or locks the fields by Read_Only alone. What a type restricts comes from applyType,
    // which therefore has to run after this method.
    for (QWidget* w : std::initializer_list<QWidget*>{m_date, m_wayBill, m_invoice, m_type, m_warehouse1, m_warehouse2})
        w->setEnabled(!salesFiche);
    m_account->setPickerEnabled(!salesFiche);
    m_type->setVisible(!salesFiche);
    m_salesType->setVisible(salesFiche);
    m_header->setVisible(m_logic->Edit_State() != 0);
    m_heading->setText(m_logic->Heading());
    m_detail->Refresh();
    // Set here directly, so the label is right even when the grid's signal is not connected yet.
    m_total->setText(StockEditLogic::Total_Text(m_logic->Lines.Total(), m_ctx.Profile.Currency_Symbol));
    m_filling = false;
}

// The fields into the logic's header.
void UCStockEdit::readHeader()
{
    Stock_Header& h = m_logic->Header;
    // Text that is not a date gives an invalid QDate, the same test that showState uses for the
    // save buttons.
    h.Action_Date = QDate::fromString(m_date->text(), QString::fromLatin1(Regional::kShortDateFormat));
    h.WayBill_Number = m_wayBill->text();
    h.Invoice_Number = m_invoice->text();
    h.Type = m_type->currentData().toInt();
    h.Account = m_account->Value();
    h.Warehouse_1 = m_warehouse1->currentData().toInt();
    h.Warehouse_2 = m_warehouse2->currentData().toInt();
}

void UCStockEdit::showState()
{
    const int state = m_logic->Edit_State();
    const bool dateValid =
        QDate::fromString(m_date->text(), QString::fromLatin1(Regional::kShortDateFormat)).isValid();
    // Saving needs a changed fiche and a readable date.
    m_save->setEnabled(state == 2 && dateValid);
    m_saveNew->setEnabled(state == 2 && dateValid);
    // An untouched new fiche can be cancelled too, which closes it. An unchanged stored one has
    // nothing to undo. So in state 1 with key 0, cancel is on while save and delete are off.
    m_cancel->setEnabled(state == 2 || (state == 1 && m_logic->Current_Key() == 0));
    // Only a stored fiche can be deleted, and its loaded type must be above 0.
    m_delete->setEnabled(state != 0 && m_logic->Current_Key() > 0 && m_logic->Loaded_Type() > 0);
}

void UCStockEdit::showHint()
{
    // The numbers of customers and items decide which lines the hint has and whether a fiche can
    // be started at all.
    const auto hint = StockEditLogic::Entry_Hint_For(ModuleGeneral::Customer_Count_Of(m_ctx), m_ctx.Item_Count);
    m_hint->setText(hint.Lines.join(QLatin1Char('\n')));
    m_hint->setVisible(m_logic->Edit_State() == 0);
    // Besides what the hint allows, New is off while a fiche with key 0 is open, so a second new
    // one cannot be started over it.
    m_new->setEnabled(hint.New_Enabled && !(m_logic->Edit_State() != 0 && m_logic->Current_Key() == 0));
}

void UCStockEdit::SwitchToMe()
{
    // The counts behind the hint may have changed while another page was in front, so it is worked
    // out again.
    showHint();
}

// Asks only about a changed fiche and returns false only for Cancel. After No the caller goes on
// and the changes are not stored.
bool UCStockEdit::askToSave(const QString& first)
{
    if (m_logic->Edit_State() != 2)
        return true;
    const int answer = m_ask(kTitle, first + QStringLiteral("\r\nDeğişiklikleri kaydetmek istiyor musunuz?"), true);
    if (answer == kYes)
        Save_Stock();
    return answer != kCancel;
}

void UCStockEdit::Init_FormFields()
{
    askToSave(QStringLiteral("Kayıt değiştirildi ve henüz saklanmadı"));
    // The logic is reset first, because the three show methods below read their values from it.
    m_logic->Init_FormFields();
    m_picker->hide();
    showHeader();
    showState();
    showHint();
}

void UCStockEdit::Start_New_Fiche()
{
    // A stored fiche is saved without asking; a changed new one is asked about.
    if (m_logic->Current_Key() > 0 && m_logic->OnEditMode()) {
        // If the stored fiche could not be saved, it stays open with its changes.
        if (!Save_Stock())
            return;
    } else {
        askToSave(QStringLiteral("Kayıt değiştirildi ve henüz saklanmadı"));
    }
    m_logic->Start_New_Fiche();
    // showHeader unlocks the fields, applyType then fits them to the type, and the lines after it
    // show the account and enable both numbers whatever the type says. Another order would undo
    // these settings.
    showHeader();
    applyType(m_logic->Header.Type);
    m_accountCaption->show();
    m_account->show();
    m_wayBill->setEnabled(true);
    m_invoice->setEnabled(true);
    showState();
    showHint();
    m_new->setEnabled(false);
}

void UCStockEdit::Load_Stock(long key)
{
    if (!m_built)
        Build_Controls();
    // After Cancel the fiche in hand stays open and the requested one is not loaded.
    if (!askToSave(QStringLiteral("Stok kaydı değiştirildi ve henüz saklanmadı")))
        return;
    m_logic->Load_Stock(key);
    showHeader();
    // A read-only fiche keeps the locked fields that showHeader has set, so no type is applied to
    // it.
    if (!m_logic->Read_Only())
        applyType(m_logic->Header.Type);
    showState();
    showHint();
}

bool UCStockEdit::Save_Stock()
{
    // The logic's header still has the values of the last showHeader, so the fields must be read
    // before saving.
    readHeader();
    const StockEditLogic::Result r = m_logic->Save_Stock();
    if (!r.ok()) {
        // Only a failure shows a message; other outcomes that are not ok end the save without one.
        if (r.Status == StockEditLogic::Outcome::Failed)
            m_show(kTitle, r.Message);
        return false;
    }
    // The fields are filled again from the logic, so they show the fiche as it stands after the
    // save.
    showHeader();
    showState();
    // LastRecordChanged goes out after each successful save, NewRecordAdded after it and only for
    // a fiche stored for the first time.
    emit LastRecordChanged(r.Key);
    if (r.Is_New)
        emit NewRecordAdded(r.Key);
    return true;
}

void UCStockEdit::Delete_Stock_Record()
{
    // The question is passed as a function, so the logic decides whether and when the user is
    // asked.
    const StockEditLogic::Result r = m_logic->Delete_Stock_Record(
        [this] { return m_ask(kTitle, StockEditLogic::kDeleteQuestion, false) == kYes; });
    // Switched off whatever the outcome; after a successful delete showState works it out again.
    m_delete->setEnabled(false);
    // A refusal and a failure each show their message, and an outcome not listed here changes
    // nothing on the page.
    if (r.Status == StockEditLogic::Outcome::Refused) {
        m_show(QStringLiteral("Stok kaydı silme"), r.Message);
    } else if (r.Status == StockEditLogic::Outcome::Failed) {
        m_show(kTitle, r.Message);
    } else if (r.ok()) {
        showHeader();
        showState();
        showHint();
        // Sent last, when the page no longer shows the deleted fiche.
        emit StockDeleted(r.Key);
    }
}

// Returns -1 when there is nothing to save, otherwise the answer as 6, 7 or 2. Yes saves at once,
// and it is for the caller to stop on Cancel.
int UCStockEdit::QuerySaveChanges()
{
    if (m_logic->Edit_State() != 2)
        return -1;
    const int answer = m_ask(kTitle,
                             QStringLiteral("Stok kaydı değiştirildi ancak henüz saklanmadı\r\n"
                                            "Değişiklikleri kaydetmek istiyor musunuz?"),
                             true);
    if (answer == kYes)
        Save_Stock();
    return answer;
}

void UCStockEdit::cancel()
{
    // An untouched new fiche is closed without a question, since nothing would be lost.
    if (m_logic->Edit_State() == 1 && m_logic->Current_Key() == 0) {
        m_logic->Init_FormFields();
    } else if (m_logic->Edit_State() == 2
               && m_ask(kTitle, QStringLiteral("Kayıt üzerinde yaptığınız değişiklikler geri alınacaktır\r\nOnaylıyor musunuz?"),
                        false)
                      == kYes) {
        // The key is taken before the reset and used to load the stored fiche again. With key 0
        // there is no stored version to return to, so a changed new fiche is simply closed.
        const long key = m_logic->Current_Key();
        m_logic->Init_FormFields();
        if (key > 0) {
            m_logic->Load_Stock(key);
            if (!m_logic->Read_Only())
                m_logic->Apply_Fiche_Type(m_logic->Header.Type);
        }
    } else {
        // Nothing to undo, or the user did not agree: the fields are left as typed, because
        // showHeader would overwrite them with the logic's values.
        return;
    }
    showHeader();
    showState();
    showHint();
}
