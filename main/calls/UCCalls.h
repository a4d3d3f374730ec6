#pragma once
// The calls panel: the grid of stored calls with its limit label, and the main program's link
// to the caller-ID host. Logic lives in CallListLogic and CallHostLink; this control binds them
// to the grid and raises the panel's events. UI thread only.

#include "CallHostLink.h"
#include "CallListLogic.h"

#include <QWidget>
#include <functional>

class Database;
class QLabel;
class QTableWidget;

class UCCalls : public QWidget
{
    Q_OBJECT
public:
    // Grid columns; 0 and 1 are hidden.
    enum Column {
        ColSequence = 2, ColDate, ColTime, ColPort, ColNumber, ColCode, ColName, ColAddress, ColOrder,
        ColumnCount
    };

    // The database and the intake must outlive the control.
    UCCalls(Database& db, CallIntake& intake, CallList::Environment env, QWidget* parent = nullptr);
    ~UCCalls() override;

    // Where "now" comes from (the list types count back from it). Default: the system clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Where failures of a build are logged (place, number, text). Default: qWarning.
    void setLogger(std::function<void(const QString&, long, const QString&)> logger);

    void BuildControls() {}
    // Clears the grid.
    void DisposeControl();
    // Fills the grid with a list type (CallList::Build_CallList); missing dates are today, a
    // missing limit the default. The intake's calls waiting to be stored stand above the stored
    // ones, newest first, and take no clicks. A failure is logged under "Build_Call_List()" and
    // leaves the grid hidden and not ready until the next successful build; with calls waiting
    // it shows them above the rows last read, and stays not ready.
    void Build_CallList(int listType, const QDate& from = {}, const QDate& to = {}, int limit = 0);
    // Connects to the caller-ID host; the link reconnects by itself from then on.
    void OpenClientPort(const QString& hostAddress, qint32 port);
    // Today's calls with the default limit, then NewCallsArrived.
    void Refresh_Calls_List();
    // What the enabled limit link does: the current list without a limit.
    void showAllCalls();
    // How many rows on top are calls waiting to be stored.
    int waitingRows() const { return m_waitingRows; }
    // A click on a grid cell, as the user makes it (row of the grid, column as above).
    void clickCell(int row, int column);

    CallHostLink& link() { return *m_link; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* limitLabel() const { return m_limitLabel; }
    // "Gelen Aramalar": its link raises OpenCloseCallHistory.
    QLabel* headerLabel() const { return m_header; }
    bool isGridReady() const { return m_ready; }
    const CallList::Result& current() const { return m_current; }

signals:
    void CustomerClicked(qint64 customer);
    void OrderClicked(qint64 order);
    void NewCallsArrived();
    void OpenCloseCallHistory();
    // A call whose number belongs to several customers (duplicated) or to none: the
    // unknown-number window for it.
    void DefineNumberRequested(qint64 call, bool duplicated);
    // The order cell of a customer's call without an order: the call's pop-up again.
    void CallPopupRequested(qint64 call, qint64 customer, const QString& number);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillRow(int gridRow, const CallList::Row& row, bool waiting = false);
    void setRowBold(int gridRow, bool bold);
    void layoutColumns();

    Database& m_db;
    CallIntake& m_intake;
    CallList::Environment m_env;
    CallHostLink* m_link;
    QLabel* m_header;
    QTableWidget* m_grid;
    QLabel* m_limitLabel;
    CallList::Result m_current;
    bool m_ready = false;
    int m_waitingRows = 0;
    std::function<QDateTime()> m_clock;
    std::function<void(const QString&, long, const QString&)> m_logger;
};
