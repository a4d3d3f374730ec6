// A delivery-platform order imported by the point of sale (its own process), opened and saved
// again by the main program's editor and by the management console, mailed to its courier and
// opened again by the point of sale: every program reads the same quantities and the same money.
#include "MailRouterLogic.h"
#include "MessagingFixture.h"
#include "OrderEditFixture.h"
#include "Worker.h"

#include <QFile>

namespace {

struct Line_State {
    double qty1, qty2, qty6;
    QString total;
    bool operator==(const Line_State&) const = default;
};

void PrintTo(const Line_State& s, std::ostream* os)
{
    *os << "{" << s.qty1 << ", " << s.qty2 << ", " << s.qty6 << ", " << s.total.toStdString() << "}";
}

class PlatformOrderRoundTrip : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        // Pieces, VAT inside the price, as the platform prices them; console elements, so that the
        // point of sale's item tree holds them.
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsPassive, "
                                    "CAT_IsConsoleElement) VALUES ('.091', '091', 'Yiyecek', 0, 1)"));
        for (const auto& [key, code, name, price] : {std::tuple{501, "L1", "Lahmacun", 40}, {502, "A1", "Ayran", 10}}) {
            db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, "
                                        "ITM_Category_Code, ITM_Price_Rank_1, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Included, "
                                        "ITM_IsPassive, ITM_Type) VALUES (?, ?, ?, '.091', ?, 0, 8, 1, 0, 0)"),
                         {key, QString::fromLatin1(code), QString::fromUtf8(name), price});
            db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                        "CRF_Internal_SubSequence) VALUES (1, ?, ?, 0)"),
                         {QStringLiteral("P%1").arg(key), key});
        }
        db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_EMail_Address = 'kurye@ornek.com.tr' WHERE EMP_Sequence = 3"));
    }

    // The point of sale imports Lahmacun × 2 @ 40 and Ayran × 1 @ 10.
    long importOrder()
    {
        const QString message = testDb().folder() + QStringLiteral("/order.xml");
        QFile f(message);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><orders><order ID=\"ys-90\" MESSAGEID=\"m90\" "
                    "CUSTOMERID=\"77\" CUSTOMERNAME=\"Ayşe Yılmaz\" ADDRESS=\"Çiçek Sok. 5\" ADDRESSDESCRIPTION=\"\" "
                    "CUSTOMERPHONE=\"5321112233\" ORDERNOTE=\"\" PAYMENTNOTE=\"\" PAYMENTMETHODID=\"6\" "
                    "DELIVERYTIME=\"2026-04-30T23:30:00\" ORDERTOTAL=\"90.00\">"
                    "<product ID=\"P501\" NAME=\"Lahmacun\" PRICE=\"40.00\" QUANTITY=\"2\" ORDERINDEX=\"1\"/>"
                    "<product ID=\"P502\" NAME=\"Ayran\" PRICE=\"10.00\" QUANTITY=\"1\" ORDERINDEX=\"2\"/>"
                    "</order></orders>")
                    .toUtf8());
        f.close();
        QByteArray failure;
        auto workers = Worker::startTogether(QStringLiteral(PLATFORM_WORKER),
                                             {{QStringLiteral("import"), Worker::databaseArg(testDb()), message}}, &failure);
        EXPECT_FALSE(workers.empty()) << failure.constData();
        if (workers.empty())
            return 0;
        // The point of sale's import, in a process of its own.
        EXPECT_TRUE(Worker::waitForLine(*workers.front(), "DONE")) << workers.front()->readAllStandardError().constData();
        workers.front()->waitForFinished();
        return db().scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_ysOrderId = 'ys-90'")).toLongLong();
    }

    std::vector<Line_State> stored(long order)
    {
        std::vector<Line_State> out;
        db().forEachRow(QStringLiteral("SELECT ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Total_Price FROM ORDERS_D "
                                       "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                        {qlonglong(order)}, [&](const QSqlQuery& q) {
                            out.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                                           Money::fromVariant(q.value(3)).toString(2)});
                        });
        return out;
    }
    QString grandTotal(long order)
    {
        return money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)})
            .toString(2);
    }

    // The editor of the main program (style "Paket Servis", Q=1) or of the console (its style
    // "Restoran / Kafe", Q=1*2).
    std::unique_ptr<OrderEditLogic> programEditor(bool console)
    {
        return makeEditor(0, [console](OrderEditLogic::Environment& e) {
            e.Lines.Quantity_Formula = console ? QStringLiteral("Q=1*2") : QStringLiteral("Q=1");
            e.Lines.Console_Mode = console;
            e.Books.Is_Console_Mode = console;
        });
    }

    // The courier's mail of the order, as the mail router writes it.
    QString courierMail(long order)
    {
        MailRouterLogic::Environment env;
        env.db = &db();
        env.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
        QString html;
        env.send = [&html](const Mail_Router_Settings&, const QString&, const QString&, const QString& body) {
            html = body;
            Mail_Result r;
            r.accepted = true;
            return r;
        };
        MailRouterLogic router(std::move(env), Prefs_With({{209, QStringLiteral("siparis@ornek.com.tr")},
                                                           {203, QStringLiteral("127.0.0.1")},
                                                           {210, QStringLiteral("TRUE")}}));
        router.Route_Message(4, order);
        return html;
    }

    // What the point of sale's order window shows, from a process of its own.
    QStringList pointOfSaleShows(long order)
    {
        auto p = Worker::startProgram(QStringLiteral(PLATFORM_WORKER), {QStringLiteral("show"), Worker::databaseArg(testDb()),
                                                                        QString::number(order)});
        // The point of sale loading the order.
        EXPECT_TRUE(p->waitForFinished(60000)) << "the point of sale's worker did not end";
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        return QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    static QString mailRow(const char* item, const char* qty1, const char* qty2, const char* unit, const char* total)
    {
        return QStringLiteral("<td  bgcolor=FFFFFF>%1</td><td  bgcolor=FFFFFF align=center>%2</td><td  bgcolor=FFFFFF "
                              "align=center>%3</td><td  bgcolor=FFFFFF align=right>%4</td><td  bgcolor=FFFFFF "
                              "align=right>%5</td>")
            .arg(QString::fromUtf8(item), QLatin1String(qty1), QLatin1String(qty2), QLatin1String(unit),
                 QLatin1String(total));
    }
};

} // namespace

TEST_P(PlatformOrderRoundTrip, EveryProgramKeepsThePlatformOrdersQuantitiesAndMoney)
{
    const long order = importOrder();
    ASSERT_GT(order, 0);
    const std::vector<Line_State> imported{{1, 2, 2, QStringLiteral("80.00")}, {1, 1, 1, QStringLiteral("10.00")}};
    ASSERT_EQ(stored(order), imported);
    ASSERT_EQ(grandTotal(order), QStringLiteral("90.00"));

    // The main program shows the count as its one quantity, with the stored money.
    auto main = programEditor(false);
    ASSERT_TRUE(main->Load_Order(order));
    ASSERT_EQ(main->Lines.Count(), 2);
    EXPECT_FLOAT_EQ(main->Lines.Line(0).Quantities[0], 2);
    EXPECT_FLOAT_EQ(main->Lines.Line(1).Quantities[0], 1);
    EXPECT_EQ(main->Lines.Line(0).Total, M("80.00"));
    EXPECT_EQ(main->Lines.Total(), M("90.00"));
    main->Header.Courier = 3;
    ASSERT_TRUE(main->Save_Order().ok());
    EXPECT_EQ(stored(order), imported); // untouched lines are not written again
    EXPECT_EQ(grandTotal(order), QStringLiteral("90.00"));
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}), 3);

    const QString mail = courierMail(order);
    EXPECT_TRUE(mail.contains(mailRow("L1 - Lahmacun", "1", "2", "40,00", "80,00"))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(mailRow("A1 - Ayran", "1", "1", "10,00", "10,00"))) << mail.toStdString();
    EXPECT_TRUE(mail.endsWith(QStringLiteral("<strong>90,00</strong></td></tr></table>"))) << mail.toStdString();

    // The console reads the same lines and leaves them as they are.
    auto console = programEditor(true);
    ASSERT_TRUE(console->Load_Order(order));
    EXPECT_EQ(console->Lines.Total(), M("90.00"));
    EXPECT_FLOAT_EQ(console->Lines.Line(0).Quantities[0] * console->Lines.Line(0).Quantities[1], 2);
    ASSERT_TRUE(console->Save_Order().ok());
    EXPECT_EQ(stored(order), imported);
    EXPECT_EQ(grandTotal(order), QStringLiteral("90.00"));

    EXPECT_EQ(pointOfSaleShows(order), (QStringList{QStringLiteral("LINE 1 2 80.00"), QStringLiteral("LINE 1 1 10.00"),
                                                    QStringLiteral("TOTAL 90.00")}));
}

TEST_P(PlatformOrderRoundTrip, ALineChangedInTheMainProgramIsWrittenInItsConventionAndReadByThePointOfSale)
{
    const long order = importOrder();
    ASSERT_GT(order, 0);
    auto main = programEditor(false);
    ASSERT_TRUE(main->Load_Order(order));
    main->Lines.Set_Quantity(1, 0, 3); // three Ayran
    EXPECT_EQ(main->Lines.Line(1).Total, M("30.00"));
    EXPECT_EQ(main->Lines.Total(), M("110.00"));
    ASSERT_TRUE(main->Save_Order().ok());
    EXPECT_EQ(stored(order),
              (std::vector<Line_State>{{1, 2, 2, QStringLiteral("80.00")}, {3, 1, 3, QStringLiteral("30.00")}}));
    EXPECT_EQ(grandTotal(order), QStringLiteral("110.00"));

    // Opened again, the main program shows what it wrote; the point of sale shows 3 pieces.
    ASSERT_TRUE(main->Load_Order(order));
    EXPECT_FLOAT_EQ(main->Lines.Line(1).Quantities[0], 3);
    EXPECT_EQ(main->Lines.Total(), M("110.00"));
    EXPECT_EQ(pointOfSaleShows(order), (QStringList{QStringLiteral("LINE 1 2 80.00"), QStringLiteral("LINE 3 1 30.00"),
                                                    QStringLiteral("TOTAL 110.00")}));
}

ORDOLIN_ENGINE_TESTS(PlatformOrderRoundTrip);
