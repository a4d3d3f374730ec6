// One small day of a restaurant, closed as its owner reads it: a telephone order delivered and
// paid, one cancelled, and two table bills of which the point of sale merged one into the other
// (in a process of its own). Every closing figure is checked against the rows the day stored:
// the merged bill keeps its lines and the cancelled status, yet it is counted once, where its
// lines now are, and never as a cancellation.
#include "CustomerHistoryLogic.h"
#include "ModuleLocalization.h"
#include "MonitorLogic.h"
#include "OrderListLogic.h"
#include "ReportTable.h"
#include "ReportWorkers.h"
#include "ReportsFixture.h"
#include "Worker.h"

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
        item(1, "P1", "Pide", "C1", 0);
        item(2, "S1", "Salata", "C1", 0);
        item(3, "A1", "Ayran", "C2", 0);
        exec("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (5, 'Veli', 1)");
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
    static QStringList rows(const Table& t)
    {
        QStringList out;
        for (int row = 0; row < int(t.rows.size()); ++row)
            out << ReportTable::Row_Texts(t, row).join(QLatin1Char('|'));
        return out;
    }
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
    // Stored: orders 1 to 3 hold 100 + 101 + 140; the cancelled one is order 2 alone.
    const QString all = money(QStringLiteral("SELECT SUM(ORH_Grand_Total) FROM ORDERS_H WHERE ORH_Sequence <> 4"));
    EXPECT_EQ(all, QStringLiteral("341.00"));
    EXPECT_EQ(rowOf(t, QStringLiteral("1. Tüm Siparişler")), (QStringList{"1. Tüm Siparişler", "3", "341,00"}));
    EXPECT_EQ(rowOf(t, QStringLiteral("2. Bekleyen Siparişler")), (QStringList{"2. Bekleyen Siparişler", "1", "140,00"}));
    EXPECT_EQ(rowOf(t, QStringLiteral("3. Teslim Edilmiş Siparişler")),
              (QStringList{"3. Teslim Edilmiş Siparişler", "1", "100,00"}));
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
    ASSERT_EQ(all.rows.size(), 4u) << rows(all).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReportTable::Cell_Text(all, 3, 9), QStringLiteral("341,00"));
}

TEST_P(ClosingDay, ItemQuantitiesCountTheMergedLinesOnce)
{
    // Salata: one line of the cancelled order and two on MASA 1's bill, of four stored lines.
    const Table perItem = ReportWorkers::Product_Distribution(db(), filters(106));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Pide"), 2).mid(3, 2), (QStringList{"3", "135,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Salata"), 2).mid(3, 2), (QStringList{"3", "176,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("Ayran"), 2).mid(3, 2), (QStringList{"3", "30,00"}));
    EXPECT_EQ(rowOf(perItem, QStringLiteral("TOPLAM"), 2).mid(4, 1), QStringList{"341,00"});

    // The cancelled ones: order 2's lines only.
    const Table cancelled = ReportWorkers::Product_Distribution(db(), filters(106, 0, 3));
    EXPECT_EQ(rowOf(cancelled, QStringLiteral("TOPLAM"), 2).mid(4, 1), QStringList{"101,00"});
    EXPECT_TRUE(rowOf(cancelled, QStringLiteral("Ayran"), 2).isEmpty());

    // Orders per category: Yemek is on orders 1, 2 and 3 (five lines, six pieces), İçecek on 1 and 3.
    const Table byCategory = ReportWorkers::Order_Totals(db(), filters(107, 1));
    EXPECT_EQ(rowOf(byCategory, QStringLiteral("Yemek"), 2).mid(3, 3), (QStringList{"3", "6,000", "311,00"}));
    EXPECT_EQ(rowOf(byCategory, QStringLiteral("Icecek"), 2).mid(3, 3), (QStringList{"2", "3,000", "30,00"}));
}

TEST_P(ClosingDay, TheDashboardShowsWhatWasSold)
{
    MonitorLogic::Environment env;
    env.Db = &db();
    env.Today = [] { return kDay; };
    MonitorLogic monitor(env);
    // Sold: order 1 (100) and MASA 1's bill (140); stored outside cancellations and merges.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORH_Grand_Total) FROM ORDERS_H WHERE ORH_Status <= 8")), QStringLiteral("240.00"));
    const Graph_Model daily = monitor.Load_Daily_Orders(0);
    ASSERT_EQ(daily.entries.size(), 7u);
    EXPECT_EQ(daily.entries.back().count, 2);
    EXPECT_EQ(daily.entries.back().amount.toString(2), QStringLiteral("240.00"));

    const Graph_Model regions = monitor.Load_Region_Orders(0);
    std::map<QString, std::pair<long, QString>> byRegion;
    for (const Graph_Entry& e : regions.entries)
        byRegion[e.region] = {e.count, e.amount.toString(2)};
    EXPECT_EQ(byRegion[QStringLiteral("R1")], (std::pair<long, QString>{1, QStringLiteral("100.00")}));
    EXPECT_EQ(byRegion[QStringLiteral("R2")], (std::pair<long, QString>{1, QStringLiteral("140.00")}));

    // Orders that hold the item: Ayran is on two, Salata on one (with two lines).
    const Graph_Model items = monitor.Load_Product_Orders(0);
    std::map<long, std::pair<long, QString>> byItem;
    for (const Graph_Entry& e : items.entries)
        byItem[e.item] = {e.count, e.amount.toString(2)};
    EXPECT_EQ(byItem[1], (std::pair<long, QString>{1, QStringLiteral("90.00")}));
    EXPECT_EQ(byItem[2], (std::pair<long, QString>{1, QStringLiteral("120.00")}));
    EXPECT_EQ(byItem[3], (std::pair<long, QString>{2, QStringLiteral("30.00")}));

    // The courier table: the merged bill is no cancellation.
    const auto couriers = monitor.Load_Courier_Table(0);
    ASSERT_EQ(couriers.size(), 2u);
    EXPECT_EQ(couriers[0].deliveredCount, 1);
    EXPECT_EQ(couriers[0].deliveredAmount.toString(2), QStringLiteral("100.00"));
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
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].second, QStringLiteral("0,00"));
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

ORDOLIN_ENGINE_TESTS(ClosingDay);

} // namespace
