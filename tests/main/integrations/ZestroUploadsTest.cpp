// The master-data uploads against the test peer on both engines: what each request carries,
// how the replies mark items and customers, and that hostile replies mark nothing.

#include "TestDatabase.h"
#include "TestZestroPeer.h"
#include "ZestroTransport.h"
#include "ZestroUploads.h"
#include "ZestroWire.h"

#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using namespace ZestroUploads;

// Checks the uploads in two layers: the first tests compare whole request texts without a
// database, the others run an upload on real tables and read back both the peer's exchanges and
// the rows. The Context joins the database, the transport, a fixed date and the hooks for log and
// list lines. Live status 0 marks a row as changed, and an accepted reply moves it to 1 for items
// or 128 for customers. So a database test adds rows, may set the peer's replies, runs a step and
// compares the statuses.
TEST(ZestroUploadsText, TwoDecimalTruncates)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"12.3456", "12.34"}, {"8", "8.00"}, {"0.999", "0.99"}, {"0", "0.00"}, {"1234.5", "1234.50"}};
    for (const auto& c : cases)
        EXPECT_EQ(Two_Decimal(Money::fromString(QString::fromLatin1(c.in))), QString::fromLatin1(c.out)) << c.in;
}

TEST(ZestroUploadsText, ItemRequestInFieldOrderWithEveryValueCleaned)
{
    // The values are picked to need cleaning. Braces and "=" would break the {name=value} form and
    // become spaces, so "AB}{sx_x=1" goes as "AB  sx_x 1"; Turkish letters become plain ones; an
    // external code of 20 digits is cut to 16.
    Item_Row item;
    item.Sequence = 7;
    item.Category = QStringLiteral("001");
    item.Barcode = QStringLiteral("869{1}");
    item.User_Code = QStringLiteral("P1");
    item.Description = QStringLiteral("Şiş Köfte");
    item.Deposit_Type = QStringLiteral("0");
    item.Vat_Ratio = 8.5;
    item.Vat_Included = true;
    item.Prices[0] = Money::fromString(QStringLiteral("12.3456"));
    item.External_Codes[0] = QStringLiteral("AB}{sx_x=1");
    item.External_Codes[2] = QStringLiteral("12345678901234567890");
    item.Category_Code = QStringLiteral("001");
    item.Category_User_Code = QStringLiteral("K");
    item.Category_Description = QStringLiteral("Izgara");
    const QString text = Item_Request(12, item);
    // Compared as one text, so the order of the fields counts too. The VAT ratio has a decimal
    // comma (8,5) while prices have a point, and prices or codes that were not set still go, as
    // 0.00 or empty.
    EXPECT_EQ(text,
              QStringLiteral("LDYITM$${sx_itm_member_sequence=12}{sx_itm_item_sequence=7}{sx_itm_category=001}"
                             "{sx_itm_barcode=869 1 }{sx_itm_user_code=P1}{sx_itm_description=Sis Kofte}"
                             "{sx_itm_depoted=0}{sx_itm_vat_ratio=8,5}{sx_itm_vat_included=1}"
                             "{sx_itm_price_1=12.34}{sx_itm_price_2=0.00}{sx_itm_price_3=0.00}{sx_itm_price_4=0.00}"
                             "{sx_itm_price_5=0.00}{sx_itm_price_6=0.00}"
                             "{sx_itm_ext_code_1=AB  sx_x 1}{sx_itm_ext_code_2=}{sx_itm_ext_code_3=1234567890123456}"
                             "{sx_itm_ext_code_4=}{sx_itm_cat_code=001}{sx_itm_cat_ucode=K}{sx_itm_cat_desc=Izgara}"));
}

TEST(ZestroUploadsText, RequestsOfTheOtherRecords)
{
    // The number sent is 127 above the argument: 3 gives 130, and the login test below, with style
    // index 1, finds 128.
    EXPECT_EQ(Api_Type_Request(12, 3), QStringLiteral("SETAPITYPE$${sx_sequence=12}{sx_api_type=130}"));
    EXPECT_EQ(Clear_Items_Request(12), QStringLiteral("CLRITM$${sx_itm_member_sequence=12}"));
    // The record ends with a marker and a line end. Each "\\" in the literal is one backslash, so
    // two of them are sent.
    EXPECT_EQ(Number_Record(12, 5, 1, QStringLiteral("0532 {1}")),
              QStringLiteral("{sx_cli_member_sequence=12}{sx_cli_customer_sequence=5}{sx_cli_sub_sequence=1}"
                             "{sx_cli_phone_number=0532  1 }////-EO-CLIR-\\\\\r\n"));
    // Only some fields are set, which shows what the rest become. The common sequence repeats 9,
    // the customer's own; the debit 10.129 is cut to 10.12; the quantity 2.5 gets three decimals.
    Customer_Row c;
    c.Sequence = 9;
    c.Name = QStringLiteral("Ayşe");
    c.Debit = Money::fromString(QStringLiteral("10.129"));
    c.Last_Item = 4;
    c.Last_Quantity = 2.5;
    EXPECT_EQ(Customer_Record(12, c),
              QStringLiteral("{sx_cst_member_sequence=12}{sx_cst_sequence=9}{sx_cst_common_sequence=9}"
                             "{sx_cst_subscriber_code=}{sx_cst_name=Ayse}{sx_cst_email_address=}"
                             "{sx_cst_distinc_Address=}{sx_cst_path_defination=}{sx_cst_price_range=}"
                             "{sx_cst_discount_ratio=0}{sx_cst_ischanged=0}{sx_cst_debit=10.12}{sx_cst_credit=0.00}"
                             "{sx_cst_card_type=0}{sx_cst_last_ordered_item=4}{sx_cst_last_ordered_quantity=2.500}"
                             "////-EO-CR-\\\\\r\n"));
    // The picture's bytes go as stored, also those Windows-1254 has no letter for.
    const QByteArray picture("\x00\x81\x8D\xFF{", 5);
    // The picture ends in a brace of its own, so the body ends in 7B from the picture and 7D from
    // the closing field: picture bytes are not cleaned as text values are.
    const QByteArray body = Picture_Body(12, 7, picture);
    EXPECT_TRUE(body.endsWith("00818DFF7B7D"));
    EXPECT_EQ(QByteArray::fromHex(body),
              QByteArray("ITEMIMAGEASSET$${sx_itm_membersequence=12}{sx_itm_item_sequence=7}{sx_itm_image_asset=")
                  + picture + "}");
}

class ZestroUploadsTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base class ends only its own SetUp(), so this one has to stop by itself
        // before it uses the database.
        if (IsSkipped())
            return;
        peer.Serve(transport);
        ctx.db = &db();
        ctx.transport = &transport;
        ctx.Member = 12;
        ctx.Application_Style_Index = 1;
        // A fixed day, so that the window of recent orders does not move with the clock.
        ctx.Today = [] { return QDate(2026, 3, 20); };
        ctx.Log = [this](const QString& place, const QString& text) { logged << place + u' ' + text; };
        ctx.Set_List = [this](const QString& text, long, const QString&) { listed << text; };
        // Empties the tables first, since the tests count rows over a whole table and compare
        // complete lists of requests.
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        db().execute(QStringLiteral("DELETE FROM CATEGORIES"));
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        // Category 002 is not a console element; an active, changed item in it must stay at home.
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, "
                                    "CAT_IsConsoleElement) VALUES ('001', 'K1', 'Izgara', 1), ('002', 'K2', 'Gizli', 0)"));
    }

    // The defaults give an item that is due for upload: status 0, active, in the console category.
    // Without a picture the column gets a NULL of the byte array type, not an empty value.
    void addItem(int sequence, int liveStatus = 0, bool passive = false, const QString& category = QStringLiteral("001"),
                 const QByteArray& picture = {})
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive, ITM_Live_Status, "
                                    "ITM_SmallImage) VALUES (?, ?, ?, ?, 10.5, 8, 1, ?, ?, ?)"),
                     {sequence, category, QStringLiteral("U%1").arg(sequence), QStringLiteral("Ürün %1").arg(sequence),
                      passive ? 1 : 0, liveStatus, picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : picture});
    }

    // The defaults give a changed customer of an ordinary record type with no service number.
    // Record type 2 is the system customer, and a common sequence links the row to a number of the
    // service.
    void addCustomer(int sequence, int liveStatus = 0, int recordType = 0, int commonSequence = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Live_Status, "
                                    "CST_Record_Type, CST_Common_Sequence, CST_Total_Debit, CST_Total_Credit) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
                     {sequence, QStringLiteral("C%1").arg(sequence), QStringLiteral("Müşteri %1").arg(sequence), liveStatus,
                      recordType, commonSequence});
    }

    // The table's name selects the column prefix, ITM for ITEMS and CST otherwise. One arg() call
    // with both values fills each %1 and %2 in the same pass.
    int status(const QString& table, int sequence)
    {
        const QString prefix = table == u"ITEMS" ? QStringLiteral("ITM") : QStringLiteral("CST");
        return db().scalar(QStringLiteral("SELECT %1_Live_Status FROM %2 WHERE %1_Sequence = ?").arg(prefix, table),
                           {sequence})
            .toInt();
    }

    int countStatus(const QString& table, int value)
    {
        const QString prefix = table == u"ITEMS" ? QStringLiteral("ITM") : QStringLiteral("CST");
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %2 WHERE %1_Live_Status = ?").arg(prefix, table), {value})
            .toInt();
    }

    QStringList verbs() const
    {
        QStringList list;
        for (const TestZestroPeer::Exchange& e : peer.exchanges)
            list << e.verb;
        return list;
    }

    QList<TestZestroPeer::Exchange> exchangesOf(const QString& verb) const
    {
        QList<TestZestroPeer::Exchange> list;
        for (const TestZestroPeer::Exchange& e : peer.exchanges)
            if (e.verb == verb)
                list << e;
        return list;
    }

    // Counts in allFields, because a batch repeats the same field names for each customer and a
    // lookup by name gives one value only.
    static int count(const TestZestroPeer::Exchange& e, const QString& field)
    {
        int n = 0;
        for (const auto& [name, value] : e.allFields)
            n += name == field;
        return n;
    }

    TestZestroPeer peer;
    ZestroTransport transport{ZestroTransport::Hooks{}};
    // Holds plain pointers to the database and the transport, set in SetUp() for each test.
    ZestroUploads::Context ctx;
    QStringList logged;
    QStringList listed;
};

TEST_P(ZestroUploadsTest, LoginSendsTypeThenClearsAndSendsEveryActiveItemAndPicture)
{
    const QByteArray picture("\x89PNG\x00\x81\xFE", 7);
    // Item 1 is already marked as uploaded, but goes again: the service's list is cleared first,
    // so one changed item (2) makes every active one go.
    addItem(1, 1, false, QStringLiteral("001"), picture);
    addItem(2, 0);
    addItem(3, 0, true, QStringLiteral("001"), "pasif");  // passive: no record, but its picture
    addItem(4, 0, false, QStringLiteral("002"));           // not a console category
    // Inserted out of order on purpose: the type picks the field, 11 for the first code and 12 for
    // the second. Type 20 fills none, so the third code stays empty.
    db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence) "
                                "VALUES (12, 'YS-2', 2), (11, 'YS{1}', 2), (20, 'X', 2)"));

    const Login_Uploads_Result result = Run_Upload_Step(ctx, false);
    // The order matters: the type first, then the clearing, then the records that refill the list,
    // and the pictures after all records.
    EXPECT_EQ(verbs(), QStringList({QStringLiteral("SETAPITYPE"), QStringLiteral("CLRITM"), QStringLiteral("LDYITM"),
                                    QStringLiteral("LDYITM"), QStringLiteral("ITEMIMAGEASSET"),
                                    QStringLiteral("ITEMIMAGEASSET")}));
    EXPECT_EQ(peer.exchanges[0].fields.value(QStringLiteral("sx_api_type")), QStringLiteral("128"));
    EXPECT_EQ(peer.exchanges[2].fields.value(QStringLiteral("sx_itm_item_sequence")), QStringLiteral("1"));
    const TestZestroPeer::Exchange& second = peer.exchanges[3];
    EXPECT_EQ(second.fields.value(QStringLiteral("sx_itm_ext_code_1")), QStringLiteral("YS 1 "));
    EXPECT_EQ(second.fields.value(QStringLiteral("sx_itm_ext_code_2")), QStringLiteral("YS-2"));
    EXPECT_EQ(second.fields.value(QStringLiteral("sx_itm_ext_code_3")), QString());
    EXPECT_EQ(second.fields.value(QStringLiteral("sx_itm_description")), QStringLiteral("Urun 2"));
    EXPECT_EQ(second.fields.value(QStringLiteral("sx_itm_price_1")), QStringLiteral("10.50"));
    EXPECT_TRUE(second.text.contains(QStringLiteral("{sx_itm_vat_included=1}")));
    // Pictures byte for byte, passive items' too.
    EXPECT_TRUE(QByteArray::fromHex(peer.exchanges[4].body).endsWith("{sx_itm_image_asset=" + picture + "}"));
    EXPECT_TRUE(QByteArray::fromHex(peer.exchanges[5].body).endsWith("{sx_itm_image_asset=pasif}"));
    EXPECT_EQ(result.Items.Accepted, 2);
    // Both accepted items are marked by a single statement.
    EXPECT_EQ(result.Items.Status_Statements, 1);
    EXPECT_EQ(result.Items.Pictures, 2);
    EXPECT_EQ(status(QStringLiteral("ITEMS"), 1), 1);
    EXPECT_EQ(status(QStringLiteral("ITEMS"), 2), 1);
    // Items 3 and 4 keep status 0, as no record of theirs was sent; the picture sent for item 3
    // does not mark it.
    EXPECT_EQ(status(QStringLiteral("ITEMS"), 3), 0);
    EXPECT_EQ(status(QStringLiteral("ITEMS"), 4), 0);
    EXPECT_TRUE(exchangesOf(QStringLiteral("LDYCST")).isEmpty()); // not in migrate mode
}

TEST_P(ZestroUploadsTest, NothingGoesWithoutAChangedActiveItem)
{
    // Neither row is enough: item 1 is active but unchanged, item 2 changed but passive. Not even
    // the clearing request goes, so the service's list stays as it is.
    addItem(1, 1);
    addItem(2, 0, true);
    const Items_Result result = UploadItemRecords(ctx);
    EXPECT_FALSE(result.Changed);
    EXPECT_TRUE(peer.exchanges.isEmpty());
}

TEST_P(ZestroUploadsTest, ARefusedClearStopsTheUpload)
{
    addItem(1, 0);
    // An explicit refusal and an empty reply are treated alike.
    for (const QByteArray& reply : {QByteArray("tResult:0"), QByteArray()}) {
        peer.exchanges.clear();
        peer.replies[QStringLiteral("CLRITM")] = reply;
        const Items_Result result = UploadItemRecords(ctx);
        EXPECT_TRUE(result.Changed);
        EXPECT_FALSE(result.Cleared);
        EXPECT_EQ(verbs(), QStringList{QStringLiteral("CLRITM")});
        // The status stays 0, so the item is still due; the second pass of the loop depends on it
        // to find a change again.
        EXPECT_EQ(status(QStringLiteral("ITEMS"), 1), 0);
    }
}

TEST_P(ZestroUploadsTest, HundredThirtyAcceptedItemsTakeTwoStatements)
{
    for (int i = 1; i <= 130; ++i)
        addItem(i, 0);
    const Items_Result result = UploadItemRecords(ctx);
    EXPECT_EQ(result.Sent, 130);
    EXPECT_EQ(result.Accepted, 130);
    // The items are marked in groups: two statements for 130 mean a group size between 65 and 129.
    EXPECT_EQ(result.Status_Statements, 2);
    EXPECT_EQ(countStatus(QStringLiteral("ITEMS"), 1), 130);
}

TEST_P(ZestroUploadsTest, HostileItemRepliesMarkNothing)
{
    addItem(1, 0);
    addItem(2, 0);
    // In turn: letters after the number, SQL text, a number too large for 32 bits, a negative one,
    // and a plain refusal. The first four claim success, so only the check of the number keeps
    // them from marking a row.
    const QByteArray hostile[] = {"Result:1\\Item:12abc", "Result:1\\Item:1 OR 1=1", "Result:1\\Item:99999999999",
                                  "Result:1\\Item:-1", "Result:0 Item:1"};
    for (const QByteArray& reply : hostile) {
        SCOPED_TRACE(reply.constData());
        logged.clear();
        peer.replies[QStringLiteral("LDYITM")] = reply;
        // Called directly, without the clearing step, so only the item replies decide the result.
        const Items_Result result = UploadItems(ctx);
        EXPECT_EQ(result.Accepted, 0);
        EXPECT_EQ(result.Status_Statements, 0);
        EXPECT_EQ(countStatus(QStringLiteral("ITEMS"), 0), 2);
        // Each of the two items gets the same reply, so two are refused and two lines logged.
        // These counts are not checked for the plain refusal.
        if (reply.startsWith("Result:1")) {
            EXPECT_EQ(result.Refused_Replies, 2);
            EXPECT_EQ(logged.size(), 2);
        }
    }
    // A failed exchange (status 300) marks nothing either.
    peer.replies.clear();
    // The set replies are gone and the peer answers in its own way again, so the status is the
    // only cause of failure.
    peer.status = 300;
    EXPECT_EQ(UploadItems(ctx).Accepted, 0);
    EXPECT_EQ(countStatus(QStringLiteral("ITEMS"), 0), 2);
}

TEST_P(ZestroUploadsTest, ThirtyThreeCustomersGoAsThirtyTwoAndOneThenTheirNumbers)
{
    for (int i = 1; i <= 33; ++i)
        addCustomer(i);
    // Already uploaded, so neither this customer nor its number in CLIDATA may go.
    addCustomer(40, 128);
    addCustomer(41, 0, 2); // a system customer is not uploaded
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (5, 0, '05320000000'), (5, 3, '05330000000'), (5, 5, '05340000000'), "
                                "(6, 2, '02120000000'), (40, 0, '02160000000')"));
    const Customers_Result result = UploadCustomersRecords(ctx);
    const QList<TestZestroPeer::Exchange> batches = exchangesOf(QStringLiteral("LDYCST"));
    // A request carries at most 32 customers, so 33 need a second one.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(count(batches[0], QStringLiteral("sx_cst_sequence")), 32);
    EXPECT_EQ(count(batches[1], QStringLiteral("sx_cst_sequence")), 1);
    EXPECT_EQ(batches[0].text.count(QStringLiteral("////-EO-CR-\\\\\r\n")), 32);
    EXPECT_EQ(result.Accepted.Customers, 33);
    EXPECT_EQ(result.Accepted.Statements, 3); // 16 + 16 + 1

    const QList<TestZestroPeer::Exchange> numbers = exchangesOf(QStringLiteral("LDYCLI"));
    ASSERT_EQ(numbers.size(), 1);
    QStringList subs;
    for (const auto& [name, value] : numbers[0].allFields)
        if (name == u"sx_cli_sub_sequence")
            subs << value;
    // The sub numbers are counted afresh from 0 for each customer: 0, 3 and 5 of customer 5 go as
    // 0, 1 and 2, and the single 2 of customer 6 goes as 0.
    EXPECT_EQ(subs, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}));
    EXPECT_FALSE(numbers[0].text.contains(QStringLiteral("02160000000")));
    // The 33 accepted now and customer 40, which had the status before.
    EXPECT_EQ(countStatus(QStringLiteral("CUSTOMERS"), 128), 34);
    EXPECT_EQ(status(QStringLiteral("CUSTOMERS"), 41), 0);
    EXPECT_EQ(listed.size(), 33);
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral(">>> Müşteri Kaydı Güncellendi : ")));
}

TEST_P(ZestroUploadsTest, CustomersWithoutReplyStayChanged)
{
    addCustomer(1);
    peer.status = 300;
    const Customers_Result result = UploadCustomersRecords(ctx);
    // The failed request is counted, but the numbers do not follow, and status 0 leaves the
    // customer due for the next upload.
    EXPECT_EQ(result.Customer_Requests, 1);
    EXPECT_EQ(result.Number_Requests, 0);
    EXPECT_EQ(status(QStringLiteral("CUSTOMERS"), 1), 0);
}

TEST_P(ZestroUploadsTest, RecentOrderLineOfACustomer)
{
    const QDate today = ctx.Today();
    // The newest order counts if it is less than 30 days old and has exactly one line. From 20
    // March 2026, 29 days back is 19 February and still counts; 30 days back is 18 February and
    // does not.
    const struct {
        int daysAgo;
        int lines;
        const char* item;
        const char* quantity;
    } cases[] = {{3, 1, "4", "2.500"}, {29, 1, "4", "2.500"}, {30, 1, "0", "0"}, {3, 2, "0", "0"}};
    int sequence = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daysAgo * 10 + c.lines);
        // Orders are not deleted between cases, so each case takes a new customer, and with it new
        // order numbers: 101 has orders 1010 and 1011, 102 has 1020 and 1021.
        ++sequence;
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        peer.exchanges.clear();
        addCustomer(sequence);
        // An older order with a single line must not count.
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date) VALUES (?, ?, ?)"),
                     {sequence * 10, sequence, db().dialect().bindDate(today.addDays(-c.daysAgo - 1))});
        // Item 9 stands only in the older order, so a 9 in the request would mean the wrong order
        // was read. In the case with two lines it also shows that the older order is no fallback.
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1) "
                                    "VALUES (?, 1, 9, 1)"),
                     {sequence * 10});
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date) VALUES (?, ?, ?)"),
                     {sequence * 10 + 1, sequence, db().dialect().bindDate(today.addDays(-c.daysAgo))});
        // Both lines carry item 4, so it is the number of lines that rules the order out, not a
        // difference between the items.
        for (int line = 1; line <= c.lines; ++line)
            db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                        "ORD_Qty_1) VALUES (?, ?, 4, 2.5)"),
                         {sequence * 10 + 1, line});
        UploadCustomersRecords(ctx);
        const QList<TestZestroPeer::Exchange> batches = exchangesOf(QStringLiteral("LDYCST"));
        ASSERT_EQ(batches.size(), 1);
        EXPECT_EQ(batches[0].fields.value(QStringLiteral("sx_cst_last_ordered_item")), QString::fromLatin1(c.item));
        // No line gives a bare "0", without the three decimals a real quantity has.
        EXPECT_EQ(batches[0].fields.value(QStringLiteral("sx_cst_last_ordered_quantity")), QString::fromLatin1(c.quantity));
    }
}

TEST_P(ZestroUploadsTest, LiveStatusesFromAReply)
{
    QString twenty;
    for (int i = 1; i <= 20; ++i) {
        addCustomer(i);
        twenty += QStringLiteral("CSEQ=%1\r").arg(i);
    }
    addCustomer(30, 0, 0, 2000000005);
    // Each entry ends with a carriage return, and the one added for customer 30 has none.
    Statuses_Result r = Set_Customer_Live_Statuses(ctx, twenty + QStringLiteral("CSEQ=30"), 64);
    EXPECT_EQ(r.Customers, 20);
    EXPECT_EQ(r.Statements, 2); // 16 + 4
    EXPECT_EQ(countStatus(QStringLiteral("CUSTOMERS"), 64), 20);
    EXPECT_EQ(status(QStringLiteral("CUSTOMERS"), 30), 0); // after the last carriage return: not read

    // A service number: the customer carrying it, else the hot-sale customer.
    r = Set_Customer_Live_Statuses(ctx, QStringLiteral("CSEQ=2000000005\rCSEQ=2000000077\r"), 128);
    EXPECT_EQ(r.Customers, 2);
    EXPECT_EQ(status(QStringLiteral("CUSTOMERS"), 30), 128);
    // SetUp() removed all customers and this test added none of record type 2, so the row read
    // here came into being during the call.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CST_Live_Status FROM CUSTOMERS WHERE CST_Record_Type = 2")).toInt(), 128);

    // Without a carriage return nothing is read; hostile ids write nothing and are logged.
    logged.clear();
    EXPECT_EQ(Set_Customer_Live_Statuses(ctx, QStringLiteral("CSEQ=1"), 0).Customers, 0);
    // The entries are SQL text, letters after a number, letters alone and an empty value; each is
    // refused and logged by itself.
    r = Set_Customer_Live_Statuses(ctx, QStringLiteral("CSEQ=1 OR 1=1\rCSEQ=2abc\rCSEQ=x\rCSEQ=\r"), 0);
    EXPECT_EQ(r.Customers, 0);
    EXPECT_EQ(r.Refused, 4);
    EXPECT_EQ(r.Statements, 0);
    EXPECT_EQ(logged.size(), 4);
    // That call asked for status 0, so a customer 1 or 2 marked by mistake would lower this count.
    EXPECT_EQ(countStatus(QStringLiteral("CUSTOMERS"), 64), 20);
}

// TEST_P bodies run only once their suite is instantiated; the plain TEST cases at the top do not
// depend on this line.
ORDOLIN_ENGINE_TESTS(ZestroUploadsTest);

} // namespace
