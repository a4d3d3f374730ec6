/*
 * Shows calls in a grid and turns clicks on them into signals or database updates. Build_CallList
 * reads the stored calls into m_current and puts the intake's waiting calls above them, so a grid
 * row is m_waitingRows plus the index in m_current.rows. A callStored signal from the link
 * rebuilds today's list. m_ready gates clickCell: it is off during a build, after a failed one and
 * while a click is being handled.
 */
#include "UCCalls.h"

#include "Database.h"
#include "DbError.h"
#include "Regional.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtDebug>
#include <array>

namespace {

// Shares of the grid width (less 18 pixels), in per cent, of columns 2 to 10.
constexpr std::array<int, 9> kWidthShares = {6, 12, 6, 4, 12, 8, 22, 22, 8};

// Returns an item without an owner; the grid takes ownership when fillRow passes it to setItem.
// The flags leave out editing.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The font is fetched as a copy, changed and set back, so its other attributes survive.
void linkStyle(QTableWidgetItem* item, const QColor& colour, bool underline)
{
    item->setForeground(colour);
    QFont f = item->font();
    f.setUnderline(underline);
    item->setFont(f);
}

} // namespace

// The link is created with this control as its parent, so Qt deletes it together with the control.
// The intake and the database are held by reference.
UCCalls::UCCalls(Database& db, CallIntake& intake, CallList::Environment env, QWidget* parent)
    : QWidget(parent),
      m_db(db),
      m_intake(intake),
      m_env(std::move(env)),
      m_link(new CallHostLink(intake, this)),
      m_header(new QLabel(this)),
      m_grid(new QTableWidget(0, ColumnCount, this)),
      m_limitLabel(new QLabel(this)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    m_header->setText(QStringLiteral("<a href=\"history\">Gelen Aramalar</a>"));
    // The href is only there to make the label clickable; the handler ignores its value.
    connect(m_header, &QLabel::linkActivated, this, [this] { emit OpenCloseCallHistory(); });

    m_grid->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("S.No"), QStringLiteral("Tarih"),
                                       QStringLiteral("Saat"), QStringLiteral("Port"),
                                       QStringLiteral("Telekom No"), QStringLiteral("Müş.Kodu"),
                                       QStringLiteral("Müşteri Adı/Ünvanı"), QStringLiteral("Adresi"),
                                       QStringLiteral("Sip.No")});
    m_grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #FAFAFA; }"));
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnHidden(0, true);
    m_grid->setColumnHidden(1, true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_grid, &QTableWidget::cellClicked, this, &UCCalls::clickCell);

    m_limitLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_limitLabel->setContentsMargins(0, 0, 8, 0);
    connect(m_limitLabel, &QLabel::linkActivated, this, [this] { showAllCalls(); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_header);
    top->addStretch();
    top->addWidget(m_limitLabel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_grid);

    // The link reports a stored call without saying which one, as far as this slot is concerned:
    // the whole list of today is read again, replacing whatever list type was shown.
    connect(m_link, &CallHostLink::callStored, this, &UCCalls::Refresh_Calls_List);
    connect(m_link, &CallHostLink::linkStateChanged, this, [this](bool up, bool) {
        // After a failure the limit label goes back to the right edge.
        if (!up)
            m_limitLabel->setContentsMargins(0, 0, 8, 0);
    });
}

UCCalls::~UCCalls() = default;

void UCCalls::setLogger(std::function<void(const QString&, long, const QString&)> logger)
{
    m_logger = std::move(logger);
    // The link's logger looks up m_logger at the time of each message, and an empty logger drops
    // the text.
    m_link->setLogger([this](const QString& text) {
        if (m_logger)
            m_logger(QStringLiteral("UCCalls"), 0, text);
    });
}

// Empties the grid but keeps m_current, which Build_CallList needs when a read fails while calls
// are waiting.
void UCCalls::DisposeControl()
{
    m_grid->clearContents();
    m_grid->setRowCount(0);
}

void UCCalls::OpenClientPort(const QString& hostAddress, qint32 port)
{
    m_link->OpenClientPort(hostAddress, port);
}

void UCCalls::Refresh_Calls_List()
{
    // One reading of the clock gives both ends of the period, so they cannot fall on different
    // days around midnight.
    const QDate today = m_clock().date();
    Build_CallList(CallList::kPeriod, today, today, CallList::kDefaultLimit);
    // Sent after a failed build as well, because Build_CallList handles DbError itself.
    emit NewCallsArrived();
}

void UCCalls::showAllCalls()
{
    // Repeats the list type and dates of the last successful build and changes only the limit;
    // without a link in the label there is nothing to expand.
    if (m_current.labelIsLink)
        Build_CallList(m_current.listType, m_current.from, m_current.to, CallList::kAllLimit);
}

void UCCalls::Build_CallList(int listType, const QDate& from, const QDate& to, int limit)
{
    // Clicks are refused from here on, since grid rows and m_current may disagree until the build
    // ends.
    m_ready = false;
    m_grid->hide();
    m_grid->setEnabled(false);
    // Merged cells belong to grid positions, not to items, so without this they could cover cells
    // of a different call in the new list.
    m_grid->clearSpans();
    DisposeControl();
    m_waitingRows = 0;
    CallList::Result result;
    bool built = true;
    try {
        result = CallList::Build_CallList(m_db, m_env, listType, from, to, limit, m_clock());
    } catch (const DbError& e) {
        if (m_logger)
            m_logger(QStringLiteral("Build_Call_List()"), 0, e.message());
        else
            qWarning().noquote() << "Build_Call_List():" << e.message();
        built = false;
    }
    // A call that waits to be stored keeps the caller's number in view, above what was read last
    // when the list cannot be read now.
    const QList<CallIntake::Waiting_Call> waiting = m_intake.Waiting_Calls();
    // With nothing to show, the grid stays hidden and empty. m_current still holds the last list
    // that was read.
    if (!built && waiting.isEmpty())
        return;
    if (built) {
        // Replaced only after a successful read, so the label, showAllCalls and the rows under
        // waiting calls keep using the last good result.
        m_current = result;
        m_limitLabel->setText(result.labelIsLink
                                  ? QStringLiteral("<a href=\"all\">%1</a>").arg(result.label.toHtmlEscaped())
                                  : result.label);
        m_limitLabel->setEnabled(result.labelIsLink);
    }
    m_waitingRows = int(waiting.size());
    // With 2 waiting and 5 stored calls the grid gets 7 rows: row 0 shows waiting.at(1), row 1
    // shows waiting.at(0), and row 2 shows m_current.rows.at(0).
    m_grid->setRowCount(m_waitingRows + int(m_current.rows.size()));
    for (int i = 0; i < m_waitingRows; ++i)
        fillRow(i, CallList::Waiting_Row(m_env, waiting.at(m_waitingRows - 1 - i)), true);
    for (int i = 0; i < m_current.rows.size(); ++i)
        fillRow(m_waitingRows + i, m_current.rows.at(i));
    m_grid->show();
    m_grid->setEnabled(true);
    layoutColumns();
    // After a failed read the waiting calls are visible, but the older rows below them take no
    // clicks.
    m_ready = built;
}

// Fills one grid row completely; the grid deletes the items it replaces, so the same row can be
// filled again after a number has been bound to a customer. Every column must get an item, because
// the colouring and setRowBold use the items without a null check.
void UCCalls::fillRow(int r, const CallList::Row& row, bool waiting)
{
    const auto centre = Qt::AlignHCenter;
    const auto left = Qt::AlignLeft;
    m_grid->setItem(r, 0, cell({}, left));
    m_grid->setItem(r, 1, cell({}, left));
    m_grid->setItem(r, ColSequence, cell(waiting ? QString() : QString::number(row.sequence), centre));
    m_grid->setItem(r, ColDate, cell(Regional::Short_Date(row.date), centre));
    m_grid->setItem(r, ColTime, cell(row.timeText(), centre));
    m_grid->setItem(r, ColPort, cell(row.port, centre));
    m_grid->setItem(r, ColNumber, cell(row.formattedNumber, left));
    // A row once shown without a customer still has code, name and address merged; they must be
    // split before they can show three texts.
    if (m_grid->columnSpan(r, ColCode) > 1)
        m_grid->setSpan(r, ColCode, 1, 1);
    if (!row.hasCustomer()) {
        // One merged cell over code, name and address; the whole row red (a waiting call's
        // dark orange).
        const QString text = waiting ? CallList::Waiting_Call_Text() : CallList::Undefined_Number_Text();
        for (int c = ColCode; c <= ColAddress; ++c)
            m_grid->setItem(r, c, cell(text, left));
        m_grid->setSpan(r, ColCode, 1, 3);
    } else {
        const QString texts[] = {row.subscriberCode, row.name, row.address};
        for (int c = ColCode; c <= ColAddress; ++c) {
            QTableWidgetItem* item = cell(texts[c - ColCode], left);
            linkStyle(item, Qt::blue, true);
            m_grid->setItem(r, c, item);
        }
    }
    // Created before the colouring below, which reaches up to the order column.
    QTableWidgetItem* order = cell(row.orderText(), centre);
    m_grid->setItem(r, ColOrder, order);
    if (!row.hasCustomer())
        for (int c = 1; c < ColumnCount; ++c)
            m_grid->item(r, c)->setForeground(waiting ? QColor(0xC0, 0x50, 0x00) : QColor(Qt::red));
    // Runs after the row colouring so that the order cell has its own look: a blue link with an
    // order, otherwise plain red or the waiting orange, even when the customer is known.
    if (row.hasOrder())
        linkStyle(order, Qt::blue, true);
    else
        linkStyle(order, waiting ? QColor(0xC0, 0x50, 0x00) : QColor(Qt::red), false);
    setRowBold(r, row.isNew || waiting);
}

void UCCalls::setRowBold(int r, bool bold)
{
    // Changes only the weight in a copy of each font, so the underline set by linkStyle stays.
    for (int c = 1; c < ColumnCount; ++c) {
        QTableWidgetItem* item = m_grid->item(r, c);
        QFont f = item->font();
        f.setBold(bold);
        item->setFont(f);
    }
}

// Acts on the clicked column first and afterwards marks a new call as seen, whichever column was
// clicked.
void UCCalls::clickCell(int gridRow, int column)
{
    // Calls waiting to be stored stand on top and take no clicks.
    const int r = gridRow - m_waitingRows;
    // A waiting row gives a negative r: with 2 waiting calls, grid row 1 becomes -1 and grid row 2
    // becomes index 0.
    if (!m_ready || r < 0 || r >= m_current.rows.size())
        return;
    // Blocks a second click while a signal handler or message box is still running its own event
    // loop.
    m_ready = false;
    CallList::Row& row = m_current.rows[r];
    auto failed = [this](const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), QStringLiteral("0 ") + e.message());
    };
    // Copied because a handler may replace m_current, after which the reference row must not be
    // used; the check further down compares against this copy.
    const qint64 call = row.sequence;
    // The windows these events open read the database too: their failures are shown here.
    try {
        if (column >= ColCode && column <= ColAddress) {
            if (!row.hasCustomer()) {
                const CallList::Resolution res = CallList::Resolve_Undefined_Number(m_db, m_env, call);
                if (res.kind == CallList::Resolution::Bound) {
                    // The resolved row replaces the old one, but the new-call mark is carried over
                    // so that the step after the click still records the call as seen.
                    const bool wasNew = row.isNew;
                    row = res.row;
                    row.isNew = wasNew;
                    fillRow(gridRow, row);
                } else if (res.kind == CallList::Resolution::Shared) {
                    emit DefineNumberRequested(call, true);
                } else if (res.kind == CallList::Resolution::Unknown) {
                    emit DefineNumberRequested(call, false);
                }
            } else {
                emit CustomerClicked(row.customer);
            }
        } else if (column == ColOrder) {
            // An order opens directly, a customer without an order brings the pop-up back, and a
            // call with neither does nothing.
            if (row.hasOrder())
                emit OrderClicked(row.order);
            else if (row.hasCustomer())
                emit CallPopupRequested(call, row.customer, row.number);
        }
    } catch (const DbError& e) {
        failed(e);
    }
    // A handler above may have rebuilt the list.
    if (r < m_current.rows.size() && m_current.rows.at(r).sequence == call && m_current.rows.at(r).isNew) {
        try {
            // The database comes first: if this throws, the row stays new and bold, and the next
            // click tries again.
            CallList::Mark_Seen(m_db, call);
            m_current.rows[r].isNew = false;
            // The grid row is computed afresh, since a rebuild in a handler may have changed the
            // number of waiting rows.
            setRowBold(m_waitingRows + r, false);
        } catch (const DbError& e) {
            failed(e);
        }
    }
    m_ready = true;
}

void UCCalls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void UCCalls::layoutColumns()
{
    // Never below zero, even for a grid narrower than 18 pixels. At a width of 818 the usable 800
    // pixels give 48 for the sequence column (6 per cent) and 176 each for name and address (22
    // per cent). Integer division rounds down, so the columns together never exceed the usable
    // width.
    const int usable = qMax(0, m_grid->width() - 18);
    for (int i = 0; i < int(kWidthShares.size()); ++i)
        m_grid->setColumnWidth(ColSequence + i, usable * kWidthShares[size_t(i)] / 100);
}
