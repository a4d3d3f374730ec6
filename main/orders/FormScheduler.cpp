/*
 * Builds a fixed-size dialog of three stacked panels and keeps its widgets in step with a
 * FormSchedulerLogic, which holds the dates, the step and the due list. The constructor creates
 * the widgets, loads the logic, copies its texts into the boxes and only then connects the
 * signals. From there edits go to the logic, and the single button asks Press() what to do: show
 * the parameters, run or close. During a run, callbacks bring progress and order numbers back to
 * the last panel.
 */
#include "FormScheduler.h"

#include "PravikContext.h"
#include "UCListSelector.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

FormScheduler::FormScheduler(FormSchedulerLogic::Environment env, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_logic(std::move(env))
{
    // The dialog deletes itself once closed, so it must be created with new, and a pointer kept to
    // it is no longer valid after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Çizelgeli (Periyodik) Sipariş Üretme"));
    m_panels = new QStackedWidget(this);

    // Panel 0: the due list.
    auto* due = new QWidget;
    auto* dueLayout = new QVBoxLayout(due);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("İşlem Tarihi :")));
    m_processingDate = new QLineEdit;
    m_processingDate->setFixedWidth(120);
    dateRow->addWidget(m_processingDate);
    dateRow->addStretch();
    dueLayout->addLayout(dateRow);
    // Column 0 is hidden and stays empty. The cells and width shares in refreshDueList follow this
    // same column order, so a change here must be made there too.
    m_grid = new QTableWidget(0, 8);
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("S.No"), QStringLiteral("Müşteri"),
                                       QStringLiteral("Ürün"), QStringLiteral("Miktar"), QStringLiteral("Periyod"),
                                       QStringLiteral("S.Sip"), QStringLiteral("S.İ.T.")});
    m_grid->setColumnHidden(0, true);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid black; }"));
    dueLayout->addWidget(m_grid);
    m_panels->addWidget(due);

    // Panel 1: the parameters.
    auto* params = new QWidget;
    auto* paramLayout = new QVBoxLayout(params);
    paramLayout->addWidget(new QLabel(QStringLiteral("Oluşturulacak siparişler için diğer gerekli parametreleri sağlayın.")));
    auto* dates = new QGroupBox(QStringLiteral("Tarihler"));
    auto* datesLayout = new QHBoxLayout(dates);
    datesLayout->addWidget(new QLabel(QStringLiteral("Sipariş Tarihi :")));
    m_orderDate = new QLineEdit;
    datesLayout->addWidget(m_orderDate);
    datesLayout->addWidget(new QLabel(QStringLiteral("Teslim Tarihi :")));
    m_deliveryDate = new QLineEdit;
    datesLayout->addWidget(m_deliveryDate);
    paramLayout->addWidget(dates);
    auto* couriers = new QGroupBox(QStringLiteral("Teslimatçılar"));
    auto* courierLayout = new QVBoxLayout(couriers);
    const std::array<QString, 3> captions = m_logic.Choice_Captions();
    // The button's index is the choice number passed to Choose(), so the captions must come in the
    // order 0, 1, 2.
    for (std::size_t i = 0; i < 3; ++i) {
        m_choices[i] = new QRadioButton(captions[i]);
        courierLayout->addWidget(m_choices[i]);
        // The clicked signal comes from a user's click and not from setChecked(), so preselecting
        // a button below does not call Choose().
        connect(m_choices[i], &QRadioButton::clicked, this, [this, i] {
            m_logic.Choose(int(i));
            showChoice();
        });
    }
    m_selector = new UCListSelector;
    m_selector->setOpenedHeight(120);
    courierLayout->addWidget(m_selector);
    paramLayout->addWidget(couriers);
    paramLayout->addStretch();
    m_panels->addWidget(params);

    // Panel 2: the run.
    auto* result = new QWidget;
    auto* resultLayout = new QVBoxLayout(result);
    m_progress = new QProgressBar;
    // A range of 0 to 0 shows a busy bar until the first progress report brings the real maximum.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    resultLayout->addWidget(m_progress);
    resultLayout->addWidget(new QLabel(QStringLiteral("Oluşturulan Sipariş(ler)")));
    m_created = new QPlainTextEdit;
    m_created->setReadOnly(true);
    resultLayout->addWidget(m_created);
    m_panels->addWidget(result);

    m_status = new QLabel;
    m_button = new QPushButton;
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panels, 1);
    layout->addLayout(bottom);
    setFixedSize(760, 480);

    // Load() must come before the lines below, which copy the texts it prepares into the boxes.
    m_logic.Load();
    m_selector->setSource(m_logic.environment().Selector_Source);
    m_selector->setValue(m_logic.environment().Selector_First_Code);
    m_orderDate->setText(m_logic.Order_Date_Text());
    m_deliveryDate->setText(m_logic.Delivery_Date_Text());
    m_processingDate->setText(m_logic.Processing_Date_Text());
    // Matches the choice 2 that Load() sets; the two must agree, because checking the button here
    // does not inform the logic.
    m_choices[2]->setChecked(true);
    showChoice();
    refreshDueList();

    // Connected after the boxes are filled, so that the initial setText() calls do not trigger
    // these handlers and read the due list a second time.
    connect(m_processingDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_logic.Set_Processing_Date(text))
            refreshDueList();
    });
    connect(m_orderDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic.Set_Order_Date(text);
        m_button->setEnabled(m_logic.Button_Enabled());
    });
    connect(m_deliveryDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic.Set_Delivery_Date(text);
        m_button->setEnabled(m_logic.Button_Enabled());
    });
    connect(m_button, &QPushButton::clicked, this, &FormScheduler::pressButton);
}

FormSchedulerLogic::Environment FormScheduler::Environment_Of(PravikContext& ctx)
{
    FormSchedulerLogic::Environment env;
    // The environment also keeps a pointer to the context's Profile, so the context must outlive
    // the dialog made from it.
    env.Creation = ModuleOrderManuplate::Creation_Context(ctx, &ctx.MDGroups);
    env.Target_Offset = ctx.Decoded.Target_Time_Offset;
    env.Console_Mode = ctx.Is_Console_Mode;
    // The selector offers dispatch groups in mass-dispatch mode and porters otherwise, each list
    // with its own first code as the initial value.
    if (ctx.Decoded.MassDispatch_Mode) {
        env.Selector_Source = ctx.MDGroups.MDGroups_List_Source;
        env.Selector_First_Code = ctx.MDGroups.First_MDGroup_Code;
    } else {
        env.Selector_Source = ctx.Caches.Porter_Only_List_Source;
        env.Selector_First_Code = ctx.Caches.First_Porter_Code;
    }
    env.Profile = &ctx.Profile;
    return env;
}

FormScheduler::~FormScheduler()
{
    m_logic.Unload();
}

void FormScheduler::showChoice()
{
    // The selector is open only for choice 1 and the delivery box is closed only for choice 2. A
    // disabled box keeps its text, and Press() still parses it.
    m_selector->setEnabled(m_logic.Selector_Enabled());
    m_deliveryDate->setEnabled(m_logic.Delivery_Date_Enabled());
}

void FormScheduler::refreshDueList()
{
    m_status->setText(m_logic.Status_Text());
    m_button->setText(m_logic.Button_Caption());
    // The grid is hidden while it is refilled, and spans of the previous list are removed first;
    // otherwise they would merge rows that now belong to different customers.
    m_grid->setEnabled(false);
    m_grid->hide();
    m_grid->clearSpans();
    const std::vector<FormSchedulerLogic::Due_Row> rows = m_logic.Due_Rows();
    m_grid->setRowCount(int(rows.size()));
    int spanStart = 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        const FormSchedulerLogic::Due_Row& row = rows[std::size_t(r)];
        const QString cells[] = {QString(), row.Number, row.Customer, row.Item, row.Quantity,
                                 row.Period, row.Last_Order, row.Last_Action};
        for (int c = 0; c < 8; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
        // Neighbouring cells of the same customer merge.
        if (r > 0 && row.Customer != rows[std::size_t(r) - 1].Customer)
            spanStart = r;
        // The span is set again and grows with each further row of the same customer. For
        // customers A, A, B, B, row 1 merges rows 0 and 1, row 2 moves spanStart to 2, and row 3
        // merges rows 2 and 3. A customer with one row gets no span.
        if (r > spanStart)
            m_grid->setSpan(spanStart, 2, r - spanStart + 1, 1);
    }
    // A viewport of 100 pixels or less is not taken as a real width, and 660 is used instead.
    const int width = m_grid->viewport()->width() > 100 ? m_grid->viewport()->width() - 51 : 660;
    // The shares add up to 105, the divisor below. At a width of 660 the customer column gets 660
    // * 31 / 105 = 194 pixels. A changed share needs the divisor changed with it.
    const int shares[] = {0, 4, 31, 22, 11, 20, 7, 10};
    // A column is never narrower than its heading: "S.No" at 4 % was cut to "S.Nc".
    for (int c = 1; c < 8; ++c)
        m_grid->setColumnWidth(c, std::max(width * shares[c] / 105, m_grid->horizontalHeader()->sectionSizeHint(c)));
    m_grid->show();
    m_grid->setEnabled(true);
}

void FormScheduler::pressButton()
{
    // Press() has already moved the logic to its next step when it returns, so Button_Caption()
    // below gives the caption of the new step.
    switch (m_logic.Press()) {
    case FormSchedulerLogic::Action::Show_Parameters:
        m_panels->setCurrentIndex(1);
        m_button->setText(m_logic.Button_Caption());
        break;
    case FormSchedulerLogic::Action::Run: {
        m_panels->setCurrentIndex(2);
        m_button->setText(m_logic.Button_Caption());
        // The progress callback processes events during the run, so an enabled button could be
        // pressed again; in the running step Press() would answer with Close.
        m_button->setEnabled(false);
        // The run blocks this thread, so the new panel is painted now, before it starts.
        QApplication::processEvents();
        ModuleScheduler::Run_Callbacks callbacks;
        callbacks.Progress = [this](int value, int maximum) {
            m_progress->setRange(0, maximum);
            m_progress->setValue(value);
            QApplication::processEvents();
        };
        // The logic adds the number to its text before it calls this, so the whole text is shown
        // again and the number itself is not needed.
        callbacks.Order_Created = [this](long) { m_created->setPlainText(m_logic.Created_Orders_Text()); };
        m_logic.Run(m_selector->Value(), callbacks);
        m_created->setPlainText(m_logic.Created_Orders_Text());
        QApplication::processEvents();
        m_button->setText(m_logic.Button_Caption());
        m_button->setEnabled(true);
        break;
    }
    case FormSchedulerLogic::Action::Close: close(); break;
    }
}
