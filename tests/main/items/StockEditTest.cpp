/*
 * Tests the stock fiche editor against the database: saving, retyping, moving to another account,
 * deleting and breaking off halfway. A fiche is one STOCKS_H row with its STOCKS_D lines; types 1
 * to 4 also get a balanced voucher in VOUCHERS and count towards the account's totals in
 * CUSTOMERS, while types 8 and 9 do neither. A test fills the editor, marks it changed, saves it
 * and then reads the tables back. An empty TRNSCONTROL, or a recovery pass with nothing to do,
 * shows that no unfinished operation is left.
 */
#include "StockFixture.h"

#include <QSqlQuery>
#include <algorithm>

class StockEditTest : public StockFixture
{
protected:
    struct Header {
        int type;
        long account;
        long inlet;
        long outlet;
        // 0 when the fiche has none, as for types 8 and 9.
        long voucher;
    };
    Header header(long key)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT STH_Type, STH_Account, STH_Inlet_WareHouse, STH_Outlet_WareHouse, "
                                                "STH_Voucher_Sequence FROM STOCKS_H WHERE STH_Sequence = ?"),
                                 {qlonglong(key)});
        // Type -1 stands for a missing fiche; none of the types tested here is negative, so a
        // comparison with it fails.
        if (!q.next())
            return {-1, 0, 0, 0, 0};
        return {q.value(0).toInt(), long(q.value(1).toLongLong()), long(q.value(2).toLongLong()),
                long(q.value(3).toLongLong()), long(q.value(4).toLongLong())};
    }
    // Reads the stored sum on the customer row, which the saves must keep in step with the voucher
    // lines; EachTypeWritesItsRows compares the two.
    Money totalDebit(long account)
    {
        return money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(account)});
    }
    Money totalCredit(long account)
    {
        return money(QStringLiteral("SELECT CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(account)});
    }
    // The time passed lies an hour ahead, so whatever the test has just left behind is older than
    // it. An empty result means that no operation was found to recover.
    bool nothingToRepair()
    {
        return ModuleCheckIntegrations::Recover_Operations(db(), QDateTime::currentDateTime().addSecs(3600), nullptr).empty();
    }
};

// Each type the editor makes: the header's warehouses and account, the lines' direction, a
// balanced voucher on the right side of the account for types 1 to 4 only, no journal row left.
TEST_P(StockEditTest, EachTypeWritesItsRows)
{
    // Each case is saved with account 6, warehouse 3 as the first and 2 as the second, and two
    // entered lines. Type 9 is the only one here that uses the second warehouse and writes two
    // rows per line.
    struct Case {
        int type;
        long inlet, outlet;
        int operand;      // of the first line
        long warehouse;   // of the first line
        int lines;        // rows per entered line
        bool debit;       // the account owes (types 1 and 3)
        bool posted;
    };
    const Case cases[] = {
        {1, 0, 3, -1, 3, 1, true, true},   {2, 3, 0, 1, 3, 1, false, true}, {3, 0, 3, -1, 3, 1, true, true},
        {4, 3, 0, 1, 3, 1, false, true},   {8, 3, 0, 1, 3, 1, false, false}, {9, 2, 3, -1, 3, 2, false, false},
    };
    for (const Case& c : cases) {
        const auto r = newFiche(c.type, {{"S11", 3}, {"S13", 1}}, 6, 3, 2);
        ASSERT_TRUE(r.ok()) << c.type << r.Message.toStdString();
        EXPECT_TRUE(r.Is_New);
        const Header h = header(r.Key);
        EXPECT_EQ(h.type, c.type);
        EXPECT_EQ(h.inlet, c.inlet) << c.type;
        EXPECT_EQ(h.outlet, c.outlet) << c.type;
        // Count and transfer fiches keep the account chosen before the type hid the picker.
        EXPECT_EQ(h.account, 6);
        EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = ?", {qlonglong(r.Key)}), 2 * c.lines) << c.type;
        QSqlQuery first = db().query(QStringLiteral("SELECT STD_Operand, STD_WareHouse FROM STOCKS_D WHERE STD_Sequence = ? "
                                                    "AND STD_Sub_Sequence = 1"),
                                     {qlonglong(r.Key)});
        ASSERT_TRUE(first.next());
        EXPECT_EQ(first.value(0).toInt(), c.operand) << c.type;
        EXPECT_EQ(first.value(1).toLongLong(), c.warehouse) << c.type;
        first.finish();
        if (c.posted) {
            ASSERT_GT(h.voucher, 0) << c.type;
            EXPECT_TRUE(balanced(h.voucher)) << c.type;
            // Two item lines give four voucher rows; a fiche without lines has two, as
            // HeaderValuesAndDefaults shows.
            EXPECT_EQ(rows("VOUCHERS", "VCH_Sequence = ?", {qlonglong(h.voucher)}), 4);
            const Money grand = money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"),
                                      {qlonglong(r.Key)});
            const QString side = c.debit ? QStringLiteral("VCH_Debit") : QStringLiteral("VCH_Credit");
            // Row 1 of the voucher carries the full grand total, on the debit side for types 1 and
            // 3 and on the credit side for 2 and 4.
            EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM VOUCHERS WHERE VCH_Sequence = ? AND VCH_Sub_Sequence = 1").arg(side),
                            {qlonglong(h.voucher)}),
                      grand);
        } else {
            EXPECT_EQ(h.voucher, 0) << c.type;
        }
    }
    // Account 6 owes the exits and returns out, and is owed the entries and returns in.
    const Money owed = money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                            "AND VCH_Relevant_ID = 6"));
    const Money owing = money(QStringLiteral("SELECT SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                             "AND VCH_Relevant_ID = 6"));
    // Guards the comparison below, which would also hold if both sides were 0.
    EXPECT_GT(owed, Money());
    EXPECT_EQ(totalDebit(6), owed);
    EXPECT_EQ(totalCredit(6), owing);
    EXPECT_EQ(rows("TRNSCONTROL"), 0);
    // Four posted types with four rows each.
    EXPECT_EQ(rows("VOUCHERS"), 16);
}

// A transfer of 300 lines writes 600 rows, more than one statement holds: each line as its
// outgoing row and then its incoming mirror, numbered without gaps in the order entered, as one
// INSERT per row wrote them; saving it again writes the same rows.
TEST_P(StockEditTest, AFicheOfManyLinesIsStoredRowForRow)
{
    constexpr int kLines = 300;
    std::vector<std::pair<const char*, float>> lines;
    for (int i = 0; i < kLines; ++i)
        lines.emplace_back(i % 2 ? "S13" : "S11", float(1 + i % 7));
    const auto r = newFiche(9, lines, 6, 3, 2);
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    const auto dump = [&] {
        QString out;
        QSqlQuery q = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Code, STD_Quantity, STD_Operand, "
                                                "STD_WareHouse, STD_IsMirror, STD_Unit_Price, STD_Total_Price, "
                                                "STD_Unique_Identifier FROM STOCKS_D WHERE STD_Sequence = ? "
                                                "ORDER BY STD_Sub_Sequence"),
                                 {qlonglong(r.Key)});
        int n = 0;
        while (q.next()) {
            const int line = n / 2;
            const bool mirror = n % 2 == 1;
            EXPECT_EQ(q.value(0).toInt(), n + 1);
            EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(lines[size_t(line)].first)) << n;
            EXPECT_EQ(q.value(2).toFloat(), lines[size_t(line)].second) << n;
            EXPECT_EQ(q.value(3).toInt(), mirror ? 1 : -1) << n;
            EXPECT_EQ(q.value(4).toLongLong(), mirror ? 2 : 3) << n;
            EXPECT_EQ(SqlDialect::readBool(q.value(5)), mirror) << n;
            // All nine columns go into the text, the unique identifier included, so a second save
            // has to keep the identifiers.
            for (int c = 0; c < 9; ++c)
                out += q.value(c).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
            ++n;
        }
        // Without this count, missing rows at the end would go unnoticed.
        EXPECT_EQ(n, 2 * kLines);
        return out;
    };
    const QString first = dump();
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_EQ(dump(), first);
    EXPECT_EQ(rows("TRNSCONTROL"), 0);
}

// Saves a new fiche without choosing an account, saves it again with an empty date, and then saves
// another one without lines.
TEST_P(StockEditTest, HeaderValuesAndDefaults)
{
    editor->Start_New_Fiche();
    editor->Lines.Enter_Item(0, QStringLiteral("S11"));
    editor->Header.WayBill_Number = QString(80, QLatin1Char('W'));
    editor->Header.Invoice_Number = QStringLiteral("FT-ş1");
    editor->Header.Action_Date = QDate(2026, 3, 2);
    editor->Mark_Changed();
    const auto r = editor->Save_Stock();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(editor->Heading(), QStringLiteral("Stok Fişi : #%1").arg(r.Key));
    QSqlQuery q = db().query(QStringLiteral("SELECT STH_Account, STH_WayBill_Number, STH_Invoice_Number, STH_Action_Date, "
                                            "STH_Porter_Employee, STH_Source_Order FROM STOCKS_H WHERE STH_Sequence = ?"),
                             {qlonglong(r.Key)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), kAutoAccount);
    EXPECT_EQ(q.value(1).toString(), QString(50, QLatin1Char('W')));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("FT-ş1"));
    EXPECT_EQ(db().dialect().readDateTime(q.value(3)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    q.finish();

    // A courier and source order written by others stay; a box without a date keeps the date.
    db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Porter_Employee = 4, STH_Source_Order = 77"));
    ASSERT_TRUE(editor->Load_Stock(r.Key));
    EXPECT_EQ(editor->Header.Action_Date, QDate(2026, 3, 2));
    editor->Header.Action_Date = QDate();
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_EQ(editor->Current_Key(), r.Key);
    // 4 + 77 = 81: one number shows that both columns survived the save.
    EXPECT_EQ(count(QStringLiteral("SELECT STH_Porter_Employee + STH_Source_Order FROM STOCKS_H")), 81);
    EXPECT_EQ(db().dialect().readDateTime(value(QStringLiteral("SELECT STH_Action_Date FROM STOCKS_H"))).date(),
              QDate(2026, 3, 2));
    EXPECT_EQ(rows("STOCKS_H"), 1);

    // A fiche without lines: totals 0, a posted type still gets its voucher.
    const auto empty = newFiche(1, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(empty.Key)}),
              Money());
    EXPECT_EQ(rows("VOUCHERS", "VCH_Sequence = ?", {qlonglong(header(empty.Key).voucher)}), 2);
}

// A posted fiche keeps its voucher number across saves; moved to another account, the former
// account's totals lose its lines; retyped to a count, the voucher goes.
TEST_P(StockEditTest, RetypingAndMovingAPostedFiche)
{
    // Takes one fiche through four states: type 1 on account 5, type 1 on account 6, a count, and
    // type 2 on account 6.
    const auto r = newFiche(1, {{"S13", 2}}, 5);
    ASSERT_TRUE(r.ok());
    const long voucher = header(r.Key).voucher;
    EXPECT_EQ(totalDebit(5), M("21.60"));

    ASSERT_TRUE(editor->Load_Stock(r.Key));
    editor->Header.Account = 6;
    editor->Mark_Changed();
    // Drops what was announced before, so the searches below see this save only.
    announced.clear();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_EQ(header(r.Key).voucher, voucher);
    EXPECT_EQ(totalDebit(5), Money());
    EXPECT_EQ(totalDebit(6), M("21.60"));
    EXPECT_TRUE(balanced(voucher));
    // Both accounts were announced, after the commit.
    EXPECT_NE(std::find(announced.begin(), announced.end(), Route{21, 5}), announced.end());
    EXPECT_NE(std::find(announced.begin(), announced.end(), Route{21, 6}), announced.end());

    ASSERT_TRUE(editor->Load_Stock(r.Key));
    editor->Apply_Fiche_Type(8);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    // A count posts nothing: voucher number, voucher rows and the account's debit all go.
    EXPECT_EQ(header(r.Key).voucher, 0);
    EXPECT_EQ(rows("VOUCHERS"), 0);
    EXPECT_EQ(totalDebit(6), Money());
    EXPECT_EQ(rows("TRNSCONTROL"), 0);

    // Back to a posted type: a new voucher.
    ASSERT_TRUE(editor->Load_Stock(r.Key));
    editor->Apply_Fiche_Type(2);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_GT(header(r.Key).voucher, 0);
    // The same two S13 come to 21.60 under type 1 and 23.60 under type 2, so the amount has to be
    // worked out again after retyping. Account 6 is still the one chosen before the count.
    EXPECT_EQ(totalCredit(6), M("23.60"));
}

TEST_P(StockEditTest, DeletingEachKindOfFiche)
{
    // A stray line under voucher 0 belongs to no fiche and stays.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, VCH_Relevant_ID, "
                                "VCH_Debit, VCH_Credit) VALUES (0, 1, 'X', 0, 0, 0)"));
    // Fiches of types 8 and 9 hold voucher number 0, so a delete that went by this number alone
    // would take the stray line with it.
    const auto posted = newFiche(3, {{"S11", 1}}, 5);
    const auto count8 = newFiche(8, {{"S11", 1}}, 5);
    const auto transfer = newFiche(9, {{"S11", 1}}, 5);
    ASSERT_TRUE(posted.ok() && count8.ok() && transfer.ok());
    EXPECT_GT(totalDebit(5), Money());
    for (long key : {posted.Key, count8.Key, transfer.Key}) {
        ASSERT_TRUE(editor->Load_Stock(key));
        // Declined: nothing changes and the fiche stays shown.
        EXPECT_EQ(editor->Delete_Stock_Record([] { return false; }).Status, StockEditLogic::Outcome::Declined);
        EXPECT_EQ(editor->Current_Key(), key);
        const auto r = editor->Delete_Stock_Record([] { return true; });
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        // The result still names the deleted key, although the editor is empty again.
        EXPECT_EQ(r.Key, key);
        EXPECT_EQ(editor->Current_Key(), 0);
        EXPECT_EQ(editor->Edit_State(), 0);
        EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = ?", {qlonglong(key)}), 0);
        EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = ?", {qlonglong(key)}), 0);
    }
    // Only the stray line is left; the voucher of the type 3 fiche is gone.
    EXPECT_EQ(rows("VOUCHERS"), 1);
    EXPECT_EQ(totalDebit(5), Money());
    EXPECT_EQ(rows("TRNSCONTROL"), 0);

    // A sales fiche is refused and stays; so is a fiche that no longer exists.
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                                "STH_Voucher_Sequence) VALUES (70, 0, 5, ?, 0)"),
                 {date(kToday)});
    // A sales fiche, type 0, can be loaded, but neither deleted nor saved here.
    ASSERT_TRUE(editor->Load_Stock(70));
    auto refused = editor->Delete_Stock_Record([] { return true; });
    EXPECT_EQ(refused.Status, StockEditLogic::Outcome::Refused);
    EXPECT_EQ(refused.Message, StockEditLogic::kSalesFicheText);
    EXPECT_EQ(editor->Save_Stock().Status, StockEditLogic::Outcome::Refused);
    EXPECT_EQ(rows("STOCKS_H"), 1);
    // Key 71 is not stored: loading fails, and a delete after it is refused even though the answer
    // is yes.
    EXPECT_FALSE(editor->Load_Stock(71));
    EXPECT_EQ(editor->Delete_Stock_Record([] { return true; }).Status, StockEditLogic::Outcome::Refused);
}

// A save or delete broken at statement k, for every k it runs: the tables are as before,
// nothing was announced and the recovery pass finds nothing to repair.
TEST_P(StockEditTest, ABreakAtAnyStatementLeavesTheFicheAsItWas)
{
    struct Step {
        const char* name;
        std::function<void()> prepare;
        std::function<StockEditLogic::Result()> run;
    };
    // 0 until the first step has stored its fiche. The later steps load this key, and the lambdas
    // see the new value because they capture it by reference.
    long key = 0;
    // Sets the quantity to a constant instead of changing it relatively, so each retry with the
    // next k prepares exactly the same change.
    auto reload = [&](int type, long account) {
        editor->Load_Stock(key);
        editor->Apply_Fiche_Type(type);
        editor->Header.Account = account;
        editor->Lines.Set_Quantity(0, 5);
        editor->Mark_Changed();
    };
    // The order matters: each step starts from what the one before it finally stored, and the
    // delete comes last, which leaves the tables empty for the final checks.
    const Step steps[] = {
        {"new posted",
         [&] {
             editor->Start_New_Fiche();
             editor->Header.Account = 5;
             editor->Lines.Enter_Item(0, QStringLiteral("S11"));
             editor->Lines.Enter_Item(1, QStringLiteral("S13"));
             editor->Mark_Changed();
         },
         [&] { return editor->Save_Stock(); }},
        {"other account", [&] { reload(2, 6); }, [&] { return editor->Save_Stock(); }},
        {"to transfer", [&] { reload(9, 6); }, [&] { return editor->Save_Stock(); }},
        {"back to posted", [&] { reload(1, 5); }, [&] { return editor->Save_Stock(); }},
        {"delete", [&] { editor->Load_Stock(key); }, [&] { return editor->Delete_Stock_Record([] { return true; }); }},
    };
    for (const Step& step : steps) {
        bool completed = false;
        // Breaks the run at statement 1, then 2 and so on, until k lies beyond the last statement
        // and the run succeeds. A save of 12 statements would fail for k = 1 to 12 and succeed at
        // 13. The limit of 100 keeps a run that does not succeed from looping forever.
        for (int k = 1; k < 100 && !completed; ++k) {
            const QString before = snapshot();
            step.prepare();
            announced.clear();
            // Armed only after prepare, which uses the database itself, and disarmed right after
            // the run, so that snapshot() and the recovery check are not hit.
            failAt = k;
            statements = 0;
            const StockEditLogic::Result r = step.run();
            failAt = 0;
            if (r.ok()) {
                completed = true;
                // Success is right only if statement k was not reached; otherwise the failure was
                // swallowed.
                ASSERT_LT(statements, k) << step.name;
                break;
            }
            ASSERT_EQ(r.Status, StockEditLogic::Outcome::Failed) << step.name << " at " << k;
            EXPECT_EQ(snapshot(), before) << step.name << " broken at statement " << k;
            EXPECT_TRUE(announced.empty()) << step.name << " at " << k;
            EXPECT_TRUE(nothingToRepair()) << step.name << " at " << k;
        }
        ASSERT_TRUE(completed) << step.name;
        if (key == 0)
            key = editor->Current_Key();
        EXPECT_TRUE(nothingToRepair());
    }
    EXPECT_EQ(rows("STOCKS_H"), 0);
    EXPECT_EQ(rows("VOUCHERS"), 0);
    EXPECT_EQ(totalDebit(5), Money());
    EXPECT_EQ(totalCredit(6), Money());
}

TEST_P(StockEditTest, TheEditorsStatesAndTexts)
{
    // 0 means that no fiche is open, so marking a change has no effect; 1 is a new fiche that has
    // not been changed yet.
    EXPECT_EQ(editor->Edit_State(), 0);
    editor->Mark_Changed();
    EXPECT_EQ(editor->Edit_State(), 0);
    editor->Start_New_Fiche();
    EXPECT_EQ(editor->Edit_State(), 1);
    EXPECT_EQ(editor->Heading(), QStringLiteral("Stok Fişi"));
    editor->Mark_Changed();
    EXPECT_TRUE(editor->OnEditMode());
    // Type 5 is not one the editor accepts; it is turned down and the new fiche keeps type 1.
    EXPECT_FALSE(editor->Apply_Fiche_Type(5));
    EXPECT_EQ(editor->Header.Type, 1);

    // A stored fiche with unsaved changes is saved before a new one starts.
    const auto r = newFiche(2, {{"S11", 1}});
    ASSERT_TRUE(editor->Load_Stock(r.Key));
    editor->Lines.Set_Quantity(0, 7);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Start_New_Fiche().ok());
    // The stored quantity goes from 1 to 7, which shows that starting a new fiche saved the
    // pending change first.
    EXPECT_DOUBLE_EQ(stock(11, 1), 7);
    EXPECT_EQ(editor->Current_Key(), 0);

    EXPECT_EQ(StockEditLogic::Total_Text(M("1234.5"), QStringLiteral("TL")), QStringLiteral("1.234,50-TL"));
    EXPECT_EQ(StockEditLogic::Total_Text(Money(), QStringLiteral("TL")), QStringLiteral("0,00-TL"));
    // The arguments are the number of accounts and the number of items. Whatever is missing is
    // named in the second line, and with both missing a new fiche is not offered.
    const auto both = StockEditLogic::Entry_Hint_For(1, 1);
    EXPECT_TRUE(both.New_Enabled);
    EXPECT_EQ(both.Lines, QStringList{QStringLiteral("Stok haraketi eklemek için 'Yeni Stok Fişi' butonuna tıklayın.")});
    const auto none = StockEditLogic::Entry_Hint_For(0, 0);
    EXPECT_FALSE(none.New_Enabled);
    EXPECT_EQ(none.Lines.value(1), QStringLiteral("müşterilerinizi / satıcılarınızı / ürünlerinizi tanımlayın..."));
    EXPECT_EQ(StockEditLogic::Entry_Hint_For(3, 0).Lines.value(1), QStringLiteral("/ ürünlerinizi tanımlayın..."));

    struct ViewCase {
        int type;
        const char* account;
        bool accountVisible;
        const char* first;
        bool second;
        bool numbers;
        int vat;
    };
    // Types 8 and 9 hide the account, only 9 shows a second warehouse, only 8 disables the
    // numbers, and only 2 selects VAT index 1.
    const ViewCase views[] = {
        {1, "Alıcı Cari Hesap :", true, "Çıkış Deposu :", false, true, 0},
        {2, "Satıcı Cari Hesap :", true, "Giriş Deposu :", false, true, 1},
        {3, "Satıcı Cari Hesap :", true, "Çıkış Deposu :", false, true, 0},
        {4, "Alıcı Cari Hesap :", true, "Giriş Deposu :", false, true, 0},
        {8, "", false, "Sayım Deposu :", false, false, 0},
        {9, "", false, "Çıkış Deposu :", true, true, 0},
    };
    for (const ViewCase& c : views) {
        const Stock_Type_View v = StockEditLogic::View_Of(c.type);
        EXPECT_EQ(v.Account_Caption, QString::fromUtf8(c.account)) << c.type;
        EXPECT_EQ(v.Account_Visible, c.accountVisible) << c.type;
        EXPECT_EQ(v.Warehouse_1_Caption, QString::fromUtf8(c.first)) << c.type;
        EXPECT_EQ(v.Warehouse_2_Visible, c.second) << c.type;
        EXPECT_EQ(v.Numbers_Enabled, c.numbers) << c.type;
        EXPECT_EQ(v.Vat_Index, c.vat) << c.type;
    }
}

ORDOLIN_ENGINE_TESTS(StockEditTest);
