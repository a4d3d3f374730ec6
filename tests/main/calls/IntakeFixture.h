/*
 * Gives call tests an intake wired to a test database and to fakes whose calls can be inspected.
 * SetUp prepares the database and calls makeIntake, which copies the settings into an environment
 * and points it at the fakes. What the intake asks for ends up in the fixture's vectors and
 * counters, which a test compares or clears between steps. The store functions write rows
 * directly, so the data should be there before the call that has to find it.
 */
#pragma once

#include "Intake.h"
#include "TestDatabase.h"

#include <QObject>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <vector>

// A fresh database per engine with an intake on it. Order creation, the windows and the
// routing entry are fakes that note what they were asked; orders are real ORDERS_H rows so
// that the open-order rule sees them.
class IntakeFixture : public NewDatabaseTest
{
protected:
    // The defaulted comparison lets a test compare the whole vector of routes in one expectation.
    struct Route {
        int code;
        long record;
        bool operator==(const Route&) const = default;
    };
    // One opened window of any kind; fields that a kind does not supply stay zero or empty.
    struct Opened {
        char kind; // 'P' new-call pop-up, 'D' unknown-number window, 'W' a waiting call's window
        int slot;
        long call;
        long customer;
        long order;
        int callType;
        bool duplicated;
        QString number = {};   // pop-ups only
        QString timeText = {}; // pop-ups only
    };

    class FakeOrders : public ModuleCallManuplate::Order_Creation
    {
    public:
        explicit FakeOrders(IntakeFixture& f) : m_f(f) {}
        // Inserts the order with status 0 and returns its key, so that later lookups in ORDERS_H
        // can meet it. Keys count up from nextOrder; customer, hour and minute are also noted in
        // ordersMade.
        long Global_Add_New_Order(long customer, const QDate& actionDate, const QDateTime&, int hour, int minute, int,
                                  int orderType, const QString&, long, bool) override
        {
            const long key = m_f.nextOrder++;
            m_f.db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date, "
                                            "ORH_Type) VALUES (?, ?, 0, ?, ?)"),
                             {qlonglong(key), qlonglong(customer), m_f.db().dialect().bindDate(actionDate), orderType});
            m_f.ordersMade.push_back({customer, hour, minute});
            return key;
        }
        // Moves the time by one hour, 09:08:30 to 10:08:30, so a test can tell a shifted time from
        // the plain one.
        QDateTime Shift_Business_Date(const QDateTime& when) override { return when.addSecs(3600); }

    private:
        IntakeFixture& m_f;
    };

    class FakeWindows : public ModuleCallManuplate::Call_Windows
    {
    public:
        explicit FakeWindows(IntakeFixture& f) : m_f(f) {}
        QObject* Open_New_Call(int slot, const ModuleCallManuplate::Popup_Data& d) override
        {
            m_f.opened.push_back({'P', slot, d.Call, d.Customer, d.Order, d.Call_Type, false, d.Number, d.Time_Text});
            return m_f.newWindow();
        }
        QObject* Open_Define_Number(int slot, long call, bool duplicated) override
        {
            // This window is given just a call and the shared-number flag, so customer, order and
            // type are recorded as 0.
            m_f.opened.push_back({'D', slot, call, 0, 0, 0, duplicated});
            return m_f.newWindow();
        }
        QObject* Open_Waiting_Call(int slot, const ModuleCallManuplate::Popup_Data& d) override
        {
            m_f.opened.push_back({'W', slot, d.Call, d.Customer, d.Order, d.Call_Type, false, d.Number, d.Time_Text});
            return m_f.newWindow();
        }
        // Notes the pointer, then destroys the window object. Entries in closed are therefore
        // addresses to compare and must not be dereferenced. The emptied place stays in
        // windowsMade.
        void Close_Window(QObject* window) override
        {
            m_f.closed.push_back(window);
            // As a window closing frees its slot.
            for (auto& made : m_f.windowsMade)
                if (made.get() == window)
                    made.reset();
        }
        void Line_Event(QObject* window, const QString& event, long duration) override
        {
            m_f.lineEvents.push_back({window, event, duration});
        }
        void Build_CallList() override { ++m_f.callListBuilds; }

    private:
        IntakeFixture& m_f;
    };

    struct Made {
        long customer;
        int hour;
        int minute;
    };
    struct SeenEvent {
        QObject* window;
        QString event;
        long duration;
    };

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // The base may skip the test; returning from its SetUp does not end this one, and the
        // statements below need a database.
        if (IsSkipped())
            return;
        // The seeded first region is the customers' region.
        db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Description = 'Merkez' WHERE RGN_Code = '.001'"));
        makeIntake();
    }

    // Builds a new intake and drops the old one. Settings such as behavior, autoOrder, popups and
    // orderCreation are copied here, so changing them later needs another call. The lambdas read
    // now and routed when they run, so changes to those count at once.
    void makeIntake()
    {
        ModuleCallManuplate::Environment env;
        env.Call_Definition_Behavior = behavior;
        env.Auto_Order_On_Call = autoOrder;
        env.Defined_Call_Popup = popups;
        env.Auto_Customer_Region = QStringLiteral(".009");
        env.Terminal_ID = QStringLiteral("KASA-1");
        // A test's own order creation wins over the fake; it stays owned by the test and must live
        // as long as the intake uses it.
        env.Orders = orderCreation ? orderCreation : &orders;
        env.Windows = &windows;
        env.Message_Routing = [this](int code, long record, int, int) {
            // Recorded before the hook runs, so a route that the hook itself causes is listed
            // after the one that triggered it.
            routes.push_back({code, record});
            if (routed)
                routed(code, record);
        };
        env.Log = [this](const QString& place, long, const QString& text) { logged << place + QStringLiteral(": ") + text; };
        env.Refresh_Customer_Count = [this] { ++recounts; };
        env.Now = [this] { return now; };
        intake = std::make_unique<ModuleCallManuplate::Intake>(db(), env);
    }

    // The fixture owns the object; the returned pointer is valid until Close_Window destroys it or
    // the fixture ends.
    QObject* newWindow()
    {
        windowsMade.push_back(std::make_unique<QObject>());
        return windowsMade.back().get();
    }

    // Code and address derive from the sequence: customer 301 gets K301 and Adres 301. Live status
    // starts at 1, so a test can notice a change to 0.
    void storeCustomer(long sequence, const QString& name, const QStringList& numbers = {}, double debit = 0,
                       double credit = 0, const QString& region = QStringLiteral(".001"), int recordType = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Distinc_Address, CST_Total_Debit, CST_Total_Credit, CST_Record_Type, "
                                    "CST_Live_Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                     {qlonglong(sequence), QStringLiteral("K%1").arg(sequence), name, region,
                      QStringLiteral("Adres %1").arg(sequence), debit, credit, recordType});
        // The position in the list becomes the sub-sequence, so the first number is stored under
        // 0.
        for (int i = 0; i < numbers.size(); ++i)
            db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "VALUES (?, ?, ?)"),
                         {qlonglong(sequence), i, numbers[i]});
    }

    void storeOrder(long sequence, long customer, int status, const QDate& day)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date) "
                                    "VALUES (?, ?, ?, ?)"),
                     {qlonglong(sequence), qlonglong(customer), status, db().dialect().bindDate(day)});
    }

    // A fixed-column style record of today's 09:07 call.
    ModuleCallManuplate::Call_Record record(const QString& number, const QString& month = QStringLiteral("05"),
                                            const QString& day = QStringLiteral("17"),
                                            const QString& hour = QStringLiteral("09"),
                                            const QString& minute = QStringLiteral("07"))
    {
        // Month and day match the date in now, but as the record is given no year here, the two
        // have to be kept in step.
        ModuleCallManuplate::Call_Record r;
        r.callerNumber = number;
        r.deviceSerial = QStringLiteral("TESTCALL        ");
        r.port = QStringLiteral("A");
        r.month = month;
        r.day = day;
        r.hour = hour;
        r.minute = minute;
        return r;
    }

    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }
    QVariant callValue(long call, const char* column)
    {
        // A column name cannot be a bound value, so it is put into the SQL text; pass literal
        // column names.
        return value(QStringLiteral("SELECT %1 FROM CALLS WHERE CAL_Sequence = ?").arg(QLatin1String(column)),
                     {qlonglong(call)});
    }

    // Defaults for makeIntake; a derived fixture changes them before calling the base SetUp.
    QString behavior = QStringLiteral("NONE");
    bool autoOrder = false;
    bool popups = true;
    // A fixed clock, 90 seconds after the 09:07 of the default record, keeps results independent
    // of the real date.
    QDateTime now = QDateTime(QDate(2026, 5, 17), QTime(9, 8, 30));
    long nextOrder = 9001;
    // The fakes just store the reference while the fixture is still being constructed; the members
    // they use are first touched by later calls.
    FakeOrders orders{*this};
    ModuleCallManuplate::Order_Creation* orderCreation = nullptr; // the real one, when a test sets it
    FakeWindows windows{*this};
    std::vector<std::unique_ptr<QObject>> windowsMade;
    std::vector<Route> routes;
    std::function<void(int, long)> routed; // what the main window's routing entry does besides
    std::vector<Opened> opened;
    std::vector<Made> ordersMade;
    std::vector<SeenEvent> lineEvents;
    std::vector<QObject*> closed;
    QStringList logged;
    int recounts = 0;
    int callListBuilds = 0;
    // Declared last so that it is destroyed first, while the fakes and vectors it points to still
    // exist.
    std::unique_ptr<ModuleCallManuplate::Intake> intake;
};
