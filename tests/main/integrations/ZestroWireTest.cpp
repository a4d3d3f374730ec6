// The web ordering service's wire: hex bodies, value cleaning, LOGIN replies, strict ids and
// the courier accounts of employees on both engines.

#include "ModuleZestro.h"
#include "TestDatabase.h"
#include "ZestroWire.h"

#include <gtest/gtest.h>

using namespace ZestroWire;

namespace {

// Fixed moment handed to the login parser in place of the real clock, so day counts and fallback
// dates come out the same on any day the tests run.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0));

// The codec writes one byte per character as two uppercase hex digits. "Ş" is the single byte DE
// in Windows-1254, where UTF-8 would need two bytes, so "Şişli" gives five bytes and ten digits.
TEST(ZestroWireTest, HexEncodeTakesWindows1254Bytes)
{
    const struct { QString text; QByteArray hex; } cases[] = {
        {QStringLiteral("A=1"), "413D31"},
        {QStringLiteral("\t"), "09"},
        {QStringLiteral("ğ"), "F0"},
        {QStringLiteral("Şişli"), "DE69FE6C69"},
        {QString(), ""},
    };
    // Each row is checked in both directions. The empty row passes whether the decoder returns a
    // null or an empty string, because Qt compares the two as equal.
    for (const auto& c : cases) {
        EXPECT_EQ(Hex_Encode(c.text), c.hex) << c.text.toStdString();
        EXPECT_EQ(Hex_Decode(c.hex).value, c.text);
    }
    // Picture bytes pass untouched, not through the codec.
    EXPECT_EQ(Hex_Encode_Bytes(QByteArray("\x89PNG\x00\xff", 6)), "89504E4700FF");
    // Two ways for hex to be malformed: an odd number of digits, which leaves half a byte, and a
    // character outside 0-9 and A-F.
    EXPECT_EQ(Hex_Decode("4").status, Status::Malformed);
    EXPECT_EQ(Hex_Decode("4G").status, Status::Malformed);
}

TEST(ZestroWireTest, CleaningFoldsDropsAndBlanks)
{
    // The rows show three treatments. Turkish letters fold to their ASCII neighbours; braces and =
    // $ ' " each become one blank, so the length is kept; control characters and other non-ASCII
    // letters vanish, which is why "café" loses its last letter. The tilde, the blank and the
    // digit in the last row pass unchanged.
    const struct { QString in, out; } cases[] = {
        {QStringLiteral("Şişli"), QStringLiteral("Sisli")},
        {QStringLiteral("ĞÜŞİÖÇğüşıöç"), QStringLiteral("GUSIOCgusioc")},
        {QStringLiteral("a{b}c"), QStringLiteral("a b c")},
        {QStringLiteral("=$'\""), QStringLiteral("    ")},
        {QStringLiteral("x\ny\r\tz"), QStringLiteral("xyz")},
        {QStringLiteral("café"), QStringLiteral("caf")},
        {QStringLiteral("A~ 9"), QStringLiteral("A~ 9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exclude_Special_Characters(c.in), c.out) << c.in.toStdString();
}

TEST(ZestroWireTest, LoginRequestIsCleanedAndMaskedForTheLog)
{
    // Values are cleaned before they are placed between "{name=" and "}", since a brace or an
    // equals sign inside a value would break the field apart. The password "p=ş}" shows it: "="
    // turns into a blank, "ş" into "s" and "}" into a blank, leaving "p s ".
    const QString text = Login_Request(QStringLiteral("12"), QStringLiteral("Şube{1}"), QStringLiteral("p=ş}"));
    EXPECT_EQ(text, QStringLiteral("LOGIN$${sx_member_id=12}{sx_user_name=Sube 1 }{sx_user_password=p s }"));
    // Masking works on the finished request text and replaces just the password's value, so the
    // log keeps the member id, the user name and the field layout. A password that lacks its
    // closing brace is masked to the end of the text.
    const QString shown = Masked_For_Log(text);
    EXPECT_EQ(shown, QStringLiteral("LOGIN$${sx_member_id=12}{sx_user_name=Sube 1 }{sx_user_password=****}"));
    // Every password of a LOGIN reply is masked too.
    EXPECT_EQ(Masked_For_Log(QStringLiteral(":LOGIN:RESULT:{sx_user_password=a}RESULT:{sx_user_password=bb")),
              QStringLiteral(":LOGIN:RESULT:{sx_user_password=****}RESULT:{sx_user_password=****"));
}

TEST(ZestroWireTest, LoginRepliesAreGraded)
{
    // Grading looks at the start of the reply only. An accepted reply is handed on whole for the
    // parser, a refusal is cut down to the server's message, and text without the ":LOGIN:" prefix
    // yields no value. A bare ":LOGIN:" passes here and is turned down later by
    // Parse_Login_Result.
    const struct { QString reply; Status status; QString value; } cases[] = {
        {QStringLiteral(":LOGIN:RESULT:{sx_sequence=12}"), Status::Ok, QStringLiteral(":LOGIN:RESULT:{sx_sequence=12}")},
        {QStringLiteral(":LOGIN:ERROR:Şifre hatalı"), Status::Refused, QStringLiteral("Şifre hatalı")},
        {QStringLiteral(":LOGIN:"), Status::Ok, QStringLiteral(":LOGIN:")},
        {QStringLiteral("<html>"), Status::Malformed, QString()},
        {QString(), Status::Malformed, QString()},
    };
    for (const auto& c : cases) {
        const Result<QString> r = Grade_Login_Reply(c.reply);
        EXPECT_EQ(r.status, c.status) << c.reply.toStdString();
        EXPECT_EQ(r.value, c.value);
    }
}

TEST(ZestroWireTest, LoginResultReadsEveryRecord)
{
    // Two records, each opened by "RESULT:". The first mixes in an unknown field and one without
    // an equals sign; both are skipped and the creation date after them is still read.
    const QString reply = QStringLiteral(
        ":LOGIN:RESULT:{sx_sequence=12}{sx_sub_sequence=0}{sx_user_name=firma}{sx_expire=2026-12-31}"
        "{sx_odbc_conn_string= MIGRATE }{sx_history=3.6}{sx_api_level=2x}{sx_longitude=29.0100abc}{sx_latitude=41.5}"
        "{sx_other=1}{no equals}{sx_creation=2020-01-02}"
        "RESULT:{sx_sequence=12}{sx_sub_sequence=1}{sx_user_name=K1}{sx_expire=yarın}{sx_unique_id= u7 }");
    const Result<Login_Result> r = Parse_Login_Result(reply, kNow);
    // Fatal checks, because the lines below index into the list and would read past its end if a
    // record were absent.
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value.Service_Accounts.size(), 2);
    const Service_Account_Record& firm = r.value.Service_Accounts[0];
    EXPECT_EQ(firm.Sequence, 12);
    EXPECT_EQ(firm.Sub_Sequence, 0);
    EXPECT_EQ(firm.User_Name, QStringLiteral("firma"));
    EXPECT_EQ(firm.Expire, QDate(2026, 12, 31));
    EXPECT_EQ(firm.Creation, QDate(2020, 1, 2));
    // Numbers are read leniently: 3.6 is rounded to 4, "2x" gives its leading 2, and the longitude
    // "29.0100abc" loses its tail and then its trailing zeros, becoming "29.01".
    EXPECT_EQ(firm.History, 4);
    EXPECT_EQ(firm.Api_Level, 2);
    EXPECT_EQ(firm.Longitude, QStringLiteral("29.01"));
    EXPECT_FLOAT_EQ(firm.Latitude, 41.5f);
    // The blanks around the value are trimmed first; a connection string of MIGRATE goes together
    // with the migrate flag checked next, which stays false for a reply that has no such field.
    EXPECT_EQ(firm.Odbc_Conn_String, QStringLiteral("MIGRATE"));
    EXPECT_TRUE(r.value.Migrate_Mode);
    // The count runs from the given day to the firm's expiry, here 241 days from 4 May to 31
    // December 2026. The courier's expiry falls back to today and would give 0, so the result also
    // shows that the second record does not overwrite the first.
    EXPECT_EQ(r.value.Days_Left, kNow.date().daysTo(QDate(2026, 12, 31)));
    const Service_Account_Record& courier = r.value.Service_Accounts[1];
    EXPECT_EQ(courier.Sub_Sequence, 1);
    EXPECT_EQ(courier.User_Name, QStringLiteral("K1"));
    EXPECT_EQ(courier.Expire, kNow.date()); // not a date: today
    // The reply sends no location time, so the record carries the moment passed to the parser.
    EXPECT_EQ(courier.Loc_Update_Time, kNow);
    EXPECT_EQ(courier.Unique_Id, QStringLiteral("u7"));
    // Zero means not bound to an employee. The reply names none;
    // ModuleZestro::Match_Porter_Accounts fills the field later from the database.
    EXPECT_EQ(courier.Employee, 0);
}

TEST(ZestroWireTest, ExpiryNotADateLeavesZeroDays)
{
    // There is no 31st month, so the expiry cannot be read. The login still succeeds, with zero
    // days left instead of an error.
    const Result<Login_Result> r
        = Parse_Login_Result(QStringLiteral(":LOGIN:RESULT:{sx_sequence=12}{sx_expire=31/31/2026}"), kNow);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.Days_Left, 0);
    EXPECT_FALSE(r.value.Migrate_Mode);
    // The parser needs at least one "RESULT:" record. It does not tell a refusal from garbage: an
    // error reply is plain Malformed here, and its message is available only through
    // Grade_Login_Reply.
    EXPECT_EQ(Parse_Login_Result(QStringLiteral(":LOGIN:"), kNow).status, Status::Malformed);
    EXPECT_EQ(Parse_Login_Result(QStringLiteral(":LOGIN:ERROR:x"), kNow).status, Status::Malformed);
}

TEST(ZestroWireTest, LoginNotices)
{
    // The boundary is inclusive at 14 days; 15 gives no text. Zero still gives the notice, and
    // since an unreadable expiry also leaves zero days, such a login leads to the same wording.
    const struct { qint64 days; QString text; } expiry[] = {
        {15, QString()},
        {14, QStringLiteral("Zestro aboneliğinizin bitimine 14 gün kaldı. Lütfen aboneliğinizi bitim süresinden önce yenileyin...")},
        {0, QStringLiteral("Zestro aboneliğinizin bitimine 0 gün kaldı. Lütfen aboneliğinizi bitim süresinden önce yenileyin...")},
    };
    for (const auto& c : expiry)
        EXPECT_EQ(Expiry_Notice(c.days), c.text) << c.days;
    // No unbound courier means no notice at all. Otherwise the names follow in the order given,
    // not sorted, each with " / " after it, the last one included.
    EXPECT_EQ(Unbound_Couriers_Notice({}), QString());
    EXPECT_TRUE(Unbound_Couriers_Notice({QStringLiteral("K9"), QStringLiteral("K8")})
                    .endsWith(QStringLiteral("ÇALIŞAN tanımlamalarını gözden geçirin : K9 / K8 / ")));
}

TEST(ZestroWireTest, StrictIdsRefuseAnythingButDigits)
{
    // The text as a whole must be ASCII digits and fit a signed 32-bit number. 2147483648 is one
    // above the maximum and is refused, not wrapped. Signs, blanks and decimal points are refused
    // too, as are Arabic-Indic digits, which a Unicode digit test would let through. Empty text
    // gives no id, which is different from id 0.
    const struct { QString text; std::optional<qint32> id; } cases[] = {
        {QStringLiteral("2000000001"), 2000000001},
        {QStringLiteral("0"), 0},
        {QStringLiteral("1 OR 1=1"), std::nullopt},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("+5"), std::nullopt},
        {QStringLiteral(" 5"), std::nullopt},
        {QStringLiteral("12.0"), std::nullopt},
        {QStringLiteral("2147483648"), std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("١٢"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strict_Id(c.text), c.id) << c.text.toStdString();
}

TEST(ZestroWireTest, OrderAndDetailRepliesAreGraded)
{
    // Every reply goes to both graders, because a success counts only for the request it names:
    // ":ORDER:SUCCESS:" is a refusal to the detail grader, and the other way round. An error reply
    // is refused by both, and its value is the bare message.
    const struct { QString reply; Status order, detail; QString value; } cases[] = {
        {QStringLiteral(":ORDER:SUCCESS:345"), Status::Ok, Status::Refused, QStringLiteral(":ORDER:SUCCESS:345")},
        {QStringLiteral(":DETAIL:SUCCESS:"), Status::Refused, Status::Ok, QStringLiteral(":DETAIL:SUCCESS:")},
        {QStringLiteral(":ORDER:ERROR:Ürün yok"), Status::Refused, Status::Refused, QStringLiteral("Ürün yok")},
        {QString(), Status::Refused, Status::Refused, QString()},
    };
    for (const auto& c : cases) {
        const Result<QString> order = Grade_Order_Reply(c.reply);
        EXPECT_EQ(order.status, c.order) << c.reply.toStdString();
        EXPECT_EQ(Grade_Detail_Reply(c.reply).status, c.detail) << c.reply.toStdString();
        // The value column is compared with the order grader's result. The row where only the
        // detail grader succeeds is left out, as its text belongs to the other grader.
        if (c.order == Status::Ok || c.detail != Status::Ok) {
            EXPECT_EQ(order.value, c.value);
        }
    }
    // The clear reply is searched for "tResult:1" anywhere in the text, so surrounding characters
    // do not matter.
    EXPECT_TRUE(Grade_Clear_Reply(QStringLiteral("xx tResult:1 yy")));
    EXPECT_FALSE(Grade_Clear_Reply(QStringLiteral("tResult:0")));
}

TEST(ZestroWireTest, ItemRepliesNameAPlainId)
{
    // The doubled backslash is one character on the wire. A blank before "Item:" and a closing
    // brace or carriage return after the digits are tolerated, but the id is otherwise strict:
    // "12abc" is malformed rather than cut to 12, and 9999999999 does not fit 32 bits. The result
    // flag is judged first, so "Result:0" is a refusal even with a good id behind it.
    const struct { QString reply; Status status; qint32 item; } cases[] = {
        {QStringLiteral("Result:1\\Item:345"), Status::Ok, 345},
        {QStringLiteral("Result:1\\ Item:77}\r"), Status::Ok, 77},
        {QStringLiteral("Result:1\\Item:abc"), Status::Malformed, 0},
        {QStringLiteral("Result:1\\Item:12abc"), Status::Malformed, 0},
        {QStringLiteral("Result:1\\Item:1 OR 1=1"), Status::Malformed, 0},
        {QStringLiteral("Result:1\\Item:-4"), Status::Malformed, 0},
        {QStringLiteral("Result:1\\Item:9999999999"), Status::Malformed, 0},
        {QStringLiteral("Result:1\\"), Status::Malformed, 0},
        {QStringLiteral("Result:0\\Item:345"), Status::Refused, 0},
    };
    for (const auto& c : cases) {
        const Result<qint32> r = Grade_Item_Reply(c.reply);
        EXPECT_EQ(r.status, c.status) << c.reply.toStdString();
        // The 0 in the failing rows is a filler and is not compared.
        if (c.status == Status::Ok) {
            EXPECT_EQ(r.value, c.item);
        }
    }
}

TEST(ZestroWireTest, CustomerRepliesListPlainIdsOnly)
{
    // Records are separated by carriage returns. "CSEQ=" may stand behind other text, and trailing
    // blanks or a closing brace after the digits are dropped.
    const QString reply = QStringLiteral("OK CSEQ=12\rCSEQ=2000000005   \rnothing\rCSEQ=1 OR 1=1\rCSEQ=7x\rCSEQ=\rCSEQ=44}");
    int refused = 0;
    EXPECT_EQ(Accepted_Customers(reply, &refused), (QList<qint64>{12, 2000000005, 44}));
    // Counted are "1 OR 1=1", "7x" and the empty id. The record "nothing" has no "CSEQ=" and is
    // passed over without counting as refused.
    EXPECT_EQ(refused, 3);
}

TEST(ZestroWireTest, ChangeLinesAndTags)
{
    // The opening brace is part of what is recognised: the same order text without it is Other.
    // None is the server's explicit statement that nothing changed, while Other covers lines that
    // are not understood, the empty one included.
    const struct { QString line; Change_Kind kind; } kinds[] = {
        {QStringLiteral("{NO-RECORD-CHANGED}"), Change_Kind::None},
        {QStringLiteral("{CHANGED-ORDER:(5)}"), Change_Kind::Order},
        {QStringLiteral("{CHANGED-CUSTOMER:(5)}"), Change_Kind::Customer},
        {QStringLiteral("{VEHICLE-POSITION:(K1)}"), Change_Kind::Vehicle},
        {QStringLiteral("CHANGED-ORDER:(5)"), Change_Kind::Other},
        {QString(), Change_Kind::Other},
    };
    for (const auto& c : kinds)
        EXPECT_EQ(Kind_Of_Change(c.line), c.kind) << c.line.toStdString();

    // The order note deliberately lacks its ")". The tags behind it must still be found, which
    // works because each tag is looked up by its own name and not by walking the line.
    const QString line = QStringLiteral("{CHANGED-ORDER:(2000000001)&NEW-STATUS:(4)&MESS-ONOTE:(kapıda ödeme&OTYPE:(9)"
                                        "&NEW-LAT:()&PORTER:(K1)}");
    // The window limits how many characters after the "(" are read when looking for the ")". For
    // the note, the next ")" comes only after "&OTYPE:(9", so 12 characters are taken, exactly
    // "kapıda ödeme". A tag may be given with or without its colon. A missing tag and an empty one
    // both give an empty string here.
    const struct { QString tag; int window; QString value; } tags[] = {
        {QStringLiteral("CHANGED-ORDER:"), 15, QStringLiteral("2000000001")},
        {QStringLiteral("&NEW-STATUS"), 100, QStringLiteral("4")},
        {QStringLiteral("&OTYPE"), 100, QStringLiteral("9")},
        {QStringLiteral("&NEW-LAT"), 100, QString()},
        {QStringLiteral("&TRGT-TIM"), 100, QString()},                       // missing
        {QStringLiteral("&MESS-ONOTE"), 12, QStringLiteral("kapıda ödeme")}, // no ")" in its window
        {QStringLiteral("&PORTER"), 100, QStringLiteral("K1")},
    };
    for (const auto& t : tags)
        EXPECT_EQ(Tag_Value(line, t.tag, t.window), t.value) << t.tag.toStdString();
    // A tag sent empty is there; one the line does not carry is not.
    EXPECT_EQ(Tag_If_Present(line, QStringLiteral("&NEW-LAT"), 100), std::optional<QString>(QString()));
    // Callers that must tell "set to nothing" from "not mentioned" need this function, because
    // Tag_Value answers both with an empty string.
    EXPECT_EQ(Tag_If_Present(line, QStringLiteral("&TRGT-TIM"), 100), std::nullopt);
    EXPECT_EQ(Tag_If_Present(line, QStringLiteral("&PORTER"), 100), std::optional<QString>(QStringLiteral("K1")));
}

// The line list is read whole, however long, to the ")" that ends the tag: the one before the
// next tag or the end of the line. A ")" inside the list stays in the value for the groups to
// refuse.
TEST(ZestroWireTest, TheLineListIsReadToTheEndOfItsTag)
{
    // Each group is 27 to 29 characters long, so 500 of them make a list of about 14,000.
    QString many;
    for (int i = 1; i <= 500; ++i)
        many += QStringLiteral("[%1,10,0.80,11.00,1,0,0,0,0]").arg(i);
    // Checks the test data itself: if the groups were shortened, the rows named "long" would
    // otherwise pass without testing length.
    ASSERT_GT(many.size(), 8192);
    // In "([1,2)3,4][5])&OTYPE:(9)" the first ")" is followed by "3", so it belongs to the list;
    // the one right before "&OTYPE" ends it. Without a ")" the value runs to the end of the line.
    // An empty list and an absent tag stay apart, as an empty string and no value.
    const struct {
        const char* name;
        QString line;
        std::optional<QString> value;
    } cases[] = {
        {"long, another tag after", QStringLiteral("CHANGED-ORDER:(5)&ORD-DTLS:(") + many + QStringLiteral(")&TOTAL-COLLECTED:(3)"),
         many},
        {"long, at the end", QStringLiteral("CHANGED-ORDER:(5)&ORD-DTLS:(") + many + u')', many},
        {"at the end before the line's brace and a line break", QStringLiteral("{CHANGED-ORDER:(5)&ORD-DTLS:([1])}\n"),
         QStringLiteral("[1]")},
        {"a \")\" inside a group", QStringLiteral("CHANGED-ORDER:(5)&ORD-DTLS:([1,2)3,4][5])&OTYPE:(9)"),
         QStringLiteral("[1,2)3,4][5]")},
        {"no \")\" at all", QStringLiteral("CHANGED-ORDER:(5)&ORD-DTLS:([1,2][3"), QStringLiteral("[1,2][3")},
        {"empty", QStringLiteral("CHANGED-ORDER:(5)&ORD-DTLS:()&OTYPE:(9)"), QString()},
        {"not carried", QStringLiteral("CHANGED-ORDER:(5)&OTYPE:(9)"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line_List_Value(c.line), c.value) << c.name;
}

TEST(ZestroWireTest, ReceivedDetailsAreReadWholeOrNotAtAll)
{
    // A group has nine comma-separated fields: the sub-sequence is the first, the item the second
    // and the total the fourth. They are kept as text, so "19.80" does not lose its zero, and
    // Group holds the source text with its brackets.
    const std::optional<QList<Received_Detail>> d =
        Received_Details(QStringLiteral("[1,45,1.80,19.80,2,0,0,0.00,0][3,47,0.5,5.5,1,1,0,0,0]"));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 2);
    EXPECT_EQ((*d)[0].Item, QStringLiteral("45"));
    EXPECT_EQ((*d)[1].Group, QStringLiteral("[3,47,0.5,5.5,1,1,0,0,0]"));
    EXPECT_EQ((*d)[0].Total, QStringLiteral("19.80"));
    EXPECT_EQ((*d)[1].Sub_Sequence, QStringLiteral("3"));
    EXPECT_EQ((*d)[1].Quantity_2, QStringLiteral("1"));
    // An empty list is a valid answer with no details in it, not a refusal.
    const std::optional<QList<Received_Detail>> none = Received_Details(QString());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    // A group of another length refuses the list, and names itself.
    const struct {
        // Most rows begin with a good group, which shows that one bad group discards the good ones
        // as well. The reported text starts right after the previous "]", so stray characters such
        // as "x,y" are included. Counting fields alone would not be enough: "tail,1,2,3,4,5,6,7,8"
        // has nine of them and fails only for its missing brackets.
        const char* value;
        const char* bad;
    } refused[] = {
        {"[1,45,1.80,19.80,2,0,0,0.00,0][2,46,1]", "[2,46,1]"},
        {"[1,1,0,22.00,1,1,5,0,0,0]", "[1,1,0,22.00,1,1,5,0,0,0]"},
        {"[1,45,1.80,19.80,2,0,0,0.00]", "[1,45,1.80,19.80,2,0,0,0.00]"},
        {"[1,45,1.80,19.80,2,0,0,0.00,0]x,y[2,46,1,10,1,0,0,0,0]", "x,y[2,46,1,10,1,0,0,0,0]"},
        {"[1,45,1.80,19.80,2,0,0,0.00,0][]", "[]"},
        // Not whole groups to the end: text after the last "]", a last group without its "]",
        // a ")" in a group (even as its opening character).
        {"[1,45,1.80,19.80,2,0,0,0.00,0][3,47,0.5,5.5,1,1,0,0,0]tail,1,2,3,4,5,6,7,8", "tail,1,2,3,4,5,6,7,8"},
        {"[1,45,1.80,19.80,2,0,0,0.00,0][3,47,0.5,5.5,1,1,0,0,0", "[3,47,0.5,5.5,1,1,0,0,0"},
        {"[1,45,1.80,19.80,2,0,0,0.00,0][3,47,0.5,5.5,1)1,0,0,0]", "[3,47,0.5,5.5,1)1,0,0,0]"},
        {"[1,45,1.80,19.80,2,0,0,0.00,0])3,47,0.5,5.5,1,1,0,0,0]", ")3,47,0.5,5.5,1,1,0,0,0]"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value);
        QString bad;
        EXPECT_FALSE(Received_Details(QString::fromLatin1(r.value), &bad));
        EXPECT_EQ(bad, QString::fromLatin1(r.bad));
    }
}

// Supplies both sides of the courier match: employee rows in the database, whose EMP_LiveID is the
// key, and account records in memory, whose User_Name must equal it.
class ZestroAccountsTest : public NewDatabaseTest
{
protected:
    void addEmployee(int sequence, const QString& name, const QString& liveId)
    {
        // The values are bound, so a live id containing quotes is stored character for character.
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_LiveID) VALUES (?, ?, ?)"),
                     {sequence, name, liveId});
    }
    static Service_Account_Record account(qint32 sequence, qint16 sub, const QString& user)
    {
        // Only the three identifying fields are set; the tests rely on Employee starting at 0.
        Service_Account_Record r;
        r.Sequence = sequence;
        r.Sub_Sequence = sub;
        r.User_Name = user;
        return r;
    }
};

TEST_P(ZestroAccountsTest, CouriersAreBoundByIdentity)
{
    addEmployee(7, QStringLiteral("Ayşe"), QStringLiteral("K1"));
    addEmployee(8, QStringLiteral("Veli"), QStringLiteral("x' OR '1'='1"));
    // The firm's own record, sub-sequence 0, is not a courier: nobody has the live id "firma", yet
    // it is neither bound nor reported. The last user name would be true for any row if it were
    // pasted into SQL text, so it must come back unmatched.
    QList<Service_Account_Record> accounts = {account(12, 0, QStringLiteral("firma")), account(12, 1, QStringLiteral("K1")),
                                              account(12, 2, QStringLiteral("K9")),
                                              account(12, 3, QStringLiteral("' OR ''='"))};
    const QStringList unbound = ModuleZestro::Match_Porter_Accounts(db(), accounts);
    EXPECT_EQ(unbound, (QStringList{QStringLiteral("K9"), QStringLiteral("' OR ''='")}));
    EXPECT_EQ(accounts[0].Employee, 0);
    // The match writes the employee number into the list passed in; the return value holds only
    // the user names without an employee.
    EXPECT_EQ(accounts[1].Employee, 7);
    EXPECT_EQ(accounts[3].Employee, 0);
    // The quoted text is compared as a plain value and finds exactly the employee who has it. Not
    // found is -1 here, whereas an unbound record keeps 0.
    EXPECT_EQ(ModuleZestro::Find_Porter_In_Employee_List(db(), QStringLiteral("x' OR '1'='1")), 8);
    EXPECT_EQ(ModuleZestro::Find_Porter_In_Employee_List(db(), QStringLiteral("yok")), -1);
}

TEST_P(ZestroAccountsTest, EmployeeAccountIsTheSubSequence)
{
    addEmployee(1, QStringLiteral("Firma"), QStringLiteral("F"));
    addEmployee(2, QStringLiteral("Ali"), QStringLiteral("K3"));
    addEmployee(3, QStringLiteral("Can"), QStringLiteral("K5"));
    addEmployee(4, QStringLiteral("Deniz"), QStringLiteral("K7"));
    // The sub-sequences 0, 3, 5 and 9 have gaps on purpose, so that none but the firm's equals its
    // position in the list.
    const QList<Service_Account_Record> accounts
        = {account(12, 0, QStringLiteral("F")), account(12, 3, QStringLiteral("K3")), account(12, 5, QStringLiteral("K5")),
           account(0, 9, QStringLiteral("K7"))};
    // Name and account are found separately: employee 4 gets a name although no account counts,
    // and an unknown employee gets the placeholder text. The missing account is -1 because 0 is
    // the firm's valid sub-sequence.
    const struct { int employee; qint16 sub; QString name; } cases[] = {
        {1, 0, QStringLiteral("Firma")},
        {2, 3, QStringLiteral("Ali")},
        {3, 5, QStringLiteral("Can")},
        {4, -1, QStringLiteral("Deniz")},   // an account without sequence does not count
        {99, -1, QStringLiteral("BULUNAMADI")},
    };
    for (const auto& c : cases) {
        QString name;
        const qint16 sub = ModuleZestro::Get_Employee_Service_Account(db(), accounts, c.employee, &name);
        EXPECT_EQ(sub, c.sub) << c.employee;
        EXPECT_EQ(name, c.name);
        // Mass dispatch finds the record by that sub-sequence, not by its position.
        if (sub >= 0) {
            // For Ali the sub-sequence is 3 but the record stands at index 1; used as an index, 3
            // would pick K7. The comparison below works because employees 1 to 4 were added in the
            // order of the list.
            const Service_Account_Record* record = ModuleZestro::Account_By_Sub_Sequence(accounts, sub);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->User_Name, accounts[c.employee - 1].User_Name);
        }
    }
}

// What the dispatch windows show beside a courier: the account's user name, or nothing.
TEST_P(ZestroAccountsTest, EmployeeAccountIdForTheDispatchWindows)
{
    addEmployee(2, QStringLiteral("Ali"), QStringLiteral("K3"));
    addEmployee(3, QStringLiteral("Can"), QStringLiteral("K5"));
    addEmployee(4, QStringLiteral("Deniz"), QStringLiteral("K7"));
    addEmployee(5, QStringLiteral("Ece"), QStringLiteral("K4"));
    addEmployee(6, QStringLiteral("Filiz"), QString());
    const QList<Service_Account_Record> accounts
        = {account(12, 0, QStringLiteral("F")), account(12, 3, QStringLiteral("K3")), account(12, 5, QStringLiteral("K5")),
           account(0, 9, QStringLiteral("K7"))};
    const struct { int employee; std::optional<QString> id; } cases[] = {
        {2, QStringLiteral("K3")},
        {3, QStringLiteral("K5")},
        {4, std::nullopt}, // its account has no sequence
        {5, std::nullopt}, // no account of its live id
        {6, std::nullopt}, // no live id
        {99, std::nullopt}, // no such employee
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleZestro::Employee_Account_Id(db(), accounts, c.employee), c.id) << c.employee;

    // Without the list: the records of the last login, none before the first.
    const QList<Service_Account_Record> kept = ModuleZestro::Service_Accounts();
    // The list is shared state reached through a reference, so the test replaces its content for
    // both checks. A single default record stands for the time before a login and must yield no
    // id.
    ModuleZestro::Service_Accounts() = {Service_Account_Record{}};
    EXPECT_EQ(ModuleZestro::Employee_Account_Id(db(), 2), std::nullopt);
    ModuleZestro::Service_Accounts() = accounts;
    EXPECT_EQ(ModuleZestro::Employee_Account_Id(db(), 2), std::optional<QString>(QStringLiteral("K3")));
    // Puts the shared list back for later tests. The checks above are non-fatal, so this line is
    // reached even when one of them fails.
    ModuleZestro::Service_Accounts() = kept;
}

// TEST_P bodies run only when their suite is instantiated with parameters, here the engines; the
// plain TEST cases above run once without a database.
ORDOLIN_ENGINE_TESTS(ZestroAccountsTest);

} // namespace
