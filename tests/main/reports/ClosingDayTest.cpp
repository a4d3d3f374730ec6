// One small day of a restaurant, closed as its owner reads it: a telephone order delivered and
// paid, one cancelled, two table bills of which the point of sale merged one into the other (in
// a process of its own), a telephone order the courier settled in cash less an order-end
// discount, and a web order the web-ordering service reports as paid online. Every closing
// figure is checked against the rows the day stored: the merged bill keeps its lines and the
// cancelled status, yet it is counted once, where its lines now are, and never as a
// cancellation; the courier's cash is the cash he took, neither the discount nor the online
// payment.
#include "CustomerHistoryLogic.h"
#include "ModuleAccounting.h"
#include "ModuleLocalization.h"
#include "MonitorLogic.h"
#include "OrderListLogic.h"
#include "ReportTable.h"
#include "ReportWorkers.h"
#include "ReportsFixture.h"
#include "UCReports.h"
#include "Worker.h"
#include "ZestroChanges.h"
#include "ZestroUploadedLines.h"

#include <QSqlQuery>

namespace {

using ReportTable::Table;

class ClosingDay : public ReportsTest
{
protected:
    static inline const QDate kDay{2026, 5, 20};

    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        reportDay = kDay;
        exec("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Description, RGN_Level) VALUES ('R1', '001', 'Merkez', 1)");
        exec("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Description, RGN_Level) VALUES ('R2', '002', 'Salon', 1)");
        exec("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) VALUES ('C1', '10', 'Yemek')");
        exec("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) VALUES ('C2', '20', 'Icecek')");
        exec("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) VALUES ('C3', '30', 'Tatli')");
        item(1, "P1", "Pide", "C1", 0);
        item(2, "S1", "Salata", "C1", 0);
        item(3, "A1", "Ayran", "C2", 0);
        item(4, "K1", "Künefe", "C3", 0);
        item(5, "B1", "Baklava", "C3", 0);
        // Veli collects; the central box is employee 0, whatever its flag.
        exec("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Can_Toll_Collect) VALUES (5, 'Veli', 1, 1)");
        exec("UPDATE EMPLOYEES SET EMP_Can_Toll_Collect = 1 WHERE EMP_Sequence = 0");
        books.Pay_Type_Names = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki"),
                                QStringLiteral("YS Online Ödeme"), QStringLiteral("Web Online Ödeme"), {}, {}, {},
                                QStringLiteral("Dip İskonto*")};
        // A telephone customer, and the tables' own customer of the lounge.
        customer(101, "M101", "Ayşe", "R1");
        customer(501, "FS-STATIC", "M/S: (Salon)", "R2");
        exec("UPDATE CUSTOMERS SET CST_Record_Type = 1 WHERE CST_Sequence = 501");
        exec("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code, TBL_Active_Order) "
             "VALUES ('001', 'Salon', 1, '', 0)");
        exec("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code, TBL_Active_Order) "
             "VALUES ('001.001', 'MASA 1', 2, '001', 3)");
        exec("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code, TBL_Active_Order) "
             "VALUES ('001.002', 'MASA 2', 2, '001', 4)");

        // 1: delivered by Veli and paid; 2: cancelled; 3 and 4: open bills of MASA 1 and MASA 2.
        order({.sequence = 1, .customer = 101, .day = kDay, .status = 8,
               .lines = {{1, M(90), M(8), 2}, {3, M(10), M(1), 1}}, .courier = 5, .collected = true,
               .collectedAmount = M(100)});
        order({.sequence = 2, .customer = 101, .day = kDay, .status = 9, .lines = {{1, M(45), M(4), 1}, {2, M(56), M(5), 1}}});
        order({.sequence = 3, .customer = 501, .day = kDay, .status = 1, .lines = {{2, M(60), M(5), 1}}, .type = 1});
        order({.sequence = 4, .customer = 501, .day = kDay, .status = 2,
               .lines = {{2, M(60), M(5), 1}, {3, M(20), M(2), 2}}, .type = 1});
        for (int bill : {3, 4})
            db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Table_Code = ?, ORH_Order_Hour = 12 WHERE ORH_Sequence = ?"),
                         {bill == 3 ? QStringLiteral("001.001") : QStringLiteral("001.002"), bill});

        // "Masa Birleştirme" on MASA 1, choosing MASA 2, at the point of sale.
        auto p = Worker::startProgram(QStringLiteral(FLOOR_WORKER), {QStringLiteral("merge"), Worker::databaseArg(testDb()),
                                                                     QStringLiteral("001.001"), QStringLiteral("001.002")});
        ASSERT_TRUE(p->waitForFinished(60000)) << "the point of sale's merge did not end";
        ASSERT_EQ(QString::fromUtf8(p->readAllStandardOutput()).trimmed(), QStringLiteral("MERGED 0"))
            << p->readAllStandardError().constData();

        // Veli's evening: order 1 in cash, and order 5 (177,00) in cash less 11,00 written off at
        // the order's end, both posted as a delivered order's save posts them.
        order({.sequence = 5, .customer = 101, .day = kDay, .status = 8,
               .lines = {{4, M(118), M(18), 2}, {5, M(59), M(9), 1}}, .courier = 5, .collected = true,
               .collectedAmount = M(177)});
        payment(1, 0, M(100));
        payment(5, 0, M(166));
        payment(5, 8, M(11));
        post(1);
        post(5);

        // Order 6 from the web, on its way with Veli; the service reports it delivered and
        // collected online.
        order({.sequence = 6, .customer = 101, .day = kDay, .status = 2, .lines = {{4, M(150), M(23), 2}}, .courier = 5,
               .type = 8});
        ZestroUploadedLines::Record_Stored(db(), 6);
        ZestroChanges::Context web;
        web.db = &db();
        web.Member = 12;
        web.Now = [] { return QDateTime(kDay, QTime(21, 0)); };
        web.Orders.db = &db();
        web.Orders.Terminal_ID = QStringLiteral("T1");
        web.Quantity_Formula = QStringLiteral("1");
        web.Books = books;
        web.Log = [](const QString& place, const QString& text) { ADD_FAILURE() << (place + u' ' + text).toStdString(); };
        web.Notice = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        ASSERT_FALSE(ZestroChanges::Manuplate_Order_String(web, QStringLiteral("{CHANGED-ORDER:(6)&NEW-STATUS:(8)&TOLL-COLLECTED:(1)"
                                                                              "&TOTAL-COLLECTED:(150)&DET-CHANGED:(0)}"))
                         .isEmpty());
    }

    void payment(long order, int type, Money amount)
    {
        db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)"),
                     {qlonglong(order), type, amount.toVariant()});
    }
    void post(long order)
    {
        const ModuleAccounting::Posted_Order posted = ModuleAccounting::Post_Order(db(), books, order, 8);
        ASSERT_GT(posted.voucher, 0);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? WHERE ORH_Sequence = ?"),
                     {qlonglong(posted.voucher), qlonglong(posted.fiche), qlonglong(order)});
    }
    QStringList payTypeNames() const
    {
        return QStringList(books.Pay_Type_Names.begin(), books.Pay_Type_Names.end());
    }

    QString money(const QString& sql) { return Money::fromVariant(db().scalar(sql)).toString(2); }
    long number(const QString& sql) { return long(db().scalar(sql).toLongLong()); }

    // The texts of the row whose cell of `column` reads `first`.
    static QStringList rowOf(const Table& t, const QString& first, int column = 0)
    {
        for (int row = 0; row < int(t.rows.size()); ++row)
            if (ReportTable::Cell_Text(t, row, column).trimmed() == first)
                return ReportTable::Row_Texts(t, row);
        return {};
    }
    // The rows of the day summary after the one captioned `from` up to the first `to`, without them.
    static QStringList section(const Table& t, const QString& from, const QString& to)
    {
        QStringList out;
        bool in = false;
        for (int row = 0; row < int(t.rows.size()); ++row) {
            const QString first = ReportTable::Cell_Text(t, row, 0).trimmed();
            if (in && first == to)
                break;
            if (in)
                out << ReportTable::Row_Texts(t, row).join(QLatin1Char('|'));
            in = in || first == from;
        }
        return out;
    }
    static QStringList rows(const Table& t)
    {
        QStringList out;
        for (int row = 0; row < int(t.rows.size()); ++row)
            out << ReportTable::Row_Texts(t, row).join(QLatin1Char('|'));
        return out;
    }

    ModuleAccounting::Environment books;
};

TEST_P(ClosingDay, TheMergeKeepsItsRowsAsTheyWere)
{
    // The point of sale's merge: the chosen bill cancelled with the reason, its lines kept and
    // copied, so the stored lines hold the merged ones twice.
    EXPECT_EQ(number(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 4")), 9);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Cancel_Reason FROM ORDERS_H WHERE ORH_Sequence = 4")).toString().trimmed(),
              QStringLiteral("MASA 1 adisyonuna birleştirildi"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 4")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 3")), 3);
    EXPECT_EQ(money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = 3")), QStringLiteral("140.00"));
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(ORD_Qty_6) FROM ORDERS_D WHERE ORD_Item_Sequence = 2")), 4);
}

TEST_P(ClosingDay, TheDaySummaryCountsOneCancellationAndTheMergedBillOnce)
{
    ReportFilters f = filters(403);
    f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
    f.checks = {false, true};
    const Table t = ReportWorkers::Day_Summary(db(), f);
    // Stored: orders 1, 2, 3, 5 and 6 hold 100 + 101 + 140 + 177 + 150; the cancelled one is
    // order 2 alone.
    const QString all = money(QStringLiteral("SELECT SUM(ORH_Grand_Total) FROM ORDERS_H WHERE ORH_Sequence <> 4"));
    EXPECT_EQ(all, QStringLiteral("668.00"));
    EXPECT_EQ(rowOf(t, QStringLiteral("1. Tüm Siparişler")), (QStringList{"1. Tüm Siparişler", "5", "668,00"}));
    EXPECT_EQ(rowOf(t, QStringLiteral("2. Bekleyen Siparişler")), (QStringList{"2. Bekleyen Siparişler", "1", "140,00"}));
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORH_Grand_Total) FROM ORDERS_H WHERE ORH_Status = 8")), QStringLiteral("427.00"));
    EXPECT_EQ(rowOf(t, QStringLiteral("3. Teslim Edilmiş Siparişler")),
              (QStringList{"3. Teslim Edilmiş Siparişler", "3", "427,00"}));
    // Collected: 100 and 177 (166 in cash and 11 written off) by Veli, 150 online.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORH_Total_Collected) FROM ORDERS_H")), QStringLiteral("427.00"));
    EXPECT_EQ(rowOf(t, QStringLiteral("4. Tahsil Edilmiş Siparişler")),
              (QStringList{"4. Tahsil Edilmiş Siparişler", "3", "427,00"}));
    EXPECT_EQ(rowOf(t, QStringLiteral("5. Tahsilat Bakiyesi (3 - 4)")), (QStringList{"5. Tahsilat Bakiyesi (3 - 4)", "", "0,00"}));
    EXPECT_EQ(rowOf(t, QStringLiteral("6. İptal Edilmiş Siparişler")),
              (QStringList{"6. İptal Edilmiş Siparişler", "1", "101,00"}));
}

TEST_P(ClosingDay, TheFicheListShowsTheMergedBillNeitherAsCancelledNorTwice)
{
    const Table cancelled = ReportWorkers::Order_Fiche_List(db(), filters(111, 0, 3));
    QStringList numbers;
    for (int row = 0; row + 1 < int(cancelled.rows.size()); ++row)
        numbers << ReportTable::Cell_Text(cancelled, row, 1);
    EXPECT_EQ(numbers, QStringList{"2"}) << rows(cancelled).join(QLatin1Char('\n')).toStdString();

    const Table all = ReportWorkers::Order_Fiche_List(db(), filters(111));
    ASSERT_EQ(all.rows.size(), 6u) << rows(all).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReportTable::Cell_Text(all, 5, 9), QStringLiteral("668,00"));
}

TEST_P(ClosingDay, ItemQuantitiesCountTheMergedLinesOnce)
{
    // Salata: one line of the cancelled order and two on MASA 1's bill, of four stored lines.
    const Table perItem = ReportWorkers::Product_Distribution(db(), filters(106));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Pide"), 2).mid(3, 2), (QStringList{"3", "135,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Salata"), 2).mid(3, 2), (QStringList{"3", "176,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Ayran"), 2).mid(3, 2), (QStringList{"3", "30,00"}));
    // Künefe: two on the settled order and two on the web order.
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Künefe"), 2).mid(3, 2), (QStringList{"4", "268,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Baklava"), 2).mid(3, 2), (QStringList{"1", "59,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("TOPLAM"), 2).mid(4, 1), QStringList{"668,00"});

    // The cancelled ones: order 2's lines only.
    const Table cancelled = ReportWorkers::Product_Distribution(db(), filters(106, 0, 3));
    EXPECT_EQ(rowOf(cancelled, QStringLiteral("TOPLAM"), 2).mid(4, 1), QStringList{"101,00"});
    EXPECT_TRUE(rowOf(cancelled, QStringLiteral("Ayran"), 2).isEmpty());

    // Orders per category: Yemek is on orders 1, 2 and 3 (five lines, six pieces), İçecek on 1 and 3.
    const Table byCategory = ReportWorkers::Order_Totals(db(), filters(107, 1));
    EXPECT_EQ(rowOf(byCategory, QStringLiteral("Yemek"), 2).mid(3, 3), (QStringList{"3", "6,000", "311,00"}));
    EXPECT_EQ(rowOf(byCategory, QStringLiteral("Icecek"), 2).mid(3, 3), (QStringList{"2", "3,000", "30,00"}));
    EXPECT_EQ(rowOf(byCategory, QStringLiteral("Tatli"), 2).mid(3, 3), (QStringList{"2", "5,000", "327,00"}));
}

TEST_P(ClosingDay, TheDashboardShowsWhatWasSold)
{
    MonitorLogic::Environment env;
    env.Db = &db();
    env.Today = [] { return kDay; };
    MonitorLogic monitor(env);
    // Sold: orders 1, 5 and 6 (100 + 177 + 150) and MASA 1's bill (140); stored outside
    // cancellations and merges.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORH_Grand_Total) FROM ORDERS_H WHERE ORH_Status <= 8")), QStringLiteral("567.00"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status <= 8")), 4);
    const Graph_Model daily = monitor.Load_Daily_Orders(0);
    ASSERT_EQ(daily.entries.size(), 7u);
    EXPECT_EQ(daily.entries.back().count, 4);
    EXPECT_EQ(daily.entries.back().amount.toString(2), QStringLiteral("567.00"));

    const Graph_Model regions = monitor.Load_Region_Orders(0);
    std::map<QString, std::pair<long, QString>> byRegion;
    for (const Graph_Entry& e : regions.entries)
        byRegion[e.region] = {e.count, e.amount.toString(2)};
    EXPECT_EQ(byRegion[QStringLiteral("R1")], (std::pair<long, QString>{3, QStringLiteral("427.00")}));
    EXPECT_EQ(byRegion[QStringLiteral("R2")], (std::pair<long, QString>{1, QStringLiteral("140.00")}));

    // Orders that hold the item: Ayran is on two, Salata on one (with two lines).
    const Graph_Model items = monitor.Load_Product_Orders(0);
    std::map<long, std::pair<long, QString>> byItem;
    for (const Graph_Entry& e : items.entries)
        byItem[e.item] = {e.count, e.amount.toString(2)};
    EXPECT_EQ(byItem[1], (std::pair<long, QString>{1, QStringLiteral("90.00")}));
    EXPECT_EQ(byItem[2], (std::pair<long, QString>{1, QStringLiteral("120.00")}));
    EXPECT_EQ(byItem[3], (std::pair<long, QString>{2, QStringLiteral("30.00")}));
    EXPECT_EQ(byItem[4], (std::pair<long, QString>{2, QStringLiteral("268.00")}));
    EXPECT_EQ(byItem[5], (std::pair<long, QString>{1, QStringLiteral("59.00")}));

    // The courier table: the merged bill is no cancellation.
    const auto couriers = monitor.Load_Courier_Table(0);
    ASSERT_EQ(couriers.size(), 2u);
    EXPECT_EQ(couriers[0].deliveredCount, 3);
    EXPECT_EQ(couriers[0].deliveredAmount.toString(2), QStringLiteral("427.00"));
    EXPECT_EQ(couriers[1].openCount, 1);
    EXPECT_EQ(couriers[1].cancelledCount, 1);
    EXPECT_EQ(couriers[1].cancelledAmount.toString(2), QStringLiteral("101.00"));
}

TEST_P(ClosingDay, TheOrderListOwesNothingOnCancelledOrMergedBills)
{
    profile.App_Styles[0].OSTDESCS[9] = QStringLiteral("İptal Edildi");
    OrderListLogic::Environment env;
    env.Db = &db();
    env.Profile = &profile;
    env.Now = [] { return QDateTime(kDay, QTime(23, 0)); };
    OrderListLogic list(env);
    list.Prepare_Order_List(OrderListLogic::Today, kDay);
    std::map<long, std::pair<QString, QString>> shown; // status, balance
    Money balances;
    for (const OrderListLogic::Row& r : list.rows()) {
        shown[r.Order] = {r.Texts[2], r.Texts[9]};
        balances += Money::fromString(QString(r.Texts[9]).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')));
    }
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1].second, QStringLiteral("0,00"));
    EXPECT_EQ(shown[5].second, QStringLiteral("0,00")); // settled: cash and the discount
    EXPECT_EQ(shown[6].second, QStringLiteral("0,00")); // paid online
    EXPECT_EQ(shown[2], (std::pair<QString, QString>{QStringLiteral("İptal Edildi"), QStringLiteral("0,00")}));
    EXPECT_EQ(shown[3].second, QStringLiteral("140,00"));
    EXPECT_EQ(shown[4], (std::pair<QString, QString>{QStringLiteral("MASA 1 adisyonuna birleştirildi"), QStringLiteral("0,00")}));
    // The column adds up to what the stored open bills still owe.
    EXPECT_EQ(balances.toString(2),
              money(QStringLiteral("SELECT SUM(ORH_Grand_Total - ORH_Total_Collected) FROM ORDERS_H WHERE ORH_Status <= 8")));
}

TEST_P(ClosingDay, TheTablesHistoryCountsTheMergedBillOnce)
{
    profile.App_Styles[0].OSTDESCS[1] = QStringLiteral("Yeni");
    CustomerHistoryLogic::Environment env;
    env.Profile = &profile;
    env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    CustomerHistoryLogic history(db(), env);

    const auto orders = history.Load_Customer_Orders(501);
    std::vector<CustomerHistoryLogic::Row> data;
    for (const auto& r : orders.Rows)
        if (r.Kind == CustomerHistoryLogic::Row_Kind::Data)
            data.push_back(r);
    ASSERT_EQ(data.size(), 2u);
    // Newest first: the merged bill says where it went, owes nothing and is not summed.
    EXPECT_EQ(data[0].Cells[3].Text, QStringLiteral("4"));
    EXPECT_EQ(data[0].Cells[4].Text, QStringLiteral("MASA 1 adisyonuna birleştirildi"));
    EXPECT_NE(data[0].Cells[0].Image, CustomerHistoryLogic::Picture::Cancel);
    EXPECT_EQ(data[0].Cells[10].Text, QStringLiteral("0,00"));
    const auto& totals = orders.Rows.back();
    ASSERT_EQ(totals.Kind, CustomerHistoryLogic::Row_Kind::Totals);
    EXPECT_EQ(totals.Cells[7].Text, QStringLiteral("140,00"));

    // Item totals: Salata twice (both on MASA 1's bill now), Ayran 2.
    const auto items = history.Load_Item_Totals(501);
    std::map<QString, QString> quantities;
    for (const auto& r : items.Rows)
        if (r.Kind == CustomerHistoryLogic::Row_Kind::Data)
            quantities[r.Cells[2].Text.trimmed()] = r.Cells[4].Text;
    EXPECT_EQ(quantities.size(), 2u);
    EXPECT_EQ(quantities[QStringLiteral("Salata")].left(1), QStringLiteral("2"));
    EXPECT_EQ(quantities[QStringLiteral("Ayran")].left(1), QStringLiteral("2"));

    const auto figures = history.Calculate_Customer_Figures(501);
    EXPECT_EQ(figures.Rows[1].Suffix, QStringLiteral("   (1 Adet Sipariş)"));
    EXPECT_EQ(figures.Rows[3].Suffix, QStringLiteral("   (0 Adet Sipariş)"));
    EXPECT_EQ(figures.Cancel_Tendency, 0);
}

TEST_P(ClosingDay, TheCouriersCashIsTheCashHeTook)
{
    // Stored: Veli took 100 and 166 in cash; 11 of order 5 was written off and 150 of order 6
    // was paid online.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPY_PayType FROM OPAYMENTS WHERE OPY_Order_Sequence = 6")).toInt(), 4);
    QStringList stored;
    QSqlQuery q = db().query(QStringLiteral("SELECT VCH_Payment_Type, SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = "
                                            "'EMPLOYEE' AND VCH_Relevant_ID = 5 GROUP BY VCH_Payment_Type ORDER BY 1"));
    while (q.next())
        stored << q.value(0).toString() + QLatin1Char('|') + Money::fromVariant(q.value(1)).toString(2);
    EXPECT_EQ(stored, (QStringList{"0|266.00", "4|150.00"}));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Relevant_Type = 'EMPLOYEE' AND VCH_Payment_Type = 8")), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_GL_Account = '611'")), QStringLiteral("11.00"));

    // Report 401, Veli's box: his two cash collections and the online payment under its own
    // pay type; no discount line, no unnamed pay type.
    ReportFilters book = filters(401);
    book.cashBoxKey = QStringLiteral("05");
    book.payTypeNames = payTypeNames();
    const Table t = ReportWorkers::Cash_Book(db(), book);
    std::map<QString, Money> byPayType;
    QStringList orders;
    for (int row = 0; row < int(t.rows.size()); ++row) {
        // Box lines name their order; the totals and summary rows do not.
        const QStringList cells = ReportTable::Row_Texts(t, row);
        if (cells.value(9).isEmpty())
            continue;
        orders << cells.value(9);
        byPayType[cells.value(8)] += Money::fromString(QString(cells.value(5)).remove(QLatin1Char('.')).replace(u',', u'.'));
    }
    EXPECT_EQ(orders, (QStringList{"1", "5", "6"})) << rows(t).join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(byPayType.size(), 2u) << rows(t).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(byPayType[QStringLiteral("Nakit")].toString(2), QStringLiteral("266.00"));
    EXPECT_EQ(byPayType[QStringLiteral("Web Online Ödeme")].toString(2), QStringLiteral("150.00"));
    EXPECT_EQ(rowOf(t, QStringLiteral("DÖNEM TOPLAMI (20.05.2026-20.05.2026)"), 4).mid(4, 3),
              (QStringList{"DÖNEM TOPLAMI (20.05.2026-20.05.2026)", "416,00", "0,00"}));

    // Report 403: the boxes, and what was collected by pay type.
    ReportFilters f = filters(403);
    f.payTypeNames = payTypeNames();
    f.checks = {false, true};
    const Table day = ReportWorkers::Day_Summary(db(), f);
    EXPECT_EQ(section(day, QStringLiteral("KASA TOPLAMLARI"), QStringLiteral("TOPLAM")),
              (QStringList{"1. Merkez Kasa|0|0,00", "2. Veli|3|416,00"}));
    EXPECT_EQ(rowOf(day, QStringLiteral("TOPLAM")), (QStringList{"TOPLAM", "3", "416,00"}));
    EXPECT_EQ(section(day, QStringLiteral("TAHSİLAT DAĞILIMI"), QStringLiteral("TOPLAM TAHSİLAT")),
              (QStringList{"3. Nakit|2|266,00", "4. Web Online Ödeme|1|150,00"}));
    EXPECT_EQ(rowOf(day, QStringLiteral("TOPLAM TAHSİLAT")), (QStringList{"TOPLAM TAHSİLAT", "3", "416,00"}));
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = 'EMPLOYEE'")),
              QStringLiteral("416.00"));
}

TEST_P(ClosingDay, EachBoxIsListedOnce)
{
    // Employee 0 is the central box: the picker lists it once, beside Veli's.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEES WHERE EMP_Can_Toll_Collect = 1")), 2);
    EXPECT_EQ(UCReports::Cash_Box_List_Source(&db()),
              QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa\t05|Per.Kas. : Veli"));
    // The listed boxes add up to every box's collections, each counted once.
    Money listed;
    for (const QString& box : {QStringLiteral("00"), QStringLiteral("05")}) {
        ReportFilters book = filters(401);
        book.cashBoxKey = box;
        book.payTypeNames = payTypeNames();
        const QStringList total = rowOf(ReportWorkers::Cash_Book(db(), book), QStringLiteral("DÖNEM TOPLAMI (20.05.2026-20.05.2026)"), 4);
        ASSERT_GT(total.size(), 5) << box.toStdString();
        listed += Money::fromString(QString(total[5]).remove(QLatin1Char('.')).replace(u',', u'.'));
    }
    ReportFilters every = filters(401);
    every.payTypeNames = payTypeNames();
    EXPECT_EQ(rowOf(ReportWorkers::Cash_Book(db(), every), QStringLiteral("DÖNEM TOPLAMI (20.05.2026-20.05.2026)"), 4).value(5),
              QStringLiteral("416,00"));
    EXPECT_EQ(listed.toString(2), money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = 'EMPLOYEE'")));
}

ORDOLIN_ENGINE_TESTS(ClosingDay);

} // namespace
