/*
 * Writes customers, orders and calls straight into the editor's test tables and builds the
 * environment through which OrderListLogic reads them. The list gets pointers and lambdas into the
 * fixture, so the fixture must outlive the lists made from listEnv(). The clock lambda reads now
 * when it is called, so a test can move the time without building a new environment. What the list
 * logs gathers in logged, where tests count or inspect it.
 */
#pragma once

#include "OrderEditFixture.h"
#include "OrderListLogic.h"

#include <QStringList>
#include <algorithm>
#include <vector>

// The order editor's database with stored orders as the list reads them: times, targets,
// types, calls, couriers and totals set directly, and a list whose clock the test holds.
class OrderListFixture : public OrderEditFixture
{
protected:
    static inline const QDate kDay = QDate(2026, 5, 10);

    // The defaults give an order taken at 12:00 and due at 13:00 on kDay, so a bare {.sequence =
    // 1} belongs to today's list by either time. Tests use designated initialisers, which must
    // follow the declaration order, so reordering these fields stops them from compiling.
    struct Stored {
        long sequence;
        long customer = 5;
        QDate action = kDay;
        int hour = 12;
        int minute = 0;
        QDate target = kDay;
        int targetHour = 13;
        int targetMinute = 0;
        int type = 3;
        int status = 0;
        long courier = 0;
        const char* total = "0";
        const char* collected = "0";
        QString address = {};
        int pieces = 0;
    };

    void SetUp() override
    {
        OrderEditFixture::SetUp();
        // A skip in the base set-up only returns from that function, so the rest has to be held
        // back here.
        if (IsSkipped())
            return;
        profile.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        profile.Phone_Valid_Masks = {QStringLiteral("XXXXXXXXXX")};
        // Indexed by status code: 3 reads "Yolda" and 9 "İptal". The loop runs to kStatusCount, so
        // the array needs at least that many entries.
        const char* const statuses[] = {"Yeni",   "Hazırlanıyor", "Hazır",  "Yolda", "Bekliyor",
                                        "Ertelendi", "İade",       "Sorunlu", "Teslim Edildi", "İptal"};
        for (int k = 0; k < ModuleLocalization::kStatusCount; ++k)
            profile.App_Styles[0].OSTDESCS[size_t(k)] = QString::fromUtf8(statuses[k]);
        now = QDateTime(kDay, QTime(12, 30));
    }

    OrderListLogic::Environment listEnv()
    {
        OrderListLogic::Environment e;
        e.Db = &db();
        e.Profile = &profile;
        e.Now = [this] { return now; };
        e.Log = [this](const QString& place, long, const QString& text) { logged << place + QStringLiteral(" : ") + text; };
        return e;
    }

    void named(long key, const QString& name, const QString& regionCode = QStringLiteral("R2"))
    {
        // This comes first because an UPDATE on a missing customer changes no row and raises no
        // error.
        customerIn(key, regionCode, 0);
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ? WHERE CST_Sequence = ?"), {name, qlonglong(key)});
    }

    void stored(const Stored& o)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Customer, "
                                    "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                                    "ORH_Target_Hour, ORH_Target_Minute, ORH_Porter_Employee, ORH_Grand_Total, "
                                    "ORH_Total_Collected, ORH_Delivery_Address, ORH_Address_Description, "
                                    "ORH_Total_Pieces, ORH_MDP_Group, ORH_Voucher_Sequence, ORH_Stock_Fiche) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, 0, 0, 0)"),
                     {qlonglong(o.sequence), o.type, o.status, qlonglong(o.customer), date(o.action), o.hour,
                      o.minute, date(o.target), o.targetHour, o.targetMinute, qlonglong(o.courier),
                      M(o.total).toVariant(), M(o.collected).toVariant(), o.address, o.pieces});
    }

    void call(long sequence, long order, const QString& number)
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Telekom_ID, CAL_Call_Type) "
                                    "VALUES (?, ?, ?, 1)"),
                     {qlonglong(sequence), qlonglong(order), number});
    }

    // Keys in row order, so a direct comparison also checks the sorting; wrap it in sorted() where
    // only membership matters.
    static std::vector<long> orders(const OrderListLogic& list)
    {
        std::vector<long> out;
        for (const auto& r : list.rows())
            out.push_back(r.Order);
        return out;
    }
    static std::vector<long> sorted(std::vector<long> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    ModuleLocalization::Localization profile;
    QStringList logged;
};
