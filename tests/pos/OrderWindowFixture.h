#pragma once

#include "CheckoutStore.h"
#include "ModuleTavloRecords.h"
#include "OrderLinesFixture.h"
#include "OrderLinesLogic.h"
#include "OrderPrinting.h"
#include "OrderWindowLogic.h"
#include "TavloAccounting.h"

#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <memory>

// What the order window asked the printing code to do, in order.
class RecordingPrinting : public OrderPrinting
{
public:
    std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32 order, bool cancelled) override
    {
        if (Fail_Prepare)
            throw DbError(QStringLiteral("mutfak listesi yazılamadı"));
        calls << QStringLiteral("prepare %1%2").arg(order).arg(cancelled ? " iptal" : "");
        return {};
    }
    void Print_Work_Orders(qint32 order, bool cancelled, bool showNotice, const Prepared_Work_Orders*) override
    {
        calls << QStringLiteral("work %1%2%3").arg(order).arg(cancelled ? " iptal" : "").arg(showNotice ? "" : " sessiz");
    }
    void Print_Order_Fiche(qint32 order) override { calls << QStringLiteral("fiche %1").arg(order); }
    void Preview_Order_Fiche(qint32 order) override { calls << QStringLiteral("preview %1").arg(order); }
    void Print_Item_Labels(qint32 order) override { calls << QStringLiteral("labels %1").arg(order); }
    bool Kitchen_Printer_Chosen() override { return Kitchen_Printer; }

    // What was printed after the saves (the snapshot preparations left out).
    QStringList printed() const
    {
        QStringList out;
        for (const QString& c : calls)
            if (!c.startsWith(QLatin1String("prepare")))
                out << c;
        return out;
    }

    QStringList calls;
    bool Fail_Prepare = false;
    bool Kitchen_Printer = true; // what the settings say of the kitchen's printer
};

// One workstation: its own connection, lines and window logic.
struct Workstation {
    std::unique_ptr<TavloContext> ctx;
    std::unique_ptr<OrderLinesLogic> lines;
    std::unique_ptr<OrderWindowLogic> window;
};

// The order window's logic on the small menu, with a customer, a courier's warehouse, the pay
// types and a recording printer; a second workstation on a connection of its own.
class OrderWindowTest : public OrderLinesTest
{
protected:
    void SetUp() override
    {
        OrderLinesTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Total_Debit, "
                                    "CST_Total_Credit, CST_Carried_Debit, CST_Carried_Credit, CST_Live_Status, "
                                    "CST_Avg_Ordering_Trend) VALUES (7, 'Ayşe Yılmaz', 0, 0, 0, 0, 0, 1, 0)"));
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Active_Order) "
                                    "VALUES ('M3', 'Bahçe 3', 0)"));
        ctx->POS.Pay_Type_List[0].Name = QStringLiteral("Nakit");
        ctx->POS.Pay_Type_List[1].Name = QStringLiteral("Kredi Kartı");
        ctx->POS.Pay_Type_List[8].Name = QStringLiteral("Dip İskonto*");
        ctx->Current_Operator.May_Collect = true;
        TavloAccounting::Load_Warehouses(&db(), ctx->Courier_Warehouses);
        ctx->Order_Printing = &printing;
        ctx->Send_Order_Message = [this](qint32 order, qint32 customer, int status, int old) {
            sent << QStringLiteral("%1 %2 %3 %4").arg(order).arg(customer).arg(status).arg(old);
        };
        main = attach(*ctx);
    }
    void TearDown() override
    {
        main = {};
        OrderLinesTest::TearDown();
    }

    // The window's logic over a context that stays owned elsewhere.
    struct Attached {
        std::unique_ptr<OrderLinesLogic> lines;
        std::unique_ptr<OrderWindowLogic> window;
    };
    Attached attach(TavloContext& c)
    {
        Attached a;
        a.lines = std::make_unique<OrderLinesLogic>(c);
        a.lines->Set_Clock([] { return kNow; });
        a.window = std::make_unique<OrderWindowLogic>(c, *a.lines);
        a.window->Set_Clock([] { return kNow; });
        return a;
    }
    // A second workstation on its own connection, sharing the menu and settings.
    Workstation second()
    {
        Workstation w;
        w.ctx = std::make_unique<TavloContext>();
        w.ctx->DB_Connection = testDb().openAnother();
        w.ctx->Profile = ctx->Profile;
        w.ctx->Tree = ctx->Tree;
        w.ctx->POS = ctx->POS;
        w.ctx->Terminal_ID = QStringLiteral("KASA2");
        w.ctx->Current_Operator = ctx->Current_Operator;
        w.ctx->Courier_Warehouses = ctx->Courier_Warehouses;
        Attached a = attach(*w.ctx);
        w.lines = std::move(a.lines);
        w.window = std::move(a.window);
        return w;
    }

    qint32 newOrder(int type, qint32 customer = 7, const QString& table = QString())
    {
        const qint32 c = type == 1 ? ModuleTavlo::Get_Table_Customer(*ctx, table, kNow.date()) : customer;
        // Telephone and scheduled orders come with a call of the bar, not by hand.
        const qint32 order = type == 0 || type == 4
                                 ? ModuleOrderHandler::Create_Order_Header(*ctx, c, kNow.date(), 12, 30, type, table,
                                                                           kNow.date())
                                       .Sequence
                                 : ModuleTavlo::Create_Manual_Order(*ctx, type, c, table, kNow).Order;
        EXPECT_GT(order, 0);
        return order;
    }
    // Opens the order in a window's logic as the order window does.
    static void open(OrderWindowLogic& w, qint32 order,
                     OrderWindowLogic::Source source = OrderWindowLogic::Source::Dine_Out, bool autoPrint = true)
    {
        w.Set_Form_Parameters(0, order, -1, autoPrint, source);
        ASSERT_TRUE(w.Load_Order());
    }
    // A table bill saved with one line of item 10, then opened on this workstation and on `b`.
    qint32 savedBillOnBoth(Workstation& b)
    {
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        open(*main.window, order);
        add(*main.lines, 10);
        EXPECT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
        open(*main.window, order);
        open(*b.window, order);
        return order;
    }
    void add(OrderLinesLogic& l, int item, float count = 1)
    {
        l.AddToOrderList(cat(item), idx(item), count, 1);
    }

    // Every row of the tables the window writes, in a fixed order.
    QString snapshot()
    {
        QStringList out;
        for (const char* table : {"ORDERS_H", "ORDERS_D", "OPROPERTIES", "OPAYMENTS", "VOUCHERS", "STOCKS_H", "STOCKS_D",
                                  "CUSTOMERS", "CALLS", "TABLEDEFS"}) {
            QStringList rows;
            QSqlQuery q = db().query(QStringLiteral("SELECT * FROM ") + QLatin1String(table));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            out << QLatin1String(table) << rows;
        }
        return out.join(QLatin1Char('\n'));
    }
    // The stored lines' item sequences, in line order.
    std::vector<int> storedItems(qint32 order)
    {
        std::vector<int> items;
        QSqlQuery q = db().query(
            QStringLiteral("SELECT ORD_Item_Sequence FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
            {order});
        while (q.next())
            items.push_back(q.value(0).toInt());
        return items;
    }
    Money storedGrand(qint32 order)
    {
        return Money::fromVariant(
            db().scalar(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}));
    }
    Money linesGrand(qint32 order)
    {
        return Money::fromVariant(db().scalar(
            QStringLiteral("SELECT COALESCE(SUM(ORD_Total_Price), 0) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}));
    }
    int status(qint32 order)
    {
        return db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toInt();
    }
    // An accepted checkout of the window's order from what `connection` stores, with the typed boxes.
    static CheckoutLogic::Close_Result checkout(Database& connection, qint32 order, Money grand,
                                                const std::vector<std::pair<int, QString>>& boxes,
                                                CheckoutLogic::Option option = CheckoutLogic::Option::None)
    {
        CheckoutLogic c;
        c.Set_Order(order, grand, 0, 0, Money(), CheckoutStore::Read_Payments(connection, order));
        for (const auto& [box, text] : boxes)
            c.Set_Box_Text(box, text);
        if (option != CheckoutLogic::Option::None)
            EXPECT_TRUE(c.Choose_Option(option));
        EXPECT_EQ(c.Accept(), CheckoutLogic::Accept_Status::Accepted);
        return c.Result();
    }
    // Makes every write of `table` of the kind `event` fail in the database.
    void refuse(const char* table, const char* event)
    {
        const QString name = QStringLiteral("REFUSE_") + QLatin1String(table);
        if (testDb().engine() == Engine::Sqlite) {
            db().execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'yok'); END")
                             .arg(name, QLatin1String(event), QLatin1String(table)));
        } else {
            db().execute(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger AS $$ BEGIN RAISE "
                                        "EXCEPTION 'yok'; END $$ LANGUAGE plpgsql"));
            db().execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION refuse_write()")
                             .arg(name, QLatin1String(event), QLatin1String(table)));
        }
    }

    static inline const QDateTime kNow{QDate(2026, 5, 4), QTime(12, 30)};
    RecordingPrinting printing;
    QStringList sent;
    Attached main;
};
