/*
 * Runs YSRelationsLogic against a test database and a SoapPeer that plays the ordering platform. A
 * typical case seeds items, options and relations through the fixture's helpers, fills the peer's
 * lists, waits in connect() for the asynchronous answer, edits rows, calls Save() or the import,
 * and reads the tables back as text. The peer must be filled before connect(), since the rows are
 * built from what it answers. Row edits stay in the logic until Save(), while the bulk import
 * writes by itself. Two plain tests check the pay type suggestion and the import price without
 * database or peer.
 */
#include "Database.h"
#include "ModuleSequencer.h"
#include "PlatformPeerService.h"
#include "SoapPeer.h"
#include "TestDatabase.h"
#include "YSRelationsLogic.h"

#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;
using Check = YSRelationsLogic::Import_Check;

namespace {

// The position is the own pay type as it is stored; the screen shows the position plus one, so "4
// YS Online Ödeme" is saved as 3. The empty strings hold places 4 to 7 and keep the last name at
// 8. Removing them would change what typing "8" or "9" is expected to show below.
const QStringList kPayTypes{QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki"),
                            QStringLiteral("YS Online Ödeme"), QString(), QString(), QString(), QString(),
                            QStringLiteral("İskonto")};

} // namespace

// Holds one peer, one client and one logic per test, on the new database that NewDatabaseTest
// provides.
class YSRelationsTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be checked here
        // before db() is used.
        if (IsSkipped())
            return;
        client = std::make_unique<Client>(Peer_Service(peer));
        logic = std::make_unique<YSRelationsLogic>(db(), *client, kPayTypes);
    }

    // The connection's outcome, once the platform answered.
    YSRelationsLogic::Connect_Status connect()
    {
        // Stays unset until the callback runs, which tells "no answer yet" apart from every status
        // the callback can deliver.
        std::optional<YSRelationsLogic::Connect_Status> outcome;
        logic->ConnectToYS([&](YSRelationsLogic::Connect_Status status, const QString&) { outcome = status; });
        // The answer must come later through the event loop: connecting() has to be true when the
        // call returns. qWaitFor() then runs the loop for at most 60 seconds. After a timeout the
        // function returns Cancelled, a status no test here expects, so the caller's check fails
        // as well.
        EXPECT_TRUE(logic->connecting()) << "answered from within the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000)) << "the platform's answer";
        return outcome.value_or(YSRelationsLogic::Connect_Status::Cancelled);
    }

    // The key is given by the test and not drawn from the sequencer; AFailedImportKeepsNothing
    // needs that to put an item in the counter's way.
    void item(qint32 key, const QString& code, const QString& description, const QString& category = QStringLiteral(".K"))
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1) VALUES (?, ?, ?, ?, 0)"),
                     {key, category, code, description});
    }
    // Token 1 relates a platform product to an item, token 2 a platform option to an item and the
    // place of its option, token 3 a platform payment type to an own pay type. Only token 2 uses
    // the sub number; the others leave it at 0.
    void relation(int token, const QString& code, qint32 internal, int sub = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, ?)"),
                     {token, code, internal, sub});
    }
    void option(qint32 itemKey, int place, const QString& description, bool external)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                    "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, 0, 0, ?, '', 0, 0, '')"),
                     {itemKey, place, description, external ? 1 : 0});
    }
    // Every relation as "token:code=item/sub", in key order.
    QStringList relations()
    {
        // The code column is text, so the order is that of text: payment type "21" comes before
        // "4" in the expected lists.
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                       "CRF_Internal_SubSequence FROM CROSSREFS ORDER BY CRF_Token_Type, CRF_External_Code"),
                        {}, [&](const QSqlQuery& q) {
                            out << QStringLiteral("%1:%2=%3/%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                                    q.value(2).toString(), q.value(3).toString());
                        });
        return out;
    }
    // An item's options as "place name proc price ext".
    QStringList options(qint32 itemKey)
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_Description, IPR_Procedure, IPR_PriceOrRatio, "
                                       "IPR_isExternal FROM IPROPERTIES WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                        {itemKey}, [&](const QSqlQuery& q) {
                            // The description is trimmed and the price printed with two decimals,
                            // so padding or number format of an engine does not reach the
                            // comparison.
                            out << QStringLiteral("%1 %2 %3 %4 %5")
                                       .arg(q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toString(),
                                            QString::number(q.value(3).toDouble(), 'f', 2), q.value(4).toString());
                        });
        return out;
    }
    // Rows are sorted by the logic, so tests look them up by platform id. An id the peer did not
    // send gives -1, and callers use the result directly as an index.
    int rowOf(const QString& id)
    {
        const auto& rows = logic->productRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                return i;
        return -1;
    }

    // Declared in the order of use and destroyed in reverse: the logic works on the client, and
    // tests that change the client after SetUp() see the logic follow, so the client has to
    // outlive it.
    SoapPeer peer;
    std::unique_ptr<Client> client;
    std::unique_ptr<YSRelationsLogic> logic;
};

TEST_P(YSRelationsTest, SameItemTwiceIsRedAndLeavingACellWarns)
{
    item(9001, QStringLiteral("L1"), QStringLiteral("Lahmacun"));
    item(9002, QStringLiteral("A1"), QStringLiteral("Ayran"));
    relation(1, QStringLiteral("P1"), 9001);
    relation(1, QStringLiteral("P2"), 9001);
    peer.products = {{"P1", "Lahmacun", "B", "10", ""}, {"P2", "Lahmacun acılı", "C", "12.5", ""},
                     {"P3", "Ayran", "A", "3", ""}, {"P4", "Kola", "A", "4", ""}};
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    // A reference, not a copy: the checks after Leave_Product_Cell() see the edited rows through
    // it.
    const auto& rows = logic->productRows();
    ASSERT_EQ(rows.size(), 4);
    // Titles descending; the number is the place in the sorted menu.
    EXPECT_EQ(rows[0].id, QStringLiteral("P2"));
    // Titles C, B, A, A put P2 first, although the peer sent P1 first. Its price "12.5" is shown
    // with a comma and two decimals.
    EXPECT_EQ(rows[0].number, QStringLiteral("1"));
    EXPECT_EQ(rows[0].price, QStringLiteral("12,50"));
    EXPECT_EQ(rows[1].itemText, QStringLiteral("L1 Lahmacun"));
    EXPECT_TRUE(rows[rowOf("P1")].red);
    EXPECT_TRUE(rows[rowOf("P2")].red);
    // Rows without a relation share -1: they are marked as well.
    EXPECT_TRUE(rows[rowOf("P3")].red);
    EXPECT_FALSE(logic->changed());

    // The code is the first word; a code of no item relates nothing.
    const YSRelationsLogic::Item_Lookup found = logic->Find_Item(QStringLiteral("A1 eski metin"));
    EXPECT_EQ(found.sequence, 9002);
    EXPECT_EQ(found.text, QStringLiteral("A1 Ayran"));
    // Here 0 means that no item was found, for an unknown code as for a blank text. It differs
    // from the -1 of a row without a relation.
    EXPECT_EQ(logic->Find_Item(QStringLiteral("YOK")).sequence, 0);
    EXPECT_EQ(logic->Find_Item(QStringLiteral("  ")).sequence, 0);

    // The return value is the warning that another row has the same item. Item 9002 is new to the
    // list, so P3 gives false and loses its mark; item 9001 already belongs to P1 and P2, so P4
    // gives true and stays marked. The warning does not undo the edit.
    EXPECT_FALSE(logic->Leave_Product_Cell(rowOf("P3"), 9002, found.text));
    EXPECT_TRUE(logic->changed());
    EXPECT_FALSE(rows[rowOf("P3")].red);
    EXPECT_TRUE(logic->Leave_Product_Cell(rowOf("P4"), 9001, QStringLiteral("L1 Lahmacun")));
    EXPECT_TRUE(rows[rowOf("P4")].red);

    // Saving keeps both relations of the shared item.
    ASSERT_EQ(logic->Save(), QString());
    EXPECT_EQ(relations(), (QStringList{"1:P1=9001/0", "1:P2=9001/0", "1:P3=9002/0", "1:P4=9001/0"}));
    EXPECT_FALSE(logic->changed());
}

// The same logic goes through the failures one after another, so rows or payment types left by an
// earlier attempt would show up here too.
TEST_P(YSRelationsTest, AFailedMenuLeavesNothingToEdit)
{
    struct Case {
        SoapPeer::Answer answer;
        YSRelationsLogic::Connect_Status status;
    };
    const Case cases[] = {
        {SoapPeer::Answer::Fault500, YSRelationsLogic::Connect_Status::Failed},
        {SoapPeer::Answer::Garbage, YSRelationsLogic::Connect_Status::Failed},
        {SoapPeer::Answer::NoResponse, YSRelationsLogic::Connect_Status::Unanswered},
    };
    peer.products = {{"P1", "Lahmacun", "B", "10", ""}};
    for (const Case& c : cases) {
        // Answers are set per service operation. Only the menu request is disturbed, and the
        // products stay filled, so empty rows can only come from the failure.
        peer.answers[QStringLiteral("GetMenu")] = c.answer;
        EXPECT_EQ(connect(), c.status);
        EXPECT_TRUE(logic->productRows().isEmpty());
        EXPECT_FALSE(logic->paymentsRead());
    }
    // An empty password asks nothing.
    peer.answers.clear();
    client->service().password.clear();
    // The number of requests before and after proves that nothing was sent. The outcome still
    // arrives through the event loop, because connect() expects connecting() to be true after the
    // call.
    const qsizetype asked = peer.requests.size();
    EXPECT_EQ(connect(), YSRelationsLogic::Connect_Status::Failed);
    EXPECT_EQ(peer.requests.size(), asked);
}

TEST(YSRelationsSuggestion, PlatformIdsSuggestOwnPayTypes)
{
    // The second number is a position in the own pay types, -1 when there is no suggestion. 1.5
    // lies between two ids that have one and still gets -1, so the id is not rounded or cut; 0,
    // -1, 7 and 29 get none either.
    const std::pair<double, int> cases[] = {{1, 0},  {21, 0}, {6, 1},  {2, 2},  {3, 2},  {5, 2},  {8, 2},  {9, 2},
                                            {15, 2}, {17, 2}, {18, 2}, {22, 2}, {27, 2}, {4, 3},  {16, 3}, {19, 3},
                                            {20, 3}, {28, 3}, {7, -1}, {0, -1}, {29, -1}, {1.5, -1}, {-1, -1}};
    for (const auto& [id, own] : cases)
        EXPECT_EQ(YSRelationsLogic::Suggested_Pay_Type(id), own) << id;
}

TEST_P(YSRelationsTest, PaymentTypesSuggestEditAndSave)
{
    relation(3, QStringLiteral("6"), 0); // kept as chosen, not as suggested
    peer.products = {{"P1", "Lahmacun", "B", "10", ""}};
    peer.paymentTypes = {{"7", "Sodexo", "S", "Kart"}, {"6", "Kredi", "K", "Kart"}, {"1", "Nakit", "N", "Kapıda"},
                         {"21", "Nakit2", "N2", ""}, {"4", "Online", "O", ""}};
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    ASSERT_TRUE(logic->paymentsRead());
    const auto& rows = logic->paymentRows();
    ASSERT_EQ(rows.size(), 5);
    QStringList shown;
    for (const auto& r : rows)
        shown << r.number + u'=' + r.ownText;
    // Rows are ordered by the number of the id, not by its text or by the peer's order. Id 6 would
    // be suggested as position 1, but its stored relation 0 wins and shows as "1 Nakit". Id 7 has
    // no suggestion and stays empty.
    EXPECT_EQ(shown, (QStringList{"1=1 Nakit", "4=4 YS Online Ödeme", "6=1 Nakit", "7=", "21=1 Nakit"}));
    EXPECT_EQ(logic->Pay_Type_List_Text().section(QStringLiteral("\r\n"), 2, 2), QStringLiteral("3 . Yemek Çeki"));

    struct Edit {
        QString typed, shown;
    };
    // A number counts from 1 and may be followed by text. "8" reaches position 7, whose name is
    // empty, hence "8 " with its blank. "0", "9" and "x" choose nothing and empty the cell.
    const Edit edits[] = {{"3", "3 Yemek Çeki"}, {"9", ""}, {"0", ""}, {"2 Kredi Kartı", "2 Kredi Kartı"}, {"x", ""}, {"8", "8 "}};
    for (const Edit& e : edits) {
        logic->Leave_Pay_Type_Cell(0, e.typed);
        EXPECT_EQ(rows[0].ownText, e.shown) << e.typed.toStdString();
    }
    // Leaves the first row, id 1, without a choice, so the save below has to store -1 for it in
    // place of the suggestion.
    logic->Leave_Pay_Type_Cell(0, QStringLiteral("9"));
    EXPECT_TRUE(logic->changed());
    ASSERT_EQ(logic->Save(), QString());
    // Suggestions are stored with the save; an empty own pay type as -1.
    EXPECT_EQ(relations(), (QStringList{"3:1=-1/0", "3:21=0/0", "3:4=3/0", "3:6=0/0", "3:7=-1/0"}));
}

TEST_P(YSRelationsTest, PaymentRelationsStayWhenTheTypesWereNotRead)
{
    relation(3, QStringLiteral("4"), 3);
    relation(3, QStringLiteral("7"), 2);
    peer.products = {{"P1", "Lahmacun", "B", "10", ""}};
    peer.paymentTypes = {{"4", "Online", "O", ""}};
    // Only the payment types fail. The menu was read, so the connection still counts as Connected
    // and saving is possible; the save must then leave token 3 alone, since the empty payment list
    // is no statement about the stored relations.
    peer.answers[QStringLiteral("GetPaymentTypes")] = SoapPeer::Answer::Fault500;
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    EXPECT_FALSE(logic->paymentsRead());
    EXPECT_TRUE(logic->paymentRows().isEmpty());
    ASSERT_EQ(logic->Save(), QString());
    EXPECT_EQ(relations(), (QStringList{"3:4=3/0", "3:7=2/0"}));
}

TEST_P(YSRelationsTest, OptionRelationsNameTheRenumberedOptions)
{
    item(9001, QStringLiteral("L1"), QStringLiteral("Lahmacun"));
    item(9002, QStringLiteral("A1"), QStringLiteral("Ayran"));
    relation(1, QStringLiteral("P1"), 9001);
    relation(2, QStringLiteral("OLD"), 9001, 3);
    // Own options with gaps and an external option from an earlier save between them.
    option(9001, 2, QStringLiteral("Acılı"), false);
    option(9001, 3, QStringLiteral("Eski"), true);
    option(9001, 5, QStringLiteral("Bol soğan"), false);
    peer.products = {{"P1", "Lahmacun", "B", "10", ""}, {"P2", "Ayran", "A", "3", ""}, {"P3", "Kola", "A", "4", ""}};
    peer.options = {{"O1", "P1", "Peynirli", "1.50", ""},
                    {"O2", "P1", "Küçük", "-2", ""},
                    {"O3", "P1", "Limonlu", "0", ""},
                    {"O1", "P2", "Peynirli", "1.50", ""}, // the same option under a later product: once
                    {"O4", "P3", "Buzlu", "0", ""}};      // under an unrelated product: none
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    // Relates P2 only in memory. By the save, O1 hangs under two related products, yet it is
    // stored once, with item 9001 of the earlier one, and item 9002 gets no option.
    logic->Leave_Product_Cell(rowOf("P2"), 9002, QStringLiteral("A1 Ayran"));
    ASSERT_EQ(logic->Save(), QString());
    // Own options close their gaps first (2 and 5 become 1 and 2), the external one of the earlier
    // save goes, and the platform's follow from 3. The sign of the price picks the procedure: 1.50
    // gives 1 with 1.50, -2 gives 2 with 2.00, 0 gives 0. The relations must carry these new
    // places, and "OLD" disappears.
    const QStringList expectedOptions{"1 Acılı 0 0.00 0", "2 Bol soğan 0 0.00 0", "3 Peynirli 1 1.50 1",
                                      "4 Küçük 2 2.00 1", "5 Limonlu 0 0.00 1"};
    EXPECT_EQ(options(9001), expectedOptions);
    EXPECT_TRUE(options(9002).isEmpty());
    const QStringList expectedRelations{"1:P1=9001/0", "1:P2=9002/0", "2:O1=9001/3", "2:O2=9001/4", "2:O3=9001/5"};
    EXPECT_EQ(relations(), expectedRelations);
    // Each relation names the option of its name.
    for (const auto& [id, name] : {std::pair{"O1", "Peynirli"}, {"O2", "Küçük"}, {"O3", "Limonlu"}})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT IPR_Description FROM IPROPERTIES INNER JOIN CROSSREFS ON "
                                             "IPR_Item_Sequence = CRF_Internal_Sequence AND IPR_Sub_Sequence = "
                                             "CRF_Internal_SubSequence WHERE CRF_Token_Type = 2 AND CRF_External_Code = ?"),
                              {QString::fromLatin1(id)})
                      .toString()
                      .trimmed(),
                  QString::fromUtf8(name));

    // Saving again changes nothing.
    ASSERT_EQ(logic->Save(), QString());
    // A second save has to replace the external options 3 to 5, not append them after 5, and
    // arrive at the same numbers.
    EXPECT_EQ(options(9001), expectedOptions);
    EXPECT_EQ(relations(), expectedRelations);
}

TEST_P(YSRelationsTest, BulkImportIntoAnEmptyDepartment)
{
    // This item makes ".DOLU" a department that is not empty, and its relation keeps product R out
    // of the import.
    item(9001, QStringLiteral("L1"), QStringLiteral("Lahmacun"), QStringLiteral(".DOLU"));
    relation(1, QStringLiteral("R"), 9001);
    // One title: the menu keeps the peer's order. The related product sits at position 4.
    for (int i = 1; i <= 13; ++i) {
        const QString id = i == 4 ? QStringLiteral("R") : QStringLiteral("P%1").arg(i);
        peer.products.append({id, i == 7 ? QStringLiteral("Joker menü 1 ve 5") : QStringLiteral("Ürün %1").arg(i),
                              QStringLiteral("T"), QStringLiteral("7.25"), QString()});
    }
    peer.options = {{"O1", "P1", "Peynirli", "1", ""}};
    peer.paymentTypes = {{"7", "Sodexo", "S", ""}};
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    // 13 products and one option make 14, a number of two digits; the item codes below are padded
    // to that width.
    EXPECT_EQ(logic->Number_Width(), 2);

    EXPECT_EQ(logic->Check_Import(QStringLiteral("  ")), Check::No_Department);
    EXPECT_EQ(logic->Check_Import(QStringLiteral(".DOLU")), Check::Department_Not_Empty);
    EXPECT_EQ(logic->Check_Import(QStringLiteral(".BOS")), Check::Ready);
    QStringList seen;
    ASSERT_EQ(logic->Import_Unrelated_Products(QStringLiteral(".BOS"), [&](const Platform_Product& p) { seen << p.Id; }),
              QString());
    EXPECT_EQ(seen.size(), 12);

    QStringList imported;
    db().forEachRow(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_Price_Rank_1 FROM ITEMS "
                                   "WHERE ITM_Category_Code = ? ORDER BY ITM_User_Code"),
                    {QStringLiteral(".BOS")}, [&](const QSqlQuery& q) {
                        imported << q.value(0).toString() + u' ' + Money::fromVariant(q.value(2)).toString(2);
                    });
    // The code is the department without its dot and the product's place in the whole menu, so the
    // related product at place 4 leaves a gap at 04. The price of place 7 comes from the digits 1
    // and 5 in its name.
    const QStringList expected{"BOS.01 7.25", "BOS.02 7.25", "BOS.03 7.25", "BOS.05 7.25", "BOS.06 7.25",
                               "BOS.07 -15.00", "BOS.08 7.25", "BOS.09 7.25", "BOS.10 7.25", "BOS.11 7.25",
                               "BOS.12 7.25", "BOS.13 7.25"};
    EXPECT_EQ(imported, expected);
    // Every product is related now, its option too, and the payment type with its empty choice.
    EXPECT_EQ(relations().filter(QStringLiteral("1:")).size(), 13);
    // filter() matches anywhere in the text. That is enough here, because neither "2:O1=" nor
    // "3:7=" contains "1:", so the count of 13 above takes in product relations only.
    EXPECT_EQ(relations().filter(QStringLiteral("2:O1=")).size(), 1);
    EXPECT_TRUE(relations().contains(QStringLiteral("3:7=-1/0")));
    EXPECT_EQ(logic->productRows()[0].itemText, QStringLiteral("BOS.01 Ürün 1"));
    // The department is empty, so the answer can only come from the products: the import has
    // related the last of them.
    EXPECT_EQ(logic->Check_Import(QStringLiteral(".BOS2")), Check::Nothing_Unrelated);
}

TEST_P(YSRelationsTest, AFailedImportKeepsNothing)
{
    item(9001, QStringLiteral("L1"), QStringLiteral("Lahmacun"), QStringLiteral(".DOLU"));
    peer.products = {{"P1", "Ürün 1", "T", "5", ""}, {"P2", "Ürün 2", "T", "5", ""}};
    ASSERT_EQ(connect(), YSRelationsLogic::Connect_Status::Connected);
    // The key counter stands one below a taken key: the second product's insert fails.
    ModuleSequencer::Get_Sequence(db(), QStringLiteral("ITM_Sequence"));
    // With the counter at 8999 the first product gets 9000 and is inserted, the second gets 9001,
    // which item() has taken. The failure thus comes after a successful insert, which the import
    // has to take back.
    db().execute(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = 8999 WHERE SEQ_Seq_Field = ?"),
                 {QStringLiteral("ITM_Sequence")});
    EXPECT_NE(logic->Import_Unrelated_Products(QStringLiteral(".BOS")), QString());
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT 1 FROM ITEMS WHERE ITM_Category_Code = ?"), {QStringLiteral(".BOS")}));
    EXPECT_TRUE(relations().isEmpty());
    // The rows in memory have to go back with the database. If they kept the new item, the next
    // check would report Nothing_Unrelated and the import could not be repeated.
    EXPECT_EQ(logic->productRows()[0].itemSequence, -1);
    EXPECT_EQ(logic->Check_Import(QStringLiteral(".BOS")), Check::Ready);
}

TEST_P(YSRelationsTest, NumberWidthCountsProductsAndOptions)
{
    struct Case {
        int products, options, width;
    };
    // The totals are 110, 100, 101 and 12. The border is the point: 100 still gives two digits,
    // 101 gives three.
    for (const Case& c : {Case{60, 50, 3}, Case{60, 40, 2}, Case{60, 41, 3}, Case{12, 0, 2}}) {
        // The lists are filled directly with empty records, since only their sizes count; no
        // connection is needed.
        client->Platform_Menu_Products = QList<Platform_Product>(c.products);
        client->Platform_Menu_Options = QList<Platform_Option>(c.options);
        EXPECT_EQ(logic->Number_Width(), c.width) << c.products << '+' << c.options;
    }
}

TEST(YSRelationsPrice, JokerNamesGiveMinusTheirDigits)
{
    // For a name with "joker" in any case, the digits are strung together and negated: "2" and
    // "10" give -210.00, no digit gives 0.00. Another name keeps its own price even with a digit
    // in it.
    const std::pair<const char*, const char*> cases[] = {
        {"Joker menü 1 ve 5", "-15.00"}, {"JOKER", "0.00"}, {"joker 2 kişilik 10", "-210.00"}, {"Lahmacun 2", "7.50"}};
    for (const auto& [name, price] : cases) {
        Platform_Product p;
        p.Name = QString::fromUtf8(name);
        p.Price = Money::fromString(QStringLiteral("7.50"));
        EXPECT_EQ(YSRelationsLogic::Import_Price(p).toString(2), QLatin1String(price)) << name;
    }
}

// A TEST_P case runs only for an instantiated suite, which is this line's part; the two TEST cases
// above do not depend on it.
ORDOLIN_ENGINE_TESTS(YSRelationsTest);
