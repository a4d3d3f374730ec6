/*
 * Shows a cash movement for entering, viewing, changing, deleting and printing, and leaves the
 * database work on it to CaseEditLogic. The widgets hold the data: loading fills them, and saving
 * reads them back into a Movement. m_state steers the flow: 0 while the form is empty or being
 * filled, 1 when a record is open without changes, 2 when it has unsaved ones. Code that fills
 * widgets must therefore set it to 0 first and to 1 afterwards. Signals tell the surroundings
 * about saves, deletions and search terms.
 */
#include "UCCaseEdit.h"

#include "BooksEnvironment.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "Regional.h"
#include "UCCustomerSelector.h"
#include "UCListSelector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Ordolin");
const QString kChangedQuestion = QStringLiteral("Kasa kaydı değiştirildi ve henüz saklanmadı\n"
                                                "Değişiklikleri kaydetmek istiyor musunuz?");

} // namespace

UCCaseEdit::UCCaseEdit(PravikContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    CaseEditLogic::Environment env;
    // The pointer is borrowed: DB_Connection keeps ownership, so the connection object has to
    // outlive the logic built on it here.
    env.Db = ctx.DB_Connection.get();
    env.Books = Books_Environment(ctx);
    // m_route is looked up when an event arrives, not now, so a route set after construction still
    // receives it; with none set the event is dropped.
    env.Message_Routing = [this](int code, long record, int oldStatus, int newStatus) {
        if (m_route)
            m_route(code, record, oldStatus, newStatus);
    };
    env.Auto_Assigned_Account = ctx.Auto_Assigned_Account;
    m_logic = std::make_unique<CaseEditLogic>(env);

    // Callers see kYes, kNo or kCancel and not Qt's button values. An answer other than Yes or No
    // counts as kCancel, so destructive steps should test for kYes.
    m_ask = [this](const QString& text, bool withCancel) {
        const auto buttons = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                        : QMessageBox::Yes | QMessageBox::No;
        const auto answer = QMessageBox::question(this, kTitle, text, buttons);
        return answer == QMessageBox::Yes ? kYes : answer == QMessageBox::No ? kNo : kCancel;
    };
    m_show = [this](const QString& text) { QMessageBox::information(this, kTitle, text); };
    // The date given to a new record; today unless m_rangeStart is replaced.
    m_rangeStart = [] { return QDate::currentDate(); };

    auto* tab = new QToolButton;
    tab->setText(QStringLiteral("Kasa Hareketi"));
    tab->setCheckable(true);
    tab->setChecked(true);
    m_searchIcon = new QToolButton;
    m_searchIcon->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_searchIcon->setToolTip(QStringLiteral("Arama"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("caseSearch"));
    m_search->hide();
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(1000);
    // Clearing a field that held text fires textChanged and so starts the timer again despite the
    // stop() before it; the timeout handler then finds an empty field and emits nothing.
    connect(m_searchIcon, &QToolButton::clicked, this, [this] {
        m_searchTimer->stop();
        m_search->clear();
        m_search->show();
        m_search->setFocus();
    });
    // start() on a running timer restarts it, so the search goes out one second after the last
    // change: keys at 0, 400 and 900 ms give one search at 1900 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer->start(); });
    // editingFinished comes both on Enter and on losing focus. After Enter the field still has
    // focus, so it stays open and the pending search runs; when focus has moved away, the search
    // is dropped and the field hidden.
    connect(m_search, &QLineEdit::editingFinished, this, [this] {
        if (!m_search->hasFocus()) {
            m_searchTimer->stop();
            m_search->hide();
        }
    });
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        if (!m_search->text().isEmpty())
            emit SearchTermChange(m_search->text());
    });

    m_new = new QPushButton(QStringLiteral("Yeni Kayıt"));
    m_delete = new QPushButton(QStringLiteral("Sil"));
    m_save = new QPushButton(QStringLiteral("Kaydet"));
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"));
    m_printButton = new QPushButton(QStringLiteral("Makbuz Dök."));
    connect(m_new, &QPushButton::clicked, this, &UCCaseEdit::Add_New_CaseRecord);
    connect(m_delete, &QPushButton::clicked, this, &UCCaseEdit::Delete_Clicked);
    connect(m_save, &QPushButton::clicked, this, &UCCaseEdit::Save_Clicked);
    connect(m_cancel, &QPushButton::clicked, this, &UCCaseEdit::Cancel_Clicked);
    connect(m_printButton, &QPushButton::clicked, this, &UCCaseEdit::Print_Clicked);

    auto* top = new QHBoxLayout;
    top->addWidget(tab);
    top->addWidget(m_searchIcon);
    top->addWidget(m_search);
    top->addStretch();
    for (QPushButton* b : {m_new, m_delete, m_save, m_cancel, m_printButton})
        top->addWidget(b);

    m_panel = new QWidget;
    auto* grid = new QGridLayout(m_panel);
    m_dateLabel = new QLabel;
    m_number = new QLabel;
    m_operation = new UCListSelector;
    m_operation->setOpenedHeight(90);
    m_payType = new UCListSelector;
    m_payType->setOpenedHeight(90);
    m_payType->setSource(ctx.Decoded.Pay_Type_List_Source);
    m_payType->setValue(QStringLiteral("0"));
    m_customerCaption = new QLabel(QStringLiteral("Cari Hesap :"));
    m_customer = new UCCustomerSelector(*ctx.DB_Connection, ctx.Profile.Phone_Display_Mask, ctx.Profile.Phone_Valid_Masks);
    m_employeeCaption = new QLabel(QStringLiteral("Çalışan :"));
    m_employee = new UCListSelector;
    m_employee->setOpenedHeight(150);
    m_employee->setSource(ctx.Caches.Porter_List_Source);
    m_statement = new QPlainTextEdit;
    m_statement->setMaximumHeight(70);
    m_amount = new QLineEdit;
    m_amount->setAlignment(Qt::AlignRight);
    // row moves on after the last widget of each grid row. The customer and employee selectors get
    // rows 2 and 3 of their own, and the amount ends at row 5, so the stretch below goes to the
    // empty row 6 and keeps the fields at the top.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("İşlem Tarihi :")), row, 0);
    grid->addWidget(m_dateLabel, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("İşlem No :")), row, 2);
    grid->addWidget(m_number, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Yapılan İşlem:")), row, 0);
    grid->addWidget(m_operation, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hareket Türü :")), row, 2);
    grid->addWidget(m_payType, row++, 3);
    grid->addWidget(m_customerCaption, row, 0);
    grid->addWidget(m_customer, row, 1, 1, 3);
    ++row;
    grid->addWidget(m_employeeCaption, row, 0);
    grid->addWidget(m_employee, row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Açıklama :")), row, 0);
    grid->addWidget(m_statement, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("İşlem Tutarı :")), row, 0);
    grid->addWidget(m_amount, row++, 1);
    grid->setRowStretch(row, 1);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_panel);

    m_empty = new QLabel;
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("font-family: Verdana; font-size: 12pt; color: grey; background: white;"));

    // The widgets in `top` have no parent until addLayout hands them to this panel. m_scroll and
    // m_empty share the remaining space with equal stretch because Show_Empty displays one of them
    // at a time.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_empty, 1);

    // The counterpart fields follow the operation even when m_state is 0 and Changed ignores the
    // event, so they also fit while a record is being filled in.
    connect(m_operation, &UCListSelector::ValueChanged, this, [this] {
        Arrange_Counterpart();
        Changed();
    });
    connect(m_payType, &UCListSelector::ValueChanged, this, &UCCaseEdit::Changed);
    connect(m_employee, &UCListSelector::ValueChanged, this, &UCCaseEdit::Changed);
    connect(m_customer, &UCCustomerSelector::CustomerChanged, this, &UCCaseEdit::Changed);
    connect(m_statement, &QPlainTextEdit::textChanged, this, &UCCaseEdit::Changed);
    // textEdited fires for typing but not for setText, unlike the statement's textChanged, which
    // also fires when code sets the text and relies on m_state being 0 then.
    connect(m_amount, &QLineEdit::textEdited, this, &UCCaseEdit::Changed);

    m_operation->setSource(CaseEditLogic::Build_Operation_List(0));
    Init_FormFields();
    Buttons_After_Close();
}

UCCaseEdit::~UCCaseEdit() = default;

// Disabling switches off the whole row of record buttons, while enabling brings back only m_new,
// since the others depend on the record on display.
void UCCaseEdit::setAddEnable(bool enable)
{
    m_new->setEnabled(enable);
    if (!enable)
        for (QPushButton* b : {m_delete, m_save, m_cancel, m_printButton})
            b->setEnabled(false);
}

void UCCaseEdit::Changed()
{
    // Without this test, clearing or filling the statement from code would mark the record as
    // changed and lead to a needless save question.
    if (m_state == 0)
        return;
    m_state = 2;
    m_save->setEnabled(true);
    m_cancel->setEnabled(true);
    m_printButton->setEnabled(true);
}

void UCCaseEdit::Arrange_Counterpart()
{
    // Operation keys carry a leading zero; toInt reads them as decimal, so "08" gives 8. Kind 1
    // shows the customer, kind 2 the employee, and another kind hides both.
    const int kind = CaseEditLogic::Counterpart_Kind(m_operation->Value().toInt());
    m_customerCaption->setVisible(kind == 1);
    m_customer->setVisible(kind == 1);
    m_employeeCaption->setVisible(kind == 2);
    m_employee->setVisible(kind == 2);
}

void UCCaseEdit::Show_Empty(bool empty)
{
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    if (!empty)
        return;
    // The counts are read only when the hint is about to be shown. With both tables empty the hint
    // reads "Kasa kaydedebilmek için öncelikle müşterilerinizi / çalışanlarınızı tanımlayın...".
    const bool customers = ModuleGeneral::Customer_Count_Of(m_ctx) > 0;
    const bool employees = m_ctx.DB_Connection->scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEES")).toLongLong() > 0;
    QString hint = QStringLiteral("Yeni kayıt ekleme için 'Yeni Kayıt' butonuna tıklayın");
    if (!customers || !employees)
        hint = QStringLiteral("Kasa kaydedebilmek için öncelikle ")
               + (customers ? QString() : QStringLiteral("müşterilerinizi "))
               + (employees ? QString() : QStringLiteral("/ çalışanlarınızı ")) + QStringLiteral("tanımlayın...");
    m_empty->setText(QStringLiteral("Hiçbir kayıt seçilmedi...\n\n") + hint);
}

// Empties the form, first offering to save pending changes. A caller that has already saved,
// deleted or discarded the record must have m_state at 0 before calling, or the user is asked
// again. m_new is left as it is; Buttons_After_Close enables it.
void UCCaseEdit::Init_FormFields()
{
    if (m_state == 2) {
        if (m_ask(kChangedQuestion, false) == kYes)
            Save_CaseRecord();
        m_state = 0;
    }
    // Has to come before the clearing below, because m_statement->clear() can fire textChanged.
    m_state = 0;
    m_statement->clear();
    m_amount->clear();
    m_dateLabel->clear();
    m_number->clear();
    m_date = {};
    m_voucher = 0;
    m_line = 0;
    Show_Empty(true);
    for (QPushButton* b : {m_delete, m_save, m_cancel, m_printButton})
        b->setEnabled(false);
    m_operation->setSource(CaseEditLogic::Build_Operation_List(0));
    m_operation->setValue(QStringLiteral("00"));
    m_customer->setValue(0);
    Arrange_Counterpart();
}

void UCCaseEdit::Add_New_CaseRecord()
{
    // Runs first so that changes to the record on display are offered for saving before its fields
    // and number are replaced.
    Init_FormFields();
    m_state = 1;
    Show_Empty(false);
    // The operations on offer depend on m_central: list 1 when it is set, list 2 otherwise.
    // Displayed records use list 0 instead.
    m_operation->setSource(CaseEditLogic::Build_Operation_List(m_central ? 1 : 2));
    m_operation->setValue(QStringLiteral("01"));
    Arrange_Counterpart();
    m_payType->setValue(QStringLiteral("0"));
    // A record loaded before as not editable leaves these widgets disabled, so they are enabled
    // again here.
    for (QWidget* w : std::initializer_list<QWidget*>{m_operation, m_payType, m_employee, m_customer, m_statement, m_amount})
        w->setEnabled(true);
    m_date = m_rangeStart();
    m_dateLabel->setText(Regional::Short_Date(m_date));
    try {
        m_voucher = m_logic->New_Voucher_Number();
    } catch (const DbError&) {
        m_voucher = 0; // the step is skipped; a save without a number is refused
    }
    m_number->setText(CaseEditLogic::Number_Text(m_voucher));
    m_new->setEnabled(true);
    // Cancel is available at once to leave the new record; Save waits until Changed sees a first
    // edit.
    m_cancel->setEnabled(true);
    m_delete->setEnabled(false);
    m_save->setEnabled(false);
    m_printButton->setEnabled(false);
    m_statement->setFocus();
}

// Displays one line of a voucher. The customer comes from the caller, the other values from the
// loaded record. Choosing Cancel at the save question returns before a field is touched, so the
// edited record stays open in state 2.
void UCCaseEdit::Load_CaseRecord(long voucher, int line, long customer)
{
    Show_Empty(false);
    if (m_state == 2) {
        const int answer = m_ask(kChangedQuestion, true);
        if (answer == kCancel)
            return;
        if (answer == kYes)
            Save_CaseRecord();
    }
    // Keeps the filling below from counting as an edit; state 1 is set once all widgets hold their
    // values.
    m_state = 0;
    std::optional<CaseEditLogic::Loaded> l;
    try {
        l = m_logic->Load_CaseRecord(voucher, line);
    } catch (const DbError& e) {
        m_show(e.message());
    }
    // When the load throws or finds nothing, l is empty: the fields keep their content, but the
    // inputs, Delete and Print are disabled.
    const bool editable = l && l->Editable;
    if (l) {
        m_date = l->Date;
        m_voucher = voucher;
        m_line = line;
        m_dateLabel->setText(Regional::Short_Date(l->Date));
        m_number->setText(CaseEditLogic::Number_Text(voucher, line));
        m_statement->setPlainText(l->Statement);
        m_amount->setText(l->Amount_Text);
        m_operation->setSource(CaseEditLogic::Build_Operation_List(0));
        // Pads the number to the form of the list keys: operation 7 becomes "07", and employee 12
        // becomes "012" below. Longer numbers are not cut.
        m_operation->setValue(QStringLiteral("%1").arg(l->Operation, 2, 10, QLatin1Char('0')));
        Arrange_Counterpart();
        m_customer->setValue(customer);
        m_employee->setValue(QStringLiteral("%1").arg(l->Employee, 3, 10, QLatin1Char('0')));
        m_payType->setValue(QString::number(l->Pay_Type));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_operation, m_payType, m_employee, m_customer, m_statement, m_amount,
                                                      m_delete})
        w->setEnabled(editable);
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    // Printing needs a loaded record but not an editable one.
    m_printButton->setEnabled(bool(l));
    m_state = 1;
    m_scroll->ensureVisible(0, 0);
}

// Returns false when the logic refuses or fails, showing its message if there is one; m_state then
// stays as it was, so the changes still count as unsaved.
bool UCCaseEdit::Save_CaseRecord()
{
    CaseEditLogic::Movement m;
    m.Voucher = m_voucher;
    m.Date = m_date;
    m.Box = m_box;
    m.Operation = m_operation->Value().toInt();
    m.Pay_Type = m_payType->Value().toInt();
    // Customer and employee are both passed, whichever of them the operation shows, so the hidden
    // selector's value reaches the logic too.
    m.Customer = m_customer->Value();
    m.Employee = m_employee->Value().toLong();
    m.Statement = m_statement->toPlainText();
    m.Amount_Text = m_amount->text();
    const CaseEditLogic::Result r = m_logic->Save_CaseRecord(m);
    if (!r.ok()) {
        if (!r.Message.isEmpty())
            m_show(r.Message);
        return false;
    }
    // Set before the signal, so that a receiver which loads or clears the form does not trigger
    // another save question.
    m_state = 0;
    emit RecordSaved();
    return true;
}

void UCCaseEdit::Buttons_After_Close()
{
    m_new->setEnabled(true);
    for (QPushButton* b : {m_delete, m_save, m_cancel, m_printButton})
        b->setEnabled(false);
}

void UCCaseEdit::Save_Clicked()
{
    // A refused or failed save keeps the record on display for mending.
    if (!Save_CaseRecord())
        return;
    Init_FormFields();
    Buttons_After_Close();
    // RecordSaved has already gone out from Save_CaseRecord, with the fields still filled; this
    // signal comes after the form is emptied, and only for saves made with the button.
    emit SaveCompleted();
}

void UCCaseEdit::Cancel_Clicked()
{
    // Discards the edits: with state 0, Init_FormFields skips its save question.
    m_state = 0;
    Init_FormFields();
    Buttons_After_Close();
}

void UCCaseEdit::Delete_Clicked()
{
    // Only operator 0 gets past this point. The check belongs to the button; Delete_CaseRecord
    // itself just passes the operator on to the logic.
    if (m_ctx.Operator_Sequence != 0) {
        m_show(CaseEditLogic::kAdminOnly);
        return;
    }
    Delete_CaseRecord();
}

void UCCaseEdit::Delete_CaseRecord()
{
    const QString question = QStringLiteral("\"") + m_dateLabel->text() + QStringLiteral("\" Tarih ve \"") + m_number->text()
                             + QStringLiteral("\" Numaralı kasa kaydı silinecektir.\n Onaylıyor musunuz?");
    if (m_ask(question, true) != kYes)
        return;
    // The deletion is addressed by voucher number alone; the line on display is not passed.
    const CaseEditLogic::Result r = m_logic->Delete_CaseRecord(m_voucher, m_ctx.Operator_Sequence);
    if (!r.ok()) {
        m_show(r.Message);
        return;
    }
    m_state = 0;
    Init_FormFields();
    emit RecordDeleted();
}

// Gives -1 when nothing is unsaved, without asking; otherwise the user's answer, so that the
// caller can stay on the record after kCancel.
int UCCaseEdit::QuerySaveChanges()
{
    if (m_state != 2)
        return -1;
    const int answer = m_ask(QStringLiteral("Kasa kaydı değiştirildi ancak henüz saklanmadı\n"
                                            "Değişiklikleri kaydetmek istiyor musunuz?"),
                             true);
    if (answer == kYes)
        Save_CaseRecord();
    return answer;
}

void UCCaseEdit::Print_Clicked()
{
    // The numbers come from the label's text, so what is printed matches what is displayed.
    // Nothing happens unless both voucher and line are above 0 and m_print is set.
    const CaseEditLogic::Number n = CaseEditLogic::Parse_Number(m_number->text());
    if (n.Voucher > 0 && n.Line > 0 && m_print)
        m_print(n.Voucher, n.Line);
}

void UCCaseEdit::resizeEvent(QResizeEvent* event)
{
    // A resize closes the search field, and a search still waiting on the timer is dropped with
    // it.
    m_searchTimer->stop();
    m_search->hide();
    QWidget::resizeEvent(event);
}

void UCCaseEdit::Refresh_Couriers(const QString& porterList)
{
    m_employee->Refresh_Source(porterList);
}
