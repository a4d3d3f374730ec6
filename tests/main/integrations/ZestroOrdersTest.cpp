// Sending orders to the web ordering service: which orders may go, the records field by field,
// one request per line, and what is stored and raised for each outcome.

#include "Money.h"
#include "ZestroRouterFixture.h"
#include "ZestroUploadedLines.h"

#include <gtest/gtest.h>

namespace {

// Drives ZestroOrders through a router logic against a test peer and a database, and compares what
// was sent, stored and raised. A test calls makeLogic(), then connectLogic() if it is to send,
// inserts rows with order() and line(), and clears peer.exchanges so that its counts cover just
// its own requests. Results are read from three sides: the peer's recorded exchanges, the ORDERS_H
// columns through states() (status first, live status second), and the lists the fixture collects,
// such as statusEvents (order, old status, new status) and progress.
class ZestroOrdersTest : public ZestroRouterFixture
{
};

// Plain TEST under its own suite name, because googletest wants one fixture class per suite and
// these static helpers need neither a database nor a peer.
TEST(ZestroOrderTextsTest, TwoDecimalsTruncateTowardZero)
{
    // The rows separate truncation from rounding and from flooring: 19.998 must give 19.99 where
    // rounding would give 20.00, and -12.3456 must give -12.34 where flooring would give -12.35.
    // Whole numbers still get two decimals, so 8 becomes 8.00.
    const struct { const char* in; const char* out; } cases[] = {
        {"12.3456", "12.34"}, {"8", "8.00"}, {"0.999", "0.99"}, {"-12.3456", "-12.34"}, {"0", "0.00"}, {"19.998", "19.99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZestroOrders::Two_Decimals(Money::fromString(QLatin1String(c.in))), QLatin1String(c.out)) << c.in;
    EXPECT_EQ(ZestroOrders::Format_Service_Date(QDate(2015, 3, 7)), QStringLiteral("2015-03-07"));
    // An invalid date becomes empty text, not a placeholder date.
    EXPECT_EQ(ZestroOrders::Format_Service_Date(QDate()), QString());
    // The common sequence goes on the wire when it lies above 2000000000. The bound itself and 0
    // both fall back to the local sequence, here 77.
    EXPECT_EQ(ZestroOrders::Wire_Order_Id(77, 2000000001), 2000000001);
    EXPECT_EQ(ZestroOrders::Wire_Order_Id(77, 2000000000), 77);
    EXPECT_EQ(ZestroOrders::Wire_Order_Id(77, 0), 77);
}

TEST_P(ZestroOrdersTest, OrderRecordCarriesTheFieldsInOrder)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(101);
    // The address holds Turkish letters plus the braces, dollar, quotes and equals sign that the
    // record uses for its own framing or that resemble it; the note holds a line break. Hour 9 and
    // minute 7 are single digits to exercise the zero padding.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Date = ?, ORH_Target_Hour = 9, ORH_Target_Minute = 7, "
                                "ORH_Delivery_Address = ?, ORH_Note = ?, ORH_Toll_Collected = 1, ORH_Total_Collected = 8 "
                                "WHERE ORH_Sequence = 101"),
                 {db().dialect().bindDate(QDate(2026, 5, 5)), QStringLiteral("Çarşı {2} $ 'a' \"b\" = c"),
                  QStringLiteral("zil\r\nçalmıyor")});
    // Links a call to the order, so that the caller id field has a source; the check below asks
    // just that the field is not empty.
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence) VALUES (?, ?, ?)"),
                 {5, QStringLiteral("05321234567"), 101});
    // The second argument picks the verb: 3 gives ORDCRT, 4 gives ORDUPT and 5 gives ORDDEL.
    // OperasteRequestOrder takes the same code as the first member of its request.
    const QString request = logic->orders().Get_Order_Record(101, 3, 0);
    ASSERT_TRUE(request.startsWith(QLatin1String("ORDCRT$${")));
    const QList<QPair<QString, QString>> f = fieldsOf(request);
    const QStringList names = {
        "sx_orh_member_sequence", "sx_orh_sequence", "sx_orh_common_Sequence", "sx_orh_status", "sx_orh_porter_employee",
        "sx_orh_caller_id", "sx_orh_customer", "sx_orh_customer_id", "sx_orh_customer_name", "sx_orh_action_time",
        "sx_orh_target_time", "sx_orh_delivery_time", "sx_orh_delivery_address", "sx_orh_address_description",
        "sx_orh_region_code", "sx_orh_region_description", "sx_orh_order_total", "sx_orh_paymethod",
        "sx_orh_toll_collected", "sx_orh_total_collected", "sx_orh_waybill_number", "sx_orh_invoice_number",
        "sx_orh_active_balance", "sx_orh_order_note", "sx_orh_cancel_reason", "sx_orh_note_complaint", "sx_orh_lat",
        "sx_orh_lon", "sx_orh_discount_ratio", "sx_orh_islisted", "sx_orh_ischanged"};
    // Must be an ASSERT: the loop below indexes names by the position in f, so a longer record
    // would read past its end.
    ASSERT_EQ(f.size(), names.size());
    QMap<QString, QString> v;
    for (int i = 0; i < f.size(); ++i) {
        // Compared by position, so a field that moves fails here even when its value is right. The
        // map built alongside serves the value checks that follow, which don't depend on order.
        EXPECT_EQ(f[i].first, names[i]);
        v.insert(f[i].first, f[i].second);
    }
    EXPECT_EQ(v["sx_orh_member_sequence"], "12");
    EXPECT_EQ(v["sx_orh_sequence"], "101");
    // With no common sequence, both sequence fields carry the local number; FieldCases shows how
    // they part when there is one.
    EXPECT_EQ(v["sx_orh_common_Sequence"], "101");
    EXPECT_EQ(v["sx_orh_porter_employee"], "1");
    EXPECT_EQ(v["sx_orh_customer"], "40");
    EXPECT_EQ(v["sx_orh_customer_id"], "C-40");
    EXPECT_EQ(v["sx_orh_customer_name"], "Sisli Ev");
    EXPECT_EQ(v["sx_orh_action_time"], "2026-05-04 10:05:00");
    EXPECT_EQ(v["sx_orh_target_time"], "2026-05-05 09:07:00");
    // Letters are folded to plain ASCII and each framing character becomes one space, with nothing
    // collapsed. After the 2 come a brace, a space, a dollar, a space and a quote, hence five
    // spaces before the a.
    EXPECT_EQ(v["sx_orh_delivery_address"], "Carsi  2     a   b    c");
    EXPECT_EQ(v["sx_orh_region_code"], "R-9");
    EXPECT_EQ(v["sx_orh_region_description"], "Kadikoy  Moda ");
    EXPECT_EQ(v["sx_orh_order_total"], "12.34");
    EXPECT_EQ(v["sx_orh_paymethod"], "Nakit");
    EXPECT_EQ(v["sx_orh_toll_collected"], "1");
    EXPECT_EQ(v["sx_orh_total_collected"], "8.00");
    EXPECT_EQ(v["sx_orh_active_balance"], "130.25");
    // Unlike the framing characters in the address, the carriage return and line feed are dropped
    // without a space, so the two words run together.
    EXPECT_EQ(v["sx_orh_order_note"], "zilcalmiyor");
    EXPECT_EQ(v["sx_orh_lat"], "0.00");
    EXPECT_EQ(v["sx_orh_discount_ratio"], "5");
    EXPECT_EQ(v["sx_orh_islisted"], "0");
    EXPECT_FALSE(v["sx_orh_caller_id"].isEmpty());
}

// Single fields of every kind, one order each.
TEST_P(ZestroOrdersTest, FieldCases)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // Status 0 and 1 both travel as 2, while 8 passes unchanged. With common sequence 2000000001,
    // sx_orh_sequence carries that number and sx_orh_common_Sequence carries the local one. Pay
    // method 8 yields an empty name. A null latitude is written as 0.00, but a stored one keeps
    // its decimals and is not cut to two.
    const struct {
        int status;
        qint64 common;
        int payMethod;
        QVariant lat;
        const char* field;
        const char* expected;
    } cases[] = {
        {0, 0, 0, QVariant(), "sx_orh_status", "2"},
        {1, 0, 0, QVariant(), "sx_orh_status", "2"},
        {8, 0, 0, QVariant(), "sx_orh_status", "8"},
        {0, 2000000001, 0, QVariant(), "sx_orh_sequence", "2000000001"},
        {0, 2000000001, 0, QVariant(), "sx_orh_common_Sequence", "205"},
        {0, 0, 8, QVariant(), "sx_orh_paymethod", ""},
        {0, 0, 1, QVariant(), "sx_orh_paymethod", "Kredi Karti"},
        {0, 0, 0, QVariant(), "sx_orh_lat", "0.00"},
        {0, 0, 0, QVariant(41.0082), "sx_orh_lat", "41.0082"},
        {0, 0, 0, QVariant(), "sx_orh_toll_collected", "0"},
    };
    qint32 seq = 200;
    for (const auto& c : cases) {
        // Raised before use, so the first row is order 201 and the fifth is 205. That row expects
        // its own number as text, so inserting or moving rows above it changes the expected value.
        ++seq;
        order(seq, c.status, kCourier, c.common);
        // An absent latitude is bound as a null that still has the type double, so the column gets
        // NULL and the parameter keeps its type.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_PayMethod = ?, ORH_Lat = ? WHERE ORH_Sequence = ?"),
                     {c.payMethod, c.lat.isNull() ? QVariant(QMetaType(QMetaType::Double)) : c.lat, seq});
        QMap<QString, QString> v;
        for (const auto& [name, value] : fieldsOf(logic->orders().Get_Order_Record(seq, 4, 0)))
            v.insert(name, value);
        EXPECT_EQ(v.value(QLatin1String(c.field)), QLatin1String(c.expected)) << seq << " " << c.field;
    }
}

TEST_P(ZestroOrdersTest, DeletionReadsNothingAndUsesTheLocalSequence)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // Order 301 was not inserted, yet the record is complete: a deletion needs just the member
    // sequence and the number it is given.
    EXPECT_EQ(logic->orders().Get_Order_Record(301, 5, 0),
              QStringLiteral("ORDDEL$${sx_orh_member_sequence=12}{sx_orh_sequence=301}"));
    order(302, 0, kCourier, 2000000001);
    peer.exchanges.clear();
    EXPECT_TRUE(logic->orders().OperasteRequestOrder({5, 302, 0}));
    ASSERT_EQ(peer.exchanges.size(), 1);
    // The order has common sequence 2000000001, but a deletion names it by the local 302, unlike
    // create and update, which send the common one.
    EXPECT_EQ(peer.exchanges[0].fields.value(QStringLiteral("sx_orh_sequence")), QStringLiteral("302"));
    ASSERT_EQ(logic->Sent_Lines().size(), 1);
    EXPECT_EQ(logic->Sent_Lines()[0].text, QStringLiteral(">>> Sipariş Silindi"));
    // The sent line keeps the Turkish spelling; the folding to ASCII applies to the request's
    // fields, not to what the user is shown.
    EXPECT_EQ(logic->Sent_Lines()[0].customer, QStringLiteral("C-40 - Şişli Ev"));
    EXPECT_EQ(logic->Sent_Lines()[0].courier, QStringLiteral("Ayşe Kurye"));
    EXPECT_EQ(states(302), std::pair(1, 1));
}

// The sent line shows what the request carried; after the first order every statement of a
// send is a kept one.
TEST_P(ZestroOrdersTest, SentLineAndNoStatementPreparedAgain)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(311, 0, kCourier, 0);
    order(312, 0, kCourier, 0);
    EXPECT_TRUE(logic->orders().OperasteRequestOrder({3, 311, 0}));
    // Snapshot after the first order, which may prepare statements. An equal count after the
    // second, different order shows that its numbers were bound to the kept statements and not
    // written into new SQL text.
    const int prepared = db().statementsPrepared();
    EXPECT_TRUE(logic->orders().OperasteRequestOrder({3, 312, 0}));
    EXPECT_EQ(db().statementsPrepared(), prepared);
    ASSERT_EQ(logic->Sent_Lines().size(), 2);
    for (const auto& line : logic->Sent_Lines()) {
        EXPECT_EQ(line.text, QStringLiteral(">>> Sipariş Yönlendirildi"));
        EXPECT_EQ(line.customer, QStringLiteral("C-40 - Şişli Ev"));
        EXPECT_EQ(line.courier, QStringLiteral("Ayşe Kurye"));
    }
    EXPECT_EQ(logic->Sent_Lines()[0].order, QStringLiteral("311"));
    EXPECT_EQ(logic->Sent_Lines()[1].order, QStringLiteral("312"));
    EXPECT_EQ(states(312), std::pair(1, 1));
}

// The courier's account comes with the order's read: a courier without an account, or no
// such employee, leaves the bare verb, as before the header's fields.
TEST_P(ZestroOrdersTest, CourierAccountReadWithTheOrder)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // kNoAccount is an employee without a service account and 999 is no employee at all. Both must
    // end the same way, as a request with no fields.
    const struct {
        qint32 courier;
        const char* expected; // sx_orh_porter_employee, or nothing for the bare verb
    } cases[] = {{kCourier, "1"}, {kNoAccount, nullptr}, {999, nullptr}};
    qint32 seq = 320;
    for (const auto& c : cases) {
        order(++seq, 0, c.courier, 0);
        const QString request = logic->orders().Get_Order_Record(seq, 3, 0);
        if (!c.expected) {
            EXPECT_EQ(request, QStringLiteral("ORDCRT$$")) << c.courier;
            // There are no fields to parse in a bare verb, so the field check is skipped for this
            // row.
            continue;
        }
        QMap<QString, QString> v;
        for (const auto& [name, value] : fieldsOf(request))
            v.insert(name, value);
        EXPECT_EQ(v.value(QStringLiteral("sx_orh_porter_employee")), QLatin1String(c.expected));
    }
}

TEST_P(ZestroOrdersTest, Suitability)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(401, 0, kCourier);
    order(402, 0, 0);
    order(403, 0, kNoAccount);
    ZestroOrders& o = logic->orders();
    EXPECT_TRUE(o.Is_Suitable_For_Send(401));
    EXPECT_FALSE(o.Is_Suitable_For_Send(499)); // no row: nothing reported
    EXPECT_TRUE(logic->Error_Lines().isEmpty());
    // The order of these two calls fixes the order of the error lines below: 402 has no courier
    // (E.1202), 403 has a courier without an account (E.1203).
    EXPECT_FALSE(o.Is_Suitable_For_Send(402));
    EXPECT_FALSE(o.Is_Suitable_For_Send(403));
    ASSERT_EQ(logic->Error_Lines().size(), 2);
    EXPECT_TRUE(logic->Error_Lines()[0].endsWith(
        QStringLiteral(" - E.1202-Sipariş kaydında teslimatçı bilgisi yok. ORD_Seq=402 Sipariş Yönlendirilemedi...")));
    EXPECT_TRUE(logic->Error_Lines()[1].endsWith(
        QStringLiteral(" - E.1203-(Veli) Bu teslimatçı için Zestro servis hesabı kayıtlı değil. ORD_Seq=403")));

    // Mass dispatch refuses an order without courier silently.
    auto env = environment();
    // Set on a separate environment and logic, so the new logic's error list starts empty and the
    // two lines raised above don't count. The refusal itself stays; just the report is dropped.
    env.massDispatchMode = true;
    ZestroRouterLogic quiet(env);
    EXPECT_FALSE(quiet.orders().Is_Suitable_For_Send(402));
    EXPECT_TRUE(quiet.Error_Lines().isEmpty());
}

TEST_P(ZestroOrdersTest, UnreadableOrderIsNotSendable)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // The arguments are sequence, status, courier, common sequence and customer. The row exists
    // but its customer does not, so the order can't be read as a whole.
    order(501, 0, kCourier, 0, 999); // its customer is missing
    peer.exchanges.clear();
    // The attempt number counts from 0 and the message shows it plus one, so attempt 3 reads as 4
    // in the line checked below.
    for (int attempt = 0; attempt < 4; ++attempt)
        EXPECT_FALSE(logic->orders().OperasteRequestOrder({3, 501, attempt}));
    EXPECT_TRUE(peer.exchanges.isEmpty());
    // Live status 3 marks an order that could not be read and was not sent. A refusal by the
    // service gives 2 instead.
    EXPECT_EQ(states(501), std::pair(0, 3));
    ASSERT_EQ(logic->Error_Lines().size(), 4);
    EXPECT_TRUE(logic->Error_Lines()[3].endsWith(
        QStringLiteral("E.1201-Sipariş Kaydı Mevcut Değil. ORD_Seq=501 (Gönderim Denemesi:4)")));
    // An order that no longer exists stores nothing.
    EXPECT_FALSE(logic->orders().OperasteRequestOrder({4, 502, 0}));
    // The count is still 1, so storing the state of the missing order 502 did not create a row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(), 1);
    // Four attempts on 501 and one on 502: progress is raised per try, even when there is no row
    // to update.
    EXPECT_EQ(progress, (std::vector<int>{3, 3, 3, 3, 3}));
}

TEST_P(ZestroOrdersTest, AnOrderOfNLinesCostsNPlusOneRequests)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // The common sequence lies above 2000000000, so the header and its lines must all go out under
    // 2000000001, while local state stays under 601.
    order(601, 0, kCourier, 2000000001);
    line(601, 1, 11, 2, 0);
    line(601, 2, 12, 1.5, 3.25);
    line(601, 3, 13);
    peer.exchanges.clear();
    EXPECT_TRUE(logic->orders().OperasteRequestOrder({3, 601, 0}));
    // One header first, then one request per line. The header must lead, as the lines refer to its
    // order number.
    EXPECT_EQ(verbs(), (QStringList{"ORDCRT", "ORDDTL", "ORDDTL", "ORDDTL"}));
    const QList<QMap<QString, QString>> lines = peer.details.value(QStringLiteral("2000000001"));
    ASSERT_EQ(lines.size(), 3);
    // Index 2 is the second line, as index 0 is the header and index 1 the first line.
    const QList<QPair<QString, QString>> second = peer.exchanges[2].allFields;
    const QStringList names = {"sx_ord_member_sequence", "sx_ord_order_sequence", "sx_ord_sub_sequence",
                               "sx_ord_item_sequence", "sx_ord_unit_price", "sx_ord_vat_ratio", "sx_ord_vat_included",
                               "sx_ord_total_vat", "sx_ord_total_price", "sx_ord_qty_1", "sx_ord_qty_2", "sx_ord_qty_3",
                               "sx_ord_qty_4", "sx_ord_qty_5", "sx_ord_qty_6"};
    ASSERT_EQ(second.size(), names.size());
    // Amounts and quantities have two decimals, sequences and the VAT flag none. The quantity 1.5
    // given to line() arrives in sx_ord_qty_1 and 3.25 in sx_ord_qty_6; the unused ones between
    // are sent as 0.00, not left out.
    const QStringList values = {"12", "2000000001", "2", "12", "9.99", "18.00", "1", "1.50", "19.99",
                                "1.50", "0.00", "0.00", "0.00", "0.00", "3.25"};
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(second[i].first, names[i]);
        EXPECT_EQ(second[i].second, values[i]) << names[i].toStdString();
    }
    EXPECT_EQ(states(601), std::pair(1, 1));
    EXPECT_EQ(statusEvents, (std::vector<std::tuple<qint32, int, int>>{{601, 0, 1}}));
    EXPECT_EQ(logic->Sent_Lines().last().text, QStringLiteral(">>> Sipariş Yönlendirildi"));
    // The lines the service holds now are recorded: a change it sends applies to these.
    EXPECT_EQ(ZestroUploadedLines::Recorded(db(), 601), ZestroUploadedLines::Stored_Digest(db(), 601));
    // A line added after the upload changes the digest of the stored lines but not the recorded
    // one, which is how the two reveal that the service holds an older set.
    line(601, 4, 13);
    EXPECT_NE(ZestroUploadedLines::Recorded(db(), 601), ZestroUploadedLines::Stored_Digest(db(), 601));

    // Without lines: accepted with the order record alone.
    order(602);
    peer.exchanges.clear();
    EXPECT_TRUE(logic->orders().OperasteRequestOrder({4, 602, 0}));
    EXPECT_EQ(verbs(), QStringList{"ORDUPT"});
    EXPECT_EQ(logic->Sent_Lines().last().text, QStringLiteral(">>> Sipariş Güncellendi"));
}

// A refused line stops the upload; the order is not shown as sent (live status 2) and stays queued.
TEST_P(ZestroOrdersTest, ARefusedLineStopsAndLeavesTheOrderUnsent)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(701);
    line(701, 1, 11);
    line(701, 2, 12);
    line(701, 3, 13);
    // The bytes DC, FC and FD are Ü, ü and ı in that code page. A hex escape in C++ swallows each
    // hex digit after it, so a letter from a to f may not directly follow one of these.
    peer.replies[QStringLiteral("ORDDTL")] = ":DETAIL:FAILED:\xDCr\xFCn bulunamad\xFD"; // Windows-1254
    peer.exchanges.clear();
    EXPECT_FALSE(logic->orders().OperasteRequestOrder({3, 701, 0}));
    EXPECT_EQ(verbs(), (QStringList{"ORDCRT", "ORDDTL"}));
    EXPECT_EQ(states(701), std::pair(0, 2));
    EXPECT_FALSE(ZestroUploadedLines::Recorded(db(), 701)); // the service does not hold them
    EXPECT_TRUE(statusEvents.empty());
    ASSERT_EQ(logic->Error_Lines().size(), 1);
    EXPECT_TRUE(logic->Error_Lines()[0].endsWith(QStringLiteral("Ürün bulunamadı")));
    EXPECT_TRUE(logic->Sent_Lines().isEmpty());
    // A single report of 2: the accepted header does not raise a 1 of its own before the lines are
    // through.
    EXPECT_EQ(progress, std::vector<int>{2});
}

// Whatever the service answers instead of an acceptance is a refusal: live status 2, the
// status untouched, a line in the error list.
TEST_P(ZestroOrdersTest, HostileRepliesWriteNothingWrong)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    // Lowered so that the 8192-byte reply of the Huge case goes over it; the error text names this
    // limit.
    logic->transport().replyCap = 4096;
    enum Kind { Huge, Letters, Injection, Status300, Late, Stalled, Garbage };
    qint32 seq = 800;
    for (Kind k : {Huge, Letters, Injection, Status300, Late, Stalled, Garbage}) {
        SCOPED_TRACE(int(k));
        ++seq;
        // Starts at status 1, so the check for 1 and 2 proves that a refusal leaves the status
        // alone and changes just the live status.
        order(seq, 1);
        // The peer is shared by all passes, so replies, status, delay, stall and garbage are set
        // anew each time; a leftover would decide the next case.
        peer.replies.clear();
        peer.status = k == Status300 ? 300 : 200;
        peer.delayMs = k == Late ? 2500 : 0;
        peer.stall = k == Stalled;
        // Just the two timing kinds use the stall wait, so that waiting for an answer that is late
        // or does not come ends in a timeout. The other kinds keep the answer wait.
        TestZestroPeer::Set_Waits(logic->transport(), k == Late || k == Stalled ? TestZestroPeer::kStallWaitMs
                                                                                : TestZestroPeer::kAnswerWaitMs);
        // The length is given because the text begins with a zero byte, at which a plain C string
        // would end. The 15 bytes are two binary ones and 13 characters, stopping one letter short
        // of SUCCESS.
        peer.garbage = k == Garbage ? QByteArray("\x00\xff:ORDER:SUCCES", 15) : QByteArray();
        if (k == Huge)
            peer.replies[QStringLiteral("ORDCRT")] = ":ORDER:SUCCESS:" + QByteArray(8192, 'A');
        if (k == Letters)
            peer.replies[QStringLiteral("ORDCRT")] = "Item:abc";
        if (k == Injection)
            peer.replies[QStringLiteral("ORDCRT")] = "CSEQ=1 OR 1=1";
        // Taken before the send, since the list grows through all passes; the check then demands
        // exactly one new line per refusal.
        const qsizetype errors = logic->Error_Lines().size();
        EXPECT_FALSE(logic->orders().OperasteRequestOrder({3, seq, 0}));
        EXPECT_EQ(states(seq), std::pair(1, 2));
        ASSERT_EQ(logic->Error_Lines().size(), errors + 1);
        // Every line says why: the reason of a try left unanswered, or what came instead.
        const QString said = logic->Error_Lines().last().section(QStringLiteral(" - "), 1);
        // Two kinds of failure: no usable answer, which includes an oversized reply and HTTP 300,
        // and an answer that arrived but is not an acceptance, which is quoted.
        const QString unanswered = QStringLiteral("Web sipariş servisinden yanıt alınamadı: ");
        const QString odd = QStringLiteral("Web sipariş servisinin yanıtı bir kabul değil: ");
        switch (k) {
        case Huge: EXPECT_EQ(said, unanswered + QStringLiteral("yanıt 4096 baytı aştı")); break;
        case Letters: EXPECT_EQ(said, odd + QStringLiteral("Item:abc")); break;
        case Injection: EXPECT_EQ(said, odd + QStringLiteral("CSEQ=1 OR 1=1")); break;
        case Status300: EXPECT_EQ(said, unanswered + QStringLiteral("servis HTTP 300 durumu ile yanıt verdi")); break;
        case Late:
        case Stalled:
            // Just the start and end are compared, because the number of seconds in between
            // depends on the wait that ran out.
            EXPECT_TRUE(said.startsWith(unanswered + QStringLiteral("servis "))) << said.toStdString();
            EXPECT_TRUE(said.endsWith(QStringLiteral(" sn içinde yanıt vermedi"))) << said.toStdString();
            break;
        case Garbage: EXPECT_FALSE(said.trimmed().isEmpty()); break;
        }
    }
    EXPECT_TRUE(statusEvents.empty());
    // One order per kind, seven in all, each left at live status 2.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Live_Status = 2")).toInt(), 7);
    EXPECT_TRUE(logFiles().contains(QStringLiteral("Inet1 ERROR: SendTheData()")));
}

TEST_P(ZestroOrdersTest, StateIsStoredAndAnnouncedOnce)
{
    makeLogic();
    order(901, 0);
    order(902, 1);
    order(903, 8);
    ZestroOrders& o = logic->orders();
    // Five calls with one announcement: the first moves 901 from 0 to 1. The repeat and 902 find 1
    // already there, 903 keeps its 8 and takes just the live status, and 904 has no row. Progress
    // is still raised by each call.
    o.Set_Order_State(901, true, 1);
    o.Set_Order_State(901, true, 1);
    o.Set_Order_State(902, true, 1);
    o.Set_Order_State(903, true, 1);
    o.Set_Order_State(904, true, 1);
    EXPECT_EQ(states(901), std::pair(1, 1));
    EXPECT_EQ(states(902), std::pair(1, 1));
    EXPECT_EQ(states(903), std::pair(8, 1));
    EXPECT_EQ(statusEvents, (std::vector<std::tuple<qint32, int, int>>{{901, 0, 1}}));
    EXPECT_EQ(progress, (std::vector<int>{1, 1, 1, 1, 1}));
    // A later refusal sets live status 2 but does not take the status back from 1 to 0.
    o.Set_Order_State(901, false, 2);
    EXPECT_EQ(states(901), std::pair(1, 2));
}

// A status never written counts as 0: sent, it becomes 1 and is announced; refused, 0.
TEST_P(ZestroOrdersTest, AStatusNeverWrittenCountsAsZero)
{
    makeLogic();
    order(911);
    order(912);
    // No WHERE clause: both orders lose their status.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = NULL"));
    ZestroOrders& o = logic->orders();
    o.Set_Order_State(911, true, 1);
    o.Set_Order_State(912, false, 2);
    EXPECT_EQ(states(911), std::pair(1, 1));
    EXPECT_EQ(states(912), std::pair(0, 2));
    // Looks at the column itself, because a null turned into a number would also read as 0.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 912")).isNull());
    EXPECT_EQ(statusEvents, (std::vector<std::tuple<qint32, int, int>>{{911, 0, 1}}));
}

TEST_P(ZestroOrdersTest, UnsentOrdersAreWarnedAfterSixteenMinutes)
{
    makeLogic();
    // The account list belongs to ModuleZestro and this test does not connect, so the member
    // sequence and the courier's account are put in by hand.
    ModuleZestro::Service_Accounts()[0].Sequence = 12;
    ZestroWire::Service_Account_Record courier;
    courier.Sequence = 12;
    courier.Sub_Sequence = 1;
    courier.User_Name = QStringLiteral("K1");
    courier.Employee = kCourier;
    ModuleZestro::Service_Accounts().append(courier);
    // Placed at 10:05; now 10:30.
    order(101);
    order(102);
    order(103);
    // Placed as early as 101 but absent from each expected list: its courier has no account, so it
    // is not waiting to be sent.
    order(104, 0, kNoAccount);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Minute = 15 WHERE ORH_Sequence = 103"));
    // The limit is 16 full minutes. At 10:20 the orders of 10:05 are 15 minutes old and nothing is
    // raised; at 10:21 they are listed. Order 103, placed at 10:15, joins at 10:31. Each number is
    // followed by a space, with commas between.
    const struct { QTime at; QString list; } cases[] = {
        {QTime(10, 20), QString()},
        {QTime(10, 21), QStringLiteral("101 ,102 ")},
        {QTime(10, 31), QStringLiteral("101 ,102 ,103 ")},
    };
    for (const auto& c : cases) {
        // Emptied on each pass, so that one notice means one notice for this time.
        notices.clear();
        now = QDateTime(kNow.date(), c.at);
        logic->orders().Trace_Unsended_Datas();
        if (c.list.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty());
            continue;
        }
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].first, 0);
        EXPECT_TRUE(notices[0].second.endsWith(QStringLiteral("Bekleyen Siparişler : ") + c.list)) << notices[0].second.toStdString();
    }
}

// The courier's account went away between queueing and sending: the bare verb goes, the
// service refuses it.
TEST_P(ZestroOrdersTest, ACourierWithoutAccountAtSendingGivesTheBareVerb)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(1001);
    // Here the last account in the list is the courier's; with it gone, the order's fields can't
    // be filled although its row is intact.
    ModuleZestro::Service_Accounts().removeLast();
    peer.replies[QStringLiteral("ORDCRT")] = ":ORDER:ERROR:eksik alan";
    peer.exchanges.clear();
    EXPECT_FALSE(logic->orders().OperasteRequestOrder({3, 1001, 0}));
    ASSERT_EQ(peer.exchanges.size(), 1);
    // The request still goes out, unlike that of an unreadable order, so the result is the
    // service's refusal with live status 2 and not 3.
    EXPECT_EQ(peer.exchanges[0].text, QStringLiteral("ORDCRT$$"));
    EXPECT_EQ(states(1001), std::pair(0, 2));
}

// TEST_P cases run only when their suite is instantiated with parameters, so this line is needed
// for each test above except the plain TEST.
ORDOLIN_ENGINE_TESTS(ZestroOrdersTest);

} // namespace
