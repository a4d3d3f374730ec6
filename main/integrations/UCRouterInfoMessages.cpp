/*
 * Shows the state of an InfoMessagesLogic object, which holds the message queue and the error
 * lines, in two grids. The logic reports changes through its `changed` callback, and both grids
 * are then rebuilt from its lists; nothing is kept in the grids that the logic does not have. A
 * one-second timer drives the logic, but only after AutoStart has found it running, and until then
 * the tabs and grids stay hidden. The user can act on the queue in one way, by removing an entry
 * that still waits.
 */
#include "UCRouterInfoMessages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget* makeGrid(const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 6, parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This call sets the mode of all columns, so the Stretch for column 4 has to come after it.
    // Columns 0 and 5 are narrow because they hold only icons.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setColumnWidth(0, 18);
    grid->setColumnWidth(5, 18);
    grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    return grid;
}

QTableWidgetItem* cell(const QString& text)
{
    return new QTableWidgetItem(text);
}

} // namespace

UCRouterInfoMessages::UCRouterInfoMessages(InfoMessagesLogic::Environment env,
                                           const ModulePreferences::Preferences& prefs, QWidget* parent)
    : QWidget(parent)
{
    // The caller's own callback is copied and wrapped before `env` is moved into the logic, so
    // both the grids and the caller learn of a change, the grids first. The test of m_queue lets a
    // change that arrives before the grids exist pass without a refill.
    auto onChange = env.changed;
    env.changed = [this, onChange] {
        if (m_queue) {
            Fill_Queue_List();
            Fill_Error_List();
        }
        if (onChange)
            onChange();
    };
    m_logic = std::make_unique<InfoMessagesLogic>(std::move(env), prefs);

    auto* top = new QGridLayout;
    m_user = new QLineEdit(m_logic->User_Name(), this);
    // The field gets eight fixed characters whenever a password is set, so neither the password
    // nor its length reaches the widget.
    m_password = new QLineEdit(m_logic->Has_Password() ? QStringLiteral("********") : QString(), this);
    m_password->setEchoMode(QLineEdit::Password);
    m_originator = new QLineEdit(m_logic->Originator(), this);
    for (QLineEdit* e : {m_user, m_password, m_originator})
        e->setReadOnly(true);
    top->addWidget(new QLabel(QStringLiteral("SMS Servis Kullanıcı Adı :"), this), 0, 0);
    top->addWidget(m_user, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Şifre :"), this), 0, 2);
    top->addWidget(m_password, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("SMS Başlığı :"), this), 0, 4);
    top->addWidget(m_originator, 0, 5);

    m_queueTab = new QPushButton(QStringLiteral("Gönderim Listesi"), this);
    m_errorTab = new QPushButton(QStringLiteral("Hata Listesi"), this);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(m_queueTab);
    tabs->addWidget(m_errorTab);
    tabs->addStretch();
    m_pages = new QStackedWidget(this);
    m_queue = makeGrid({QString(), QStringLiteral("Gönd.Zamanı"), QStringLiteral("Müşteri"), QStringLiteral("GSM No"),
                        QStringLiteral("Mesaj İçeriği"), QString()},
                       this);
    m_errors = makeGrid({QString(), QStringLiteral("Sipariş No"), QStringLiteral("Müşteri"), QStringLiteral("GSM No"),
                         QStringLiteral("Hata Mesajı"), QString()},
                        this);
    // The order of these two calls gives the page numbers showTab uses: 0 for the queue, 1 for the
    // errors.
    m_pages->addWidget(m_queue);
    m_pages->addWidget(m_errors);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(tabs);
    layout->addWidget(m_pages, 1);

    connect(m_queueTab, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(m_errorTab, &QPushButton::clicked, this, [this] { showTab(1); });
    connect(m_queue, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 5)
            return;
        // Only waiting rows carry an index in this cell, so a click on a sent or failed row gives
        // an invalid QVariant and removes nothing. The index is the entry's position when the grid
        // was filled, so the grid must be refilled after each change to the queue.
        const QVariant index = m_queue->item(row, 5) ? m_queue->item(row, 5)->data(Qt::UserRole) : QVariant();
        if (index.isValid() && m_logic->Remove_Waiting_Entry(index.toInt()))
            Fill_Queue_List();
    });
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_logic->Tick(); });

    // The lists show once the router runs.
    m_queueTab->hide();
    m_errorTab->hide();
    m_pages->hide();
    showTab(0);
    // Filled once here because changes reported before the grids were made were not shown.
    Fill_Queue_List();
    Fill_Error_List();
}

UCRouterInfoMessages::~UCRouterInfoMessages() = default;

// May leave the page as it was: if the logic does not run after its own AutoStart, the timer stays
// off and the lists hidden.
void UCRouterInfoMessages::AutoStart()
{
    m_logic->AutoStart();
    if (!m_logic->Is_Running())
        return;
    m_timer.start();
    m_queueTab->show();
    m_errorTab->show();
    m_pages->show();
    showTab(0);
    Fill_Queue_List();
}

void UCRouterInfoMessages::showTab(int index)
{
    m_pages->setCurrentIndex(index);
    m_queueTab->setFixedHeight(index == 0 ? 30 : 26);
    m_errorTab->setFixedHeight(index == 1 ? 30 : 26);
}

// Rebuilds every row from the logic's queue. setItem deletes the cell it replaces, so no icon or
// stored index survives from an earlier state of the row.
void UCRouterInfoMessages::Fill_Queue_List()
{
    const auto& queue = m_logic->Queue();
    m_queue->setRowCount(int(queue.size()));
    QStyle* style = QApplication::style();
    for (int i = 0; i < int(queue.size()); ++i) {
        const Sms_Queue_Entry& e = queue[size_t(i)];
        auto* icon = cell(QString());
        QString when;
        switch (e.State) {
        case Sms_Queue_Entry::Sent:
            icon->setIcon(style->standardIcon(QStyle::SP_DialogApplyButton));
            when = QStringLiteral(" --gönderildi--");
            break;
        case Sms_Queue_Entry::Failed:
            icon->setIcon(style->standardIcon(QStyle::SP_MessageBoxCritical));
            when = QStringLiteral(" --hatalı--");
            break;
        // An entry neither sent nor failed shows the time it is due instead of a result.
        default:
            icon->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
            when = e.Due.toString(QStringLiteral("hh:mm:ss"));
        }
        m_queue->setItem(i, 0, icon);
        m_queue->setItem(i, 1, cell(when));
        m_queue->setItem(i, 2, cell(e.Customer));
        m_queue->setItem(i, 3, cell(m_logic->Display_Number(e.Mobile)));
        // The text comes from the template of the entry's new status. Templates are asked for only
        // from 0 to 9; a status of -1 or 10 gives an empty cell.
        m_queue->setItem(i, 4, cell(e.New_Status >= 0 && e.New_Status <= 9 ? m_logic->Template(e.New_Status).Text : QString()));
        auto* remove = cell(QString());
        // The cell is made for all rows, but only a waiting one gets the bin and its index; once
        // the entry is sent, the next refill puts a blank cell here and the click does nothing.
        if (e.State == Sms_Queue_Entry::Waiting) {
            remove->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
            remove->setData(Qt::UserRole, i);
        }
        m_queue->setItem(i, 5, remove);
    }
}

void UCRouterInfoMessages::Fill_Error_List()
{
    const auto& errors = m_logic->Errors();
    m_errors->setRowCount(int(errors.size()));
    for (int i = 0; i < int(errors.size()); ++i) {
        const Sms_Error_Line& e = errors[size_t(i)];
        auto* icon = cell(QString());
        icon->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical));
        m_errors->setItem(i, 0, icon);
        m_errors->setItem(i, 1, cell(QString::number(e.Order_Sequence)));
        m_errors->setItem(i, 2, cell(e.Customer));
        // The number is shown as the error line holds it, without the Display_Number step used for
        // the queue.
        m_errors->setItem(i, 3, cell(e.Mobile));
        m_errors->setItem(i, 4, cell(e.text()));
        m_errors->setItem(i, 5, cell(QString()));
    }
    // With three errors the tab reads "Hata Listesi (3)" in bold red, so failures are noticed
    // while the queue is in front. An empty list leaves the tab as it is.
    if (!errors.empty()) {
        m_errorTab->setText(QStringLiteral("Hata Listesi (") + QString::number(errors.size()) + u')');
        m_errorTab->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    }
}
