/*
 * Exercises the customer card from a new record to its deletion: saving, loading, undo, amount
 * checks, the hand-over of orders on a region change and the text formats. Many tests start from
 * savedCustomer(), edit the card's public fields, call Mark_Changed where the edit should count as
 * a change, save, and then read the tables directly. Edit_State ties the steps together: 0 is a
 * cleared card, 1 an unchanged one and 2 a changed one. The last test needs no database.
 */
#include "CustomerCardFixture.h"

#include "DbError.h"

namespace {

using Mark = CustomerCardLogic::Mark;

class CustomerCardTest : public CustomerCardFixture
{
protected:
    // A saved customer with a few values, loaded into the card.
    long savedCustomer()
    {
        card->Add_New_Customer();
        card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Ayşe Çınar");
        card->Text1[CustomerCardLogic::Box_Phone_First] = QStringLiteral("0532 123 45 67");
        card->Text1[CustomerCardLogic::Box_Discount] = QStringLiteral("20");
        card->Text1[CustomerCardLogic::Box_Carried_Debit] = QStringLiteral("1.234,50");
        const long s = card->Save_Customer(card->Current_Sequence).Sequence;
        // Loading again replaces the typed texts with what the tables hold, so tests start from an
        // unchanged card that shows stored values.
        card->Load_Customer(s);
        return s;
    }
    // The date comes before the status here. Porter 3 and live status 1 are fixed, so a later
    // change of porter stands out.
    void order(long sequence, long customer, const QDate& date, int status)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, ORH_Status, "
                                    "ORH_Porter_Employee, ORH_Live_Status) VALUES (?, ?, ?, ?, 3, 1)"),
                     {qlonglong(sequence), qlonglong(customer), db().dialect().bindDate(date), status});
    }
    int orderValue(const QString& column, long sequence)
    {
        return count(QStringLiteral("SELECT %1 FROM ORDERS_H WHERE ORH_Sequence = ?").arg(column), {qlonglong(sequence)});
    }
};

TEST_P(CustomerCardTest, NewCardSavedTwiceInsertsOnceInsideTheJournal)
{
    card->Add_New_Customer();
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Code], QStringLiteral("M.0001"));
    EXPECT_EQ(card->Edit_State, 1);
    // Key 0 marks a card that has no row yet; the first save creates the key and puts it into the
    // card.
    EXPECT_EQ(card->Current_Sequence, 0);
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Ayşe Çınar");
    card->Mark_Changed();
    ASSERT_EQ(card->Edit_State, 2);

    const CustomerCardLogic::Save_Outcome first = card->Save_Customer(card->Current_Sequence);
    EXPECT_TRUE(first.Inserted);
    EXPECT_GT(first.Sequence, 0);
    EXPECT_EQ(card->Current_Sequence, first.Sequence);
    EXPECT_EQ(card->Edit_State, 1);
    const CustomerCardLogic::Save_Outcome second = card->Save_Customer(card->Current_Sequence);
    EXPECT_FALSE(second.Inserted);
    EXPECT_EQ(second.Sequence, first.Sequence);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(first.Sequence)}), 1);
    // The books ran inside each save while its journal row was open; both rows are gone.
    EXPECT_EQ(totals, (std::vector<long>{first.Sequence, first.Sequence}));
    // Each entry is the number of journal rows for this customer seen from inside the save; a row
    // left by the first save would make the second entry 2.
    EXPECT_EQ(journalOpen, (std::vector<int>{1, 1}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);

    // The defaults of a new customer; an empty region is the fixed root region.
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Region_Code, CST_TV_Price_Rank, CST_Last_Action_Date, CST_Bad_Fields, "
                                            "CST_Table_Code, CST_Record_Type, CST_Live_Status, CST_Name, CST_Subscriber_Code "
                                            "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                             {qlonglong(first.Sequence)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral(".001"));
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(db().dialect().readDateTime(q.value(2)).date(), QDate(1900, 1, 1));
    EXPECT_EQ(q.value(3).toString(), QString(32, QLatin1Char('0')));
    EXPECT_EQ(q.value(4).toString(), QString());
    EXPECT_EQ(q.value(5).toInt(), 0);
    EXPECT_EQ(q.value(6).toInt(), 0);
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("Ayşe Çınar"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("M.0001"));
}

TEST_P(CustomerCardTest, WithoutTheBooksASaveRoutesTheCustomerAfterCommitting)
{
    withBooks = false;
    card = std::make_unique<CustomerCardLogic>(db(), environment());
    card->Add_New_Customer();
    const long s = card->Save_Customer(0).Sequence;
    // With no books to call, the save sends the customer on through one message with code 21.
    EXPECT_EQ(routes, (std::vector<Route>{{21, s}}));
}

TEST_P(CustomerCardTest, AFailingSaveLeavesNothingBehind)
{
    const long s = savedCustomer();
    // The stored customer comes from the working card. This second card gets books that throw,
    // which fails the save after it has begun its work.
    card = std::make_unique<CustomerCardLogic>(db(), [&] {
        CustomerCardLogic::Environment env = environment();
        env.Update_Customer_Totals = [](Database&, long) { throw DbError(QStringLiteral("books failed")); };
        return env;
    }());
    card->Load_Customer(s);
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Yeni Ad");
    card->Text1[CustomerCardLogic::Box_Phone_First] = QStringLiteral("0212 555 12 34");
    // The error reaches the caller, and name, number and journal row all go back to the state
    // before the save.
    EXPECT_THROW(card->Save_Customer(s), DbError);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("Ayşe Çınar"));
    EXPECT_EQ(value(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {qlonglong(s)})
                  .toString(),
              QStringLiteral("05321234567"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);

    // The edits above were never marked as changed, so this does not try to save them first. The
    // next throw belongs to the insert, and the count of 1 shows that it left no row.
    card->Add_New_Customer();
    EXPECT_THROW(card->Save_Customer(0), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
}

TEST_P(CustomerCardTest, LoadShowsTheStoredRecord)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Total_Debit, CST_Total_Credit, CST_Carried_Debit, CST_Carried_Credit, CST_Discount_Ratio_1, "
                                "CST_Avg_Ordering_Trend, CST_Lat, CST_Lon, CST_Default_Item, CST_Card_Type, CST_Use_Invoice, "
                                "CST_Bad_Fields, CST_Notes) "
                                "VALUES (5, 'M.0005', 'Ali', '.001.002', 10, 22.5, 1234.5, 0, 7, 2.5, 0, 29.1, 12, 3, 1, ?, ?)"),
                 {QStringLiteral("01000000000000000000000000000000"), QStringLiteral("ilk satır\nikinci")});
    ASSERT_TRUE(card->Load_Customer(5));
    EXPECT_EQ(card->Edit_State, 1);
    EXPECT_EQ(card->Current_Sequence, 5);
    // Debit less credit: 10 - 22.5 = -12.5, shown without the sign and with (A). The carried
    // 1234.5 is not part of it.
    EXPECT_EQ(card->Balance_Text, QStringLiteral("12,50(A)"));
    EXPECT_EQ(card->Balance_Colour, 0xE0FFE0u);
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Carried_Debit], QStringLiteral("1.234,50"));
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Carried_Credit], QStringLiteral("0,00"));
    // The discount and the codes are padded with zeros: 7 to two digits, item 12 to four, card
    // type 3 to two.
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Discount], QStringLiteral("07"));
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Notes], QStringLiteral("ilk satır\nikinci"));
    EXPECT_EQ(card->Trend_Text, QStringLiteral("2,50 gün"));
    EXPECT_EQ(card->Default_Item, QStringLiteral("0012"));
    EXPECT_EQ(card->Card_Type, QStringLiteral("03"));
    EXPECT_EQ(card->Region_Code, QStringLiteral(".001.002"));
    EXPECT_TRUE(card->Use_Invoice);
    EXPECT_EQ(CustomerCardLogic::Location_Text(card->Lat, card->Lon), QString()); // latitude 0
    // The 1 stands second in the stored string, so it becomes the flag at index 1.
    EXPECT_EQ(card->Bad_Field_Flags[1], 1);
    EXPECT_FALSE(card->Shows_Duplicate_Warning()); // loaded marks are 1, never 2

    // No such row: the preferred region and number, nothing else.
    card->SetPreferedRegion = QStringLiteral(".001.003");
    card->SetPreferedTelephone = QStringLiteral("05551112233");
    // Customer 5 is cleared first, so what the card shows after the failed load cannot come from
    // it. The two preferred values survive the clearing.
    card->Init_FormFields();
    EXPECT_FALSE(card->Load_Customer(99));
    EXPECT_EQ(card->Region_Code, QStringLiteral(".001.003"));
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Phone_First], QStringLiteral("05551112233"));
    // The key is taken over even though the load returned false.
    EXPECT_EQ(card->Current_Sequence, 99);
}

TEST_P(CustomerCardTest, UndoReloadsTheStoredCustomerOrClearsANewCard)
{
    const long s = savedCustomer();
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Değişti");
    card->Mark_Changed();
    card->Undo();
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Name], QStringLiteral("Ayşe Çınar"));
    EXPECT_EQ(card->Current_Sequence, s);
    EXPECT_EQ(card->Edit_State, 1);

    card->Add_New_Customer();
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Taslak");
    card->Mark_Changed();
    // A new card has no row to go back to; undo clears it, leaves state 0 and inserts nothing.
    card->Undo();
    EXPECT_EQ(card->Edit_State, 0);
    EXPECT_TRUE(card->Text1[CustomerCardLogic::Box_Name].isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
    // A cleared card ignores edits.
    card->Mark_Changed();
    EXPECT_EQ(card->Edit_State, 0);
}

TEST_P(CustomerCardTest, StartingANewCardSavesTheChangedOneWithoutAsking)
{
    const long s = savedCustomer();
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Kaydedilecek");
    card->Mark_Changed();
    // Returns the outcome of the save it made for the changed card, or an empty optional when
    // there was nothing to save.
    const std::optional<CustomerCardLogic::Save_Outcome> saved = card->Add_New_Customer(QStringLiteral("(0212) 555 12 34"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Sequence, s);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("Kaydedilecek"));
    // The brackets are dropped and the eleven digits laid out by the display mask 0XXX XXX XX XX;
    // they fit a valid mask, hence the Good mark.
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Phone_First], QStringLiteral("0212 555 12 34"));
    EXPECT_EQ(card->Marks[CustomerCardLogic::Box_Phone_First], Mark::Good);
    // The prefilled number does not count as a change, so there is nothing to save here.
    EXPECT_FALSE(card->Add_New_Customer());
}

TEST_P(CustomerCardTest, InvalidAmountsKeepTheStoredValueAndSaySo)
{
    const long s = savedCustomer();
    ASSERT_EQ(count(QStringLiteral("SELECT CST_Discount_Ratio_1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}), 20);
    struct Case {
        const char* discount;
        int stored;
        bool kept;
    };
    // The range is 0 to 100: 150, -5 and a word keep the stored 20, an empty box means 0, and the
    // upper end 100 is still accepted.
    const Case cases[] = {{"150", 20, true}, {"-5", 20, true}, {"on", 20, true}, {"", 0, false}, {"100", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount);
        card->Load_Customer(s);
        card->Text1[CustomerCardLogic::Box_Discount] = QString::fromUtf8(c.discount);
        card->Check_Field(CustomerCardLogic::Box_Discount);
        EXPECT_EQ(card->Marks[CustomerCardLogic::Box_Discount], c.kept ? Mark::Bad : Mark::None);
        const CustomerCardLogic::Save_Outcome out = card->Save_Customer(s);
        EXPECT_EQ(out.Kept_Fields.contains(QStringLiteral("Genel İskonto (%)")), c.kept);
        EXPECT_EQ(count(QStringLiteral("SELECT CST_Discount_Ratio_1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}),
                  c.stored);
        if (!c.kept) // back to 20 for the next case
            db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 20"));
    }
    // A carried amount that is not a number keeps the stored one too.
    card->Load_Customer(s);
    card->Text1[CustomerCardLogic::Box_Carried_Debit] = QStringLiteral("bin lira");
    // No Check_Field ran before this save: it judges the text itself and does not rely on a mark.
    EXPECT_EQ(card->Save_Customer(s).Kept_Fields, QStringList{QStringLiteral("Devir Borç")});
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT CST_Carried_Debit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)})
                         .toDouble(),
                     1234.5);
    // Leaving the box turns such a text into 0.
    card->Check_Field(CustomerCardLogic::Box_Carried_Debit);
    // The save has to come first: with 0,00 in the box the text is a valid amount, and the stored
    // 1234.5 would no longer be kept.
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Carried_Debit], QStringLiteral("0,00"));
}

TEST_P(CustomerCardTest, DeleteIsRefusedWhileOrdersOrCashRecordsExist)
{
    const long s = savedCustomer();
    EXPECT_EQ(card->Delete_Refusal(), QString());
    order(1, s, today, 8);
    EXPECT_EQ(card->Delete_Refusal(), QStringLiteral("Müşteriye ait Sipariş Kayıtları bulundu.\r\nKayıt Silinemez!"));
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, VCH_Relevant_ID) "
                                "VALUES (1, 1, 'CUSTOMER', ?)"),
                 {qlonglong(s)});
    // Both reasons go into one message, orders before cash; once the orders are gone only the cash
    // part is left.
    EXPECT_EQ(card->Delete_Refusal(),
              QStringLiteral("Müşteriye ait Sipariş Kayıtları , Kasa Kayıtları bulundu.\r\nKayıt Silinemez!"));
    db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
    EXPECT_EQ(card->Delete_Refusal(), QStringLiteral("Müşteriye ait Kasa Kayıtları bulundu.\r\nKayıt Silinemez!"));
    // Delete_Refusal only reports: the customer is still there, even after the first call, which
    // had no objection.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
}

TEST_P(CustomerCardTest, DeleteRemovesTheCustomerWithItsNumbersSchedulesAndDeposits)
{
    const long s = savedCustomer();
    // A second customer with a number and a schedule of its own shows that the delete stays within
    // its key.
    storeCustomer(50, QStringLiteral("Başka"), {QStringLiteral("02125551234")});
    const QVariantList key{qlonglong(s)};
    db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item) VALUES (?, 0, 1), (50, 0, 1)"), key);
    db().execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit) VALUES (?, 1, 5)"),
                 key);
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Caller_Customer) VALUES (1, ?)"), key);
    EXPECT_EQ(card->Delete_Question(),
              QStringLiteral("Müşteri Kaydı : \r\n\"M.0001 Ayşe Çınar\"\r\nSilinecektir. Onaylıyor musunuz?"));
    const int recountsBefore = recounts;
    EXPECT_EQ(card->Delete_Customer(), s);
    EXPECT_EQ(recounts, recountsBefore + 1);
    EXPECT_EQ(card->Edit_State, 0);
    for (const char* sql : {"SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Sequence = ?",
                            "SELECT COUNT(*) FROM CLIDATA WHERE CLI_Customer_Sequence = ?",
                            "SELECT COUNT(*) FROM SCHEDULES WHERE SCH_Customer = ?",
                            "SELECT COUNT(*) FROM IDEPOSITS WHERE IDP_Customer_Sequence = ?"})
        EXPECT_EQ(count(QString::fromUtf8(sql), key), 0) << sql;
    // The call record stays and keeps the deleted key, so code that reads CALLS can meet a caller
    // without a customer row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS WHERE CAL_Caller_Customer = ?"), key), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHEDULES")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")), 1);
}

TEST_P(CustomerCardTest, ARegionChangeHandsTodaysOpenOrdersToTheCourierOnce)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description, RGN_Owner_Employee) "
                                "VALUES ('.001.002', 2, '.001', 'Merkez', 7)"));
    const long s = savedCustomer();
    // Only 10 and 11 qualify. Order 9 has an open status, so its date alone excludes it; order 12
    // is from today but has status 8.
    order(9, s, today.addDays(-1), 3);
    order(10, s, today, 2);
    order(11, s, today, 4);
    order(12, s, today, 8);
    routes.clear();

    card->Region_Code = QStringLiteral(".001.002");
    // The argument marks the region as changed, the flag that the save clears once the orders are
    // handed over.
    card->Mark_Changed(true);
    card->Save_Customer(s);
    // Handing over resets the status to 0, from 2 and 4, and puts the region's employee 7 in place
    // of porter 3.
    for (long o : {10, 11}) {
        EXPECT_EQ(orderValue(QStringLiteral("ORH_Status"), o), 0) << o;
        EXPECT_EQ(orderValue(QStringLiteral("ORH_Porter_Employee"), o), 7) << o;
        EXPECT_EQ(orderValue(QStringLiteral("ORH_Live_Status"), o), 1) << o;
    }
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Status"), 9), 3);
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Porter_Employee"), 9), 3);
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Status"), 12), 8);
    // One message with code 4 per order, highest order key first; comparing whole vectors makes
    // the sequence matter.
    EXPECT_EQ(routes, (std::vector<Route>{{4, 11}, {4, 10}}));
    EXPECT_FALSE(card->Region_Changed);

    // The kitchen moves an order on; saving the card again leaves it there.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 3, ORH_Porter_Employee = 2 WHERE ORH_Sequence = 11"));
    routes.clear();
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Ayşe Ç.");
    card->Mark_Changed();
    card->Save_Customer(s);
    // If the flag outlived its save, this edit of the name would reset order 11 to status 0 and
    // porter 7 again.
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Status"), 11), 3);
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Porter_Employee"), 11), 2);
    EXPECT_TRUE(routes.empty());

    // A region without a row changes nothing.
    card->Region_Code = QStringLiteral(".009");
    // Region .009 has no entry in REGIONS, so there is no employee to hand the orders to and they
    // stay as they are.
    card->Mark_Changed(true);
    card->Save_Customer(s);
    EXPECT_EQ(orderValue(QStringLiteral("ORH_Status"), 11), 3);
    EXPECT_TRUE(routes.empty());
}

// The interval is stored as a single; the card shows it rounded half away from zero, with the
// decimal comma and no thousands mark, also when the card's own locale is another.
TEST_P(CustomerCardTest, TheOrderingIntervalReadsAsTurkishDays)
{
    struct Case {
        double stored;
        const char* text;
    };
    // 0.125 is exact in binary and so a true half: rounding to even would give 0,12 instead of
    // 0,13.
    const Case cases[] = {{0.125, "0,13 gün"}, {1234.5, "1234,50 gün"}, {0, "0,00 gün"}, {7, "7,00 gün"}};
    CustomerCardLogic::Environment env = environment();
    // The C locale writes a decimal point; the expected comma shows that the interval does not
    // follow the card's locale.
    env.Locale = QLocale::c();
    CustomerCardLogic english(db(), env);
    long sequence = 0;
    for (const Case& c : cases) {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Avg_Ordering_Trend) "
                                    "VALUES (?, ?, 'Ali', ?)"),
                     {qlonglong(++sequence), QStringLiteral("M.%1").arg(sequence), c.stored});
        ASSERT_TRUE(english.Load_Customer(sequence)) << c.stored;
        EXPECT_EQ(english.Trend_Text, QString::fromUtf8(c.text)) << c.stored;
        EXPECT_EQ(CustomerCardLogic::Format_Trend(c.stored), QString::fromUtf8(c.text)) << c.stored;
    }
}

ORDOLIN_ENGINE_TESTS(CustomerCardTest);

// Uses static functions only, so a plain TEST will do and it runs once instead of once per engine.
TEST(CustomerCardFormats, CodesBalancesAndAmounts)
{
    EXPECT_EQ(CustomerCardLogic::Proposed_Code(7), QStringLiteral("M.0007"));
    EXPECT_EQ(CustomerCardLogic::Proposed_Code(12345), QStringLiteral("M.12345"));
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    struct Case {
        double balance;
        const char* text;
        quint32 colour;
    };
    // The sign picks text and colour: below zero gets (A) and 0xE0FFE0, zero 0xF0F0F0, above zero
    // 0xFFE0E0. 0.005 rounds up to 0,01 and has the colour of a positive balance.
    const Case cases[] = {
        {-12.5, "12,50(A)", 0xE0FFE0}, {0, "0,00", 0xF0F0F0}, {1234567.891, "1.234.567,89", 0xFFE0E0}, {0.005, "0,01", 0xFFE0E0},
    };
    for (const Case& c : cases) {
        const Money m = Money::fromDouble(c.balance);
        EXPECT_EQ(CustomerCardLogic::Format_Balance(m, tr), QString::fromUtf8(c.text)) << c.balance;
        EXPECT_EQ(CustomerCardLogic::Balance_Colour_Of(m), c.colour) << c.balance;
    }
    struct Parse {
        const char* text;
        std::optional<double> value;
    };
    // The dot groups thousands in 1.234,50 but is the decimal mark in 12.5. Spaces around a number
    // are ignored; an empty text and a word give no value, not 0.
    const Parse parses[] = {{"1.234,50", 1234.5}, {"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7}, {"", std::nullopt}, {"yedi", std::nullopt}};
    for (const Parse& p : parses) {
        const std::optional<Money> m = CustomerCardLogic::Parse_Amount(QString::fromUtf8(p.text), tr);
        ASSERT_EQ(m.has_value(), p.value.has_value()) << p.text;
        if (m) {
            EXPECT_DOUBLE_EQ(m->toDouble(), *p.value) << p.text;
        }
    }
    EXPECT_EQ(CustomerCardLogic::Location_Text(41.0082, 28.9784), QStringLiteral("41.0082 , 28.9784"));
}

} // namespace
