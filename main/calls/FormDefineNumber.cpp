/*
 * Shows the choices DefineNumberLogic offers for a stored call as a column of buttons and carries
 * the chosen one out. The stack holds page 0 with the choices, page 1 for adding the number to an
 * existing customer and page 2 for a new card. Set_Parameter has to run before the rows exist; a
 * click then goes through choose() to a page, or straight to closing. Both save buttons hand the
 * customer to the logic and close the window only on success. Database errors end here as message
 * boxes, so no DbError leaves a button's slot from the logic's calls.
 */
#include "FormDefineNumber.h"

#include "DbError.h"
#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "Texts.h"
#include "UCCustomerEdit.h"
#include "UCCustomerSelector.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Texts::kTitle;

} // namespace

// Host and Card.Message_Routing are not filled here. The setup keeps pointers into ctx (profile
// and code trees) and a lambda that refers to it, so it must not be used after ctx is gone.
FormDefineNumber::Setup FormDefineNumber::Setup_Of(PravikContext& ctx)
{
    Setup setup;
    setup.Card.Phone_Display_Mask = ctx.Profile.Phone_Display_Mask;
    setup.Card.Phone_Valid_Masks = ctx.Profile.Phone_Valid_Masks;
    setup.Card.Address_Completion = ctx.Decoded.Address_Completion;
    setup.Card.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    setup.Card.Refresh_Customer_Count = [&ctx] { ModuleGeneral::Refresh_Record_Counts(ctx, 2); };
    setup.Card.Profile = &ctx.Profile;
    setup.Code_Trees = &ctx.Code_Trees;
    return setup;
}

// The initialisers depend on the order of the members in the class: setup is moved into m_setup
// first, and m_logic and m_numberCheck then read from m_setup, not from the emptied parameter.
// m_numberCheck is a separate CustomerCardLogic that saveExisting() uses, so the card on page 2
// plays no part in that path.
FormDefineNumber::FormDefineNumber(ModuleCallManuplate::Intake& intake, Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_intake(intake), m_setup(std::move(setup)), m_logic(intake, m_setup.Host),
      m_numberCheck(std::make_unique<CustomerCardLogic>(intake.db(), m_setup.Card))
{
    // A successful close() also schedules the deletion of the window, which is why the callers
    // below do nothing with it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_logic.Caption);
    setFixedWidth(821);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setText(QStringLiteral("◀"));
    m_back->setFixedSize(59, 59);
    m_back->setEnabled(false);
    top->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    auto* headingRow = new QHBoxLayout;
    m_heading = new QLabel(this);
    m_number = new QLabel(this);
    m_number->setStyleSheet(QStringLiteral("font: bold 14pt; color: #FF8000;"));
    headingRow->addWidget(m_heading);
    headingRow->addSpacing(8);
    headingRow->addWidget(m_number, 1);
    titles->addLayout(headingRow);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    titles->addWidget(m_explanation);
    top->addLayout(titles, 1);
    outer->addLayout(top);

    m_pages = new QStackedWidget(this);
    m_pages->setFixedHeight(330);
    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    auto* rowHost = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(rowHost);
    // The stretch stays the last item of the layout; Set_Parameter inserts each row just before
    // it, which keeps the rows at the top and in order.
    m_rowLayout->addStretch(1);
    scroll->setWidget(rowHost);
    // The order of the addWidget calls on m_pages fixes the page numbers: this is 0, the existing
    // customer 1, the new card 2. choose(), back() and page() rely on them.
    m_pages->addWidget(scroll);

    auto* existing = new QWidget(m_pages);
    auto* e = new QVBoxLayout(existing);
    e->addWidget(new QLabel(QStringLiteral("Bu Telefon Numarasını aşağıdaki müşteri kaydına ekle"), existing));
    m_picker = new UCCustomerSelector(intake.db(), m_setup.Card.Phone_Display_Mask, m_setup.Card.Phone_Valid_Masks,
                                      existing);
    m_picker->OpenedHeight(3800);
    e->addWidget(m_picker);
    m_saveExisting = new QPushButton(QStringLiteral("Kaydet"), existing);
    e->addWidget(m_saveExisting, 0, Qt::AlignRight);
    e->addStretch(1);
    m_pages->addWidget(existing);

    auto* created = new QWidget(m_pages);
    auto* c = new QVBoxLayout(created);
    m_card = new UCCustomerEdit(intake.db(), m_setup.Card, m_setup.Code_Trees, created);
    m_card->DisableTestFocus();
    m_card->UseInCallDefinationForm();
    auto* cardScroll = new QScrollArea(created);
    cardScroll->setWidget(m_card);
    cardScroll->setWidgetResizable(true);
    c->addWidget(cardScroll, 1);
    m_saveNew = new QPushButton(QStringLiteral("Kaydet"), created);
    c->addWidget(m_saveNew, 0, Qt::AlignRight);
    m_pages->addWidget(created);
    outer->addWidget(m_pages);

    connect(m_back, &QToolButton::clicked, this, &FormDefineNumber::back);
    connect(m_saveExisting, &QPushButton::clicked, this, &FormDefineNumber::saveExisting);
    connect(m_saveNew, &QPushButton::clicked, this, &FormDefineNumber::saveNew);
    // A card saved here is a customer the web service must learn about.
    connect(m_card, &UCCustomerEdit::LastRecordChanged, this, [this](long sequence) {
        if (sequence > 0 && m_intake.environment().Message_Routing)
            m_intake.environment().Message_Routing(ModuleCallManuplate::Route_Customer_Changed, sequence, 0, 0);
    });
}

// Covers a window destroyed without a close event, for instance along with its parent. After an
// ordinary close this is the second call of Close().
FormDefineNumber::~FormDefineNumber()
{
    m_logic.Close();
}

int FormDefineNumber::page() const
{
    return m_pages->currentIndex();
}

// After a database error the window is still filled with whatever the logic holds by then, so the
// labels and rows always match m_logic.
void FormDefineNumber::Set_Parameter(long call, int slot, bool commonNumber)
{
    try {
        m_logic.Set_Parameter(call, slot, commonNumber);
    } catch (const DbError& e) {
        QMessageBox::warning(this, kTitle, e.message());
    }
    setWindowTitle(m_logic.Caption);
    m_heading->setText(m_logic.Heading);
    m_number->setText(m_logic.Formatted_Number);
    m_explanation->setText(m_logic.Explanation);
    // deleteLater leaves an old row alive until the event loop runs again, so a row may be
    // replaced even while its own click is being handled.
    for (QPushButton* b : m_rows)
        b->deleteLater();
    m_rows.clear();
    for (int k = 0; k < int(m_logic.Entries.size()); ++k) {
        const auto& entry = m_logic.Entries[size_t(k)];
        auto* row = new QPushButton(entry.Title + QLatin1Char('\n') + entry.Subtitle);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; color: #555555; }"
                                          "QPushButton:hover { color: #FF8000; }"));
        row->setMinimumHeight(56);
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
        // The row remembers its index in Entries, not the entry itself. Whoever changes Entries
        // must rebuild the rows, or a click picks the wrong choice.
        connect(row, &QPushButton::clicked, this, [this, k] { choose(k); });
        m_rows.push_back(row);
    }
}

void FormDefineNumber::choose(int index)
{
    // A copy, so the entry stays valid whatever the calls below do to Entries.
    const auto entry = m_logic.Entries[size_t(index)];
    try {
        switch (entry.Kind) {
        case DefineNumberLogic::Do_Not_Save:
            close();
            return;
        case DefineNumberLogic::Existing_Customer:
        case DefineNumberLogic::New_Customer:
            m_back->setEnabled(true);
            m_pages->setCurrentIndex(entry.Kind == DefineNumberLogic::Existing_Customer ? 1 : 2);
            if (entry.Kind == DefineNumberLogic::New_Customer) {
                m_card->Init_FormFields(false);
                m_card->Add_New_Customer(m_logic.Number);
            }
            return;
        case DefineNumberLogic::Common_Customer:
            m_logic.Choose_Common(entry.Sequence);
            close();
            return;
        default:
            return;
        }
    } catch (const DbError& e) {
        QMessageBox::warning(this, kTitle, e.message());
    }
}

void FormDefineNumber::back()
{
    m_pages->setCurrentIndex(0);
    m_back->setEnabled(false);
    m_card->Init_FormFields(false);
}

void FormDefineNumber::saveExisting()
{
    try {
        // There are three answers: nullopt means nothing was done and the window stays as it is, a
        // text is a refusal to show, and an empty text means the call was given to the customer
        // and the window may close.
        const auto refusal = m_logic.Add_To_Existing(m_picker->Value(), *m_numberCheck);
        if (!refusal)
            return;
        if (!refusal->isEmpty()) {
            QMessageBox::warning(this, kTitle, *refusal);
            return;
        }
    } catch (const DbError& e) {
        QMessageBox::warning(this, kTitle, e.message());
        return;
    }
    close();
}

void FormDefineNumber::saveNew()
{
    // A result of 0 or less means there is no customer to bind, and the page stays open. The card
    // is stored before the call is bound, so an error in the binding leaves the new customer in
    // place and the window open.
    const long customer = m_card->Save_Customer(0);
    if (customer <= 0)
        return;
    try {
        m_logic.Bind_New_Customer(customer);
    } catch (const DbError& e) {
        QMessageBox::warning(this, kTitle, e.message());
        return;
    }
    close();
}

void FormDefineNumber::closeEvent(QCloseEvent* event)
{
    m_logic.Close();
    event->accept();
}
