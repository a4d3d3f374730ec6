#include "CountedOrders.h"
#include "LinePricing.h"
#include "ModuleLocalization.h"
#include "OrderEditFixture.h"
#include "OrderQuantities.h"
#include "PortionLines.h"
#include "Regional.h"

#include <QFile>
#include <QSqlQuery>
#include <map>

// The order editor as one writer more of a bill: it reads every line as the tills store it,
// writes back only what was changed here (lines and header fields alike), refuses a field
// changed here and elsewhere, reprices at a rank change with the customer's ratio, and never
// stores a line without an item.
namespace {

class OrderEditBillRuleTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        QFile file(QStringLiteral(SHIPPED_LOCAL_XML));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const ModuleLocalization::Load_Result read = ModuleLocalization::Parse_Localization(file.readAll());
        ASSERT_EQ(read.status, ModuleLocalization::Load_Status::Ok);
        profile = read.value;
        // The delivery style: one quantity, "Miktar", charged as it is.
        editor = shippedEditor(QStringLiteral("KASA-1"));
        // AYRAN by the piece at 30,00; KÖFTE by the portion: Yarım 100,00, Tam 150,00, 1,5 200,00,
        // Duble 250,00; PEYNİR by the kilogram at 80,00. VAT included at 8 %.
        rankedItem(50, "AYRAN", {"30.00", "30.00", "30.00", "30.00", "30.00", "30.00"}, 8, true);
        rankedItem(51, "KOFTE", {"100.00", "150.00", "200.00", "250.00", "0", "0"}, 8, true);
        rankedItem(52, "PEYNIR", {"80.00", "80.00", "80.00", "80.00", "80.00", "80.00"}, 8, true);
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 1 WHERE ITM_Sequence = 51"));
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 2 WHERE ITM_Sequence = 52"));
    }

    std::unique_ptr<OrderEditLogic> shippedEditor(const QString& terminal)
    {
        return makeEditor(0, [&](OrderEditLogic::Environment& e) {
            e.Terminal_ID = terminal;
            e.Lines.Quantity_Formula = ModuleLocalization::Style_Quantity_Formula(profile, 0);
            e.Lines.Quantity_Captions = profile.App_Styles[0].QTYDESCS;
            e.Lines.Profile = &profile;
        });
    }

    // A stored open order of customer 6 (rank 1, no discount) whose lines are the given rows,
    // written as the writer that made them stores them; the header totals are their sums.
    struct Row {
        long item;
        const char* code;
        float qty1, qty2, qty6;
        const char* unit;
        const char* total;
    };
    long storedOrder(std::initializer_list<Row> rows)
    {
        editor->Start_New_Order();
        editor->Header.Customer = 6;
        editor->Customer_Selected(6);
        editor->Lines.Enter_Item(editor->Lines.Count(), QStringLiteral("S11"));
        editor->Header.Target_Window_Text = QStringLiteral("00-01");
        EXPECT_TRUE(editor->Save_Order().ok());
        const long order = editor->Current_Order();
        db().execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)});
        int sub = 0;
        Money grand, vat;
        for (const Row& r : rows) {
            const Money total = M(r.total);
            const Money v = total - (total / 1.08).roundHalfUp2();
            grand += total;
            vat += v;
            ++sub;
            db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                        "ORD_Item_Code, ORD_Unit_Price, ORD_Price_In_Parameter, ORD_Total_Price, "
                                        "ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_Discount, ORD_Discount_Ratio, "
                                        "ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, "
                                        "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                        "ORD_Promo_Price2, ORD_Unique_Identifier, ORD_Detail_Status) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, 8, ?, 0, 0, ?, ?, ?, 0, 0, 0, ?, -1, '', 0, 0, 0, ?, 0)"),
                         {qlonglong(order), sub, qlonglong(r.item), QString::fromUtf8(r.code), M(r.unit).toVariant(),
                          M(r.unit).toVariant(), total.toVariant(), SqlDialect::bindBool(true), v.toVariant(),
                          double(r.qty1), double(r.qty2), double(r.qty6), 1000 + sub});
        }
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ? "
                                    "WHERE ORH_Sequence = ?"),
                     {(grand - vat).toVariant(), vat.toVariant(), grand.toVariant(), qlonglong(order)});
        return order;
    }

    QVariant header(const char* column, long order)
    {
        return value(QStringLiteral("SELECT %1 FROM ORDERS_H WHERE ORH_Sequence = ?").arg(QLatin1String(column)),
                     {qlonglong(order)});
    }

    // Every writer reads a stored line the same: the till's and handheld's portion and count,
    // the editor's columns, one charged quantity, and an amount that is that quantity priced.
    void expectOneReading(long order)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, "
                                                "ORD_Unit_Price, ORD_Total_Price, ITM_Unit, ORD_Total_Discount FROM ORDERS_D "
                                                "LEFT JOIN ITEMS ON ITM_Sequence = ORD_Item_Sequence "
                                                "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                 {qlonglong(order)});
        Money sum;
        while (q.next()) {
            const int unit = q.value(6).toInt();
            const bool portion = OrderQuantities::Is_Portion_Unit(profile, unit);
            const float qty1 = q.value(1).toFloat(), qty2 = q.value(2).toFloat(), charged = q.value(3).toFloat();
            const std::span<const double> portions =
                std::span<const double>(profile.Units[size_t(unit)].Range_Values).first(6);
            const OrderQuantities::Point_Of_Sale_Entry till =
                OrderQuantities::Point_Of_Sale_Reading(portion, portions, qty1, qty2, q.value(3));
            EXPECT_FLOAT_EQ(LinePricing::Point_Of_Sale_Quantity(portion, till.Qty_1, till.Qty_2), charged);
            const OrderQuantities::Editor_Reading main = OrderQuantities::Editor_Line_Reading(
                editor->Lines.settings().Quantity_Formula, true, portion, portions, {qty1, qty2, 0}, q.value(3));
            EXPECT_FLOAT_EQ(*OrderQuantities::Editor_Charged(main.Rule, editor->Lines.settings().Quantity_Formula,
                                                              portion, main.Columns),
                            charged);
            EXPECT_FLOAT_EQ(till.Qty_1, main.Columns[0]);
            EXPECT_FLOAT_EQ(till.Qty_2, main.Columns[1]);
            const Money total = Money::fromVariant(q.value(5));
            EXPECT_EQ(total,
                      (Money::fromVariant(q.value(4)) * double(charged) - Money::fromVariant(q.value(7))).roundHalfUp2())
                << "item " << q.value(0).toInt();
            EXPECT_GE(total, Money());
            sum += total;
        }
        EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)), sum);
    }

    ModuleLocalization::Localization profile;
};

// A till's AYRAN ×5 raised to 7 in the editor: the count goes back into the count, the till then
// reads 7 and its "+1" makes 8.
TEST_P(OrderEditBillRuleTest, ATillsPieceLineIsReadAndWrittenByItsCount)
{
    const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
    ASSERT_TRUE(editor->Load_Order(order));
    const OrderEditLines& lines = editor->Lines;
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First), 1);
    EXPECT_FLOAT_EQ(lines.Line(0).Quantities[1], 5);
    EXPECT_EQ(lines.Total(), M("150.00"));
    editor->Lines.Set_Quantity(0, lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First), 7);
    editor->Mark_Changed();
    EXPECT_EQ(lines.Total(), M("210.00"));
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(Read_Stored_Lines(db(), order), (std::vector<Stored_Line>{{50, 1, 7, 7, M("30.00"), M("210.00")}}));
    expectOneReading(order);

    // The till's "+1" adds one to the count it reads.
    const OrderQuantities::Point_Of_Sale_Entry till =
        OrderQuantities::Point_Of_Sale_Reading(false, {}, 1, 7, QVariant(7.0));
    EXPECT_FLOAT_EQ(LinePricing::Point_Of_Sale_Quantity(false, till.Qty_1, till.Qty_2 + 1), 8);
}

// Each kind of line a till, a handheld or a platform import stores, changed in the editor: the
// value goes back into its own column, and every writer reads the same quantity and amount.
TEST_P(OrderEditBillRuleTest, EveryKindOfLineGoesBackIntoTheColumnItCameFrom)
{
    struct Case {
        const char* name;
        Row stored;
        OrderQuantities::Shown_Quantity shown;
        const char* typed;
        Stored_Line want;
    };
    const Case cases[] = {
        {"piece, count", {50, "AYRAN", 1, 5, 5, "30.00", "150.00"}, OrderQuantities::Shown_Quantity::First, "2",
         {50, 1, 2, 2, M("30.00"), M("60.00")}},
        // One of one reads alike by both rules: the tills' form keeps the count in the count.
        {"piece of one, count", {50, "AYRAN", 1, 1, 1, "30.00", "30.00"}, OrderQuantities::Shown_Quantity::First, "2",
         {50, 1, 2, 2, M("30.00"), M("60.00")}},
        {"Yarım, count", {51, "KOFTE", 0.5f, 3, 3, "100.00", "300.00"}, OrderQuantities::Shown_Quantity::First, "2",
         {51, 0.5f, 2, 2, M("100.00"), M("200.00")}},
        {"Yarım becomes Tam", {51, "KOFTE", 0.5f, 3, 3, "100.00", "300.00"}, OrderQuantities::Shown_Quantity::Portion,
         "Tam", {51, 1, 3, 3, M("150.00"), M("450.00")}},
        {"Duble, count", {51, "KOFTE", 2, 1, 1, "250.00", "250.00"}, OrderQuantities::Shown_Quantity::First, "3",
         {51, 2, 3, 3, M("250.00"), M("750.00")}},
        {"weighed by the till", {52, "PEYNIR", 1, 0.75f, 0.75f, "80.00", "60.00"}, OrderQuantities::Shown_Quantity::First,
         "1,25", {52, 1, 1.25f, 1.25f, M("80.00"), M("100.00")}},
        {"platform piece line", {50, "AYRAN", 1, 2, 2, "30.00", "60.00"}, OrderQuantities::Shown_Quantity::First, "4",
         {50, 1, 4, 4, M("30.00"), M("120.00")}},
        {"written by the main program", {50, "AYRAN", 3, 1, 3, "30.00", "90.00"}, OrderQuantities::Shown_Quantity::First,
         "4", {50, 4, 1, 4, M("30.00"), M("120.00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second line nobody touches stays as stored, row for row.
        const long order = storedOrder({c.stored, {50, "AYRAN", 1, 2, 2, "30.00", "60.00"}});
        const QString before = snapshot();
        ASSERT_TRUE(editor->Load_Order(order));
        OrderEditLines& lines = editor->Lines;
        if (c.shown == OrderQuantities::Shown_Quantity::Portion) {
            EXPECT_TRUE(lines.Set_Portion_Text(0, QString::fromUtf8(c.typed)));
        } else {
            const int column = lines.Shown_Column(0, c.shown);
            ASSERT_GE(column, 0);
            lines.Set_Quantity(0, column, Regional::Turkish().toFloat(QString::fromUtf8(c.typed)));
        }
        editor->Mark_Changed();
        ASSERT_TRUE(editor->Save_Order().ok());
        const std::vector<Stored_Line> stored = Read_Stored_Lines(db(), order);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0], c.want);
        EXPECT_EQ(stored[1], (Stored_Line{50, 1, 2, 2, M("30.00"), M("60.00")}));
        EXPECT_NE(snapshot(), before);
        expectOneReading(order);
        // Opened again it shows what was typed.
        ASSERT_TRUE(editor->Load_Order(order));
        const int column = lines.Shown_Column(0, c.shown);
        EXPECT_FLOAT_EQ(lines.Line(0).Quantities[size_t(column)], c.shown == OrderQuantities::Shown_Quantity::Portion
                                                                      ? c.want.qty1
                                                                      : column == 0 ? c.want.qty1 : c.want.qty2);
        EXPECT_EQ(lines.Total(), c.want.total + M("60.00"));
    }
}

// A portion line shows its portion by the unit's caption and its count apart.
// A weight typed under "Porsiyon/Ölçü" is stored as the till's buttons store it (1 and the
// weight in the count), which every writer reads as the weight; opened again, the line shows the
// weight under "Miktar" and "Porsiyon/Ölçü" still takes a value.
TEST_P(OrderEditBillRuleTest, AWeightTypedUnderPortionIsStoredAsTheTillStoresIt)
{
    editor->Start_New_Order();
    editor->Header.Customer = 6;
    editor->Customer_Selected(6);
    OrderEditLines& lines = editor->Lines;
    const int row = lines.Enter_Item(lines.Count(), QStringLiteral("PEYNIR"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(lines.Set_Portion_Text(row, QStringLiteral("0,500")));
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(Read_Stored_Lines(db(), order), (std::vector<Stored_Line>{{52, 1, 0.5f, 0.5f, M("80.00"), M("40.00")}}));

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(editor->Load_Order(order));
        ASSERT_EQ(lines.Count(), 1);
        EXPECT_GE(lines.Shown_Column(0, OrderQuantities::Shown_Quantity::Portion), 0);
        EXPECT_EQ(lines.Portion_Text(0), QString()); // the weight is all under "Miktar"
        const int count = lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First);
        ASSERT_GE(count, 0);
        EXPECT_FLOAT_EQ(lines.Line(0).Quantities[size_t(count)], pass == 0 ? 0.5f : 0.75f);
        if (pass == 0) {
            lines.Set_Quantity(0, count, 0.75f);
            editor->Mark_Changed();
            ASSERT_TRUE(editor->Save_Order().ok());
            EXPECT_EQ(Read_Stored_Lines(db(), order),
                      (std::vector<Stored_Line>{{52, 1, 0.75f, 0.75f, M("80.00"), M("60.00")}}));
        }
    }
}

TEST_P(OrderEditBillRuleTest, APortionIsShownApartFromItsCount)
{
    const long order = storedOrder({{51, "KOFTE", 0.5f, 3, 3, "100.00", "300.00"}});
    ASSERT_TRUE(editor->Load_Order(order));
    const OrderEditLines& lines = editor->Lines;
    EXPECT_EQ(lines.Portion_Text(0), QStringLiteral("Yarım"));
    EXPECT_FLOAT_EQ(lines.Line(0).Quantities[size_t(lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First))], 3);
    EXPECT_EQ(lines.Shown_Column(0, OrderQuantities::Shown_Quantity::Second), -1);
    EXPECT_FALSE(editor->Lines.Set_Portion_Text(0, QStringLiteral("yok")));
    EXPECT_EQ(lines.Total(), M("300.00"));
}

// A line entered in the editor is stored as the tills store it, so a till's "+1" adds one.
TEST_P(OrderEditBillRuleTest, ALineEnteredInTheEditorIsStoredAsTheTillsStoreIt)
{
    editor->Start_New_Order();
    editor->Header.Customer = 6;
    editor->Customer_Selected(6);
    OrderEditLines& lines = editor->Lines;
    const int row = lines.Enter_Item(lines.Count(), QStringLiteral("AYRAN"));
    lines.Set_Quantity(row, lines.Shown_Column(row, OrderQuantities::Shown_Quantity::First), 5);
    const int portion = lines.Enter_Item(lines.Count(), QStringLiteral("KOFTE"));
    ASSERT_TRUE(lines.Set_Portion_Text(portion, QStringLiteral("Duble")));
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(Read_Stored_Lines(db(), order),
              (std::vector<Stored_Line>{{50, 1, 5, 5, M("30.00"), M("150.00")}, {51, 2, 1, 1, M("250.00"), M("250.00")}}));
    expectOneReading(order);
}

// What nobody changed is not written: a save after a note typed and erased writes nothing.
TEST_P(OrderEditBillRuleTest, ASaveOfAnUnchangedOrderWritesNothing)
{
    const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Terminal = 'KASA-9', ORH_Total_Pieces = 0, ORH_Stock_Fiche = 0 "
                                "WHERE ORH_Sequence = ?"),
                 {qlonglong(order)});
    const QString before = snapshot();
    ASSERT_TRUE(editor->Load_Order(order));
    events.clear();
    editor->Header.Note = QStringLiteral("zil");
    editor->Mark_Changed();
    editor->Header.Note.clear();
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(editor->Edit_State(), 1);
}

// A save with a change stores a stock fiche number only when its postings wrote a fiche: an open
// bill keeps what is stored (never -1 over it), a delivered one gets its fiche's number, and one
// taken back from delivery keeps the number that its next delivery takes again.
TEST_P(OrderEditBillRuleTest, AChangeStoresAStockFicheNumberOnlyWhenAFicheIsWritten)
{
    const auto raise = [&](long order, float count) {
        ASSERT_TRUE(editor->Load_Order(order));
        editor->Lines.Set_Quantity(0, editor->Lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First), count);
        editor->Mark_Changed();
    };
    const auto fiche = [&](long order) { return header("ORH_Stock_Fiche", order).toLongLong(); };
    // 4711: the number of a fiche removed earlier, kept for the next delivery.
    for (const long stored : {0L, -1L, 4711L}) {
        SCOPED_TRACE(stored);
        const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Stock_Fiche = ? WHERE ORH_Sequence = ?"),
                     {qlonglong(stored), qlonglong(order)});
        raise(order, 7);
        const OrderEditLogic::Result r = editor->Save_Order();
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(Read_Stored_Lines(db(), order), (std::vector<Stored_Line>{{50, 1, 7, 7, M("30.00"), M("210.00")}}));
        EXPECT_EQ(fiche(order), stored);
        EXPECT_EQ(rows("STOCKS_H"), 0);
    }

    const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
    editor->Ask.Save_Closed_Order = [] { return true; };
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_TRUE(editor->Deliver().ok());
    const long delivered = fiche(order);
    ASSERT_GT(delivered, 0);
    const auto ficheQuantity = [&] {
        return value(QStringLiteral("SELECT STD_Quantity FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(delivered)})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(ficheQuantity(), 5);

    // Changed while delivered: the fiche is written again under its number.
    raise(order, 6);
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(fiche(order), delivered);
    EXPECT_DOUBLE_EQ(ficheQuantity(), 6);

    // Taken back: the fiche goes, its number stays; delivered again, the fiche comes back under it.
    raise(order, 7);
    editor->Header.Status = 3;
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(rows("STOCKS_H"), 0);
    EXPECT_EQ(rows("STOCKS_D"), 0);
    EXPECT_EQ(fiche(order), delivered);
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_TRUE(editor->Deliver().ok());
    EXPECT_EQ(fiche(order), delivered);
    EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = ?", {qlonglong(delivered)}), 1);
    EXPECT_DOUBLE_EQ(ficheQuantity(), 7);
}

// A field changed here and elsewhere since the load refuses the save, naming the field and the
// writer, and the whole stored order is shown; a field changed only elsewhere stays as stored.
TEST_P(OrderEditBillRuleTest, AHeaderFieldChangedHereAndElsewhereRefusesTheSave)
{
    struct Case {
        const char* name;
        bool web;
        const char* elsewhere;                    // the other writer's SET
        std::function<void(Order_Header&)> here;  // this window's change
        const char* message;
    };
    const Case cases[] = {
        {"web status and note", true, "ORH_Status = 4, ORH_Note = 'Kapıda'",
         [](Order_Header& h) { h.Note = QStringLiteral("Zile basmayın"); },
         "\"Sipariş Notu\" alanı, adisyon açıldıktan sonra web siparişinden değiştirildi."},
        {"web address", true, "ORH_Delivery_Address = 'Yeni adres 5'",
         [](Order_Header& h) { h.Delivery_Address = QStringLiteral("Başka adres"); },
         "\"Teslimat Adresi\" alanı, adisyon açıldıktan sonra web siparişinden değiştirildi."},
        {"status at another till", false, "ORH_Status = 2, ORH_Terminal = 'KASA-2'",
         [](Order_Header& h) { h.Status = 3; },
         "\"Aşama\" alanı, adisyon açıldıktan sonra KASA-2 terminalinde değiştirildi."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Common_Sequence = ?, ORH_Status = 1 WHERE ORH_Sequence = ?"),
                     {c.web ? 7001 : 0, qlonglong(order)});
        ASSERT_TRUE(editor->Load_Order(order));
        c.here(editor->Header);
        editor->Mark_Changed();
        db().execute(QStringLiteral("UPDATE ORDERS_H SET %1 WHERE ORH_Sequence = ?").arg(QLatin1String(c.elsewhere)),
                     {qlonglong(order)});
        const QString before = snapshot();
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
        EXPECT_TRUE(r.Reloaded);
        EXPECT_TRUE(r.Message.startsWith(QString::fromUtf8(c.message))) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(QStringLiteral("adisyonun son hali gösteriliyor")));
        EXPECT_EQ(snapshot(), before);
        // The stored header is shown, and saved again it stays.
        Order_Header stored = editor->Header;
        EXPECT_EQ(stored.Status, header("ORH_Status", order).toInt());
        EXPECT_EQ(stored.Note, header("ORH_Note", order).toString());
        EXPECT_EQ(stored.Delivery_Address, header("ORH_Delivery_Address", order).toString().trimmed());
        ASSERT_TRUE(editor->Save_Order().ok());
        EXPECT_EQ(snapshot(), before);
    }

    // Changed only elsewhere: the web's "Yolda", note and address stay through a save that
    // changes the pay method here.
    const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Common_Sequence = 7002, ORH_Status = 1 WHERE ORH_Sequence = ?"),
                 {qlonglong(order)});
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Header.Pay_Method = 2;
    editor->Mark_Changed();
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 4, ORH_Note = 'Kapıda', "
                                "ORH_Delivery_Address = 'Yeni adres 5' WHERE ORH_Sequence = ?"),
                 {qlonglong(order)});
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(header("ORH_Status", order).toInt(), 4);
    EXPECT_EQ(header("ORH_Note", order).toString(), QStringLiteral("Kapıda"));
    EXPECT_EQ(header("ORH_Delivery_Address", order).toString().trimmed(), QStringLiteral("Yeni adres 5"));
    EXPECT_EQ(header("ORH_PayMethod", order).toInt(), 2);
    // The window now shows what is stored.
    EXPECT_EQ(editor->Header.Status, 4);
    EXPECT_EQ(editor->Header.Note, QStringLiteral("Kapıda"));
}

// After a customer's price rank changes, "Evet" reprices every line at the new rank with the
// customer's ratio of its new amount: no line keeps an old discount amount or goes negative.
TEST_P(OrderEditBillRuleTest, RepricingAtARankChangeGivesTheCustomersRatioOfTheNewAmount)
{
    editor = makeEditor(); // the main program's own lines
    editor->Start_New_Order();
    editor->Header.Customer = 6;
    editor->Customer_Selected(6);
    OrderEditLines& lines = editor->Lines;
    lines.Enter_Item(lines.Count(), QStringLiteral("S12")); // 20,00, VAT 18 % included
    lines.Set_Discount(0, M("1.10"));
    lines.Enter_Item(lines.Count(), QStringLiteral("S11")); // 12,50, VAT 8 % added
    lines.Set_Discount(1, M("2.00"));
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();

    // The customer's region moves to rank 4 (S12 0,00, S11 15,00) and the card to 10 %.
    db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 3 WHERE RGN_Code = 'R2'"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 10 WHERE CST_Sequence = 6"));
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Customer_Selected(6);
    EXPECT_EQ(lines.Line(0).Unit_Price, Money());
    EXPECT_EQ(lines.Line(0).Discount, Money());
    EXPECT_EQ(lines.Line(0).Total, Money());
    EXPECT_EQ(lines.Line(1).Unit_Price, M("15.00"));
    EXPECT_EQ(lines.Line(1).Discount, M("1.50"));
    EXPECT_EQ(lines.Line(1).Total, M("14.58")); // (15,00 - 1,50) + 8 %
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Total_Price < 0"),
                    {qlonglong(order)}),
              0);
    EXPECT_EQ(money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}),
              M("14.58"));

    // A ratio above a hundred percent gives a line away, never below nothing.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 150 WHERE CST_Sequence = 6"));
    editor->Customer_Selected(6);
    EXPECT_EQ(lines.Line(1).Total, Money());
    EXPECT_GE(lines.Total(), Money());
}

// Emptying a line's item code takes the line away; a save never stores a line without an item.
TEST_P(OrderEditBillRuleTest, AnEmptiedLineIsRemovedAndNeverStored)
{
    const long order = storedOrder({{50, "AYRAN", 1, 5, 5, "30.00", "150.00"}, {51, "KOFTE", 1, 1, 1, "150.00", "150.00"}});
    ASSERT_TRUE(editor->Load_Order(order));
    OrderEditLines& lines = editor->Lines;
    EXPECT_EQ(lines.Enter_Item(0, QStringLiteral("  ")), -1);
    EXPECT_EQ(lines.Enter_Item(lines.Count(), QString()), -1);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Line(0).Item, 51);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(Read_Stored_Lines(db(), order), (std::vector<Stored_Line>{{51, 1, 1, 1, M("150.00"), M("150.00")}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Item_Sequence = 0")), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}),
              M("150.00"));
}

// Every kind of line another writer stores (a till's piece and each portion, a weighed line, a
// handheld's and a platform's piece line) × what the editor does to it (a count changed, the
// line deleted, the order repriced for a customer whose rank and ratio changed): after the
// save every writer reads the same quantity and amount, the header is the lines' sum, and the
// order collected here collects what is stored.
TEST_P(OrderEditBillRuleTest, EveryWritersLineThroughEveryEditorAction)
{
    struct Kind {
        const char* name;
        Row row;
    };
    const Kind kinds[] = {
        {"till piece", {50, "AYRAN", 1, 5, 5, "30.00", "150.00"}},
        {"till Yarım", {51, "KOFTE", 0.5f, 3, 3, "100.00", "300.00"}},
        {"till Tam", {51, "KOFTE", 1, 2, 2, "150.00", "300.00"}},
        {"till 1,5", {51, "KOFTE", 1.5f, 1, 1, "200.00", "200.00"}},
        {"till Duble", {51, "KOFTE", 2, 2, 2, "250.00", "500.00"}},
        {"till weighed", {52, "PEYNIR", 1, 0.75f, 0.75f, "80.00", "60.00"}},
        {"handheld piece", {50, "AYRAN", 1, 3, 3, "30.00", "90.00"}},
        {"platform piece", {50, "AYRAN", 1, 2, 2, "30.00", "60.00"}},
    };
    enum class Action { Count, Delete, Reprice };
    for (const Kind& k : kinds) {
        for (const Action a : {Action::Count, Action::Delete, Action::Reprice}) {
            SCOPED_TRACE(std::string(k.name) + " / " + std::to_string(int(a)));
            db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 0 WHERE RGN_Code = 'R2'"));
            db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 0 WHERE CST_Sequence = 6"));
            const long order = storedOrder({k.row, {50, "AYRAN", 1, 1, 1, "30.00", "30.00"}});
            ASSERT_TRUE(editor->Load_Order(order));
            OrderEditLines& lines = editor->Lines;
            switch (a) {
            case Action::Count:
                lines.Set_Quantity(0, lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First), 4);
                break;
            case Action::Delete:
                lines.Remove_Line(0);
                break;
            case Action::Reprice:
                db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 1 WHERE RGN_Code = 'R2'"));
                db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 10 WHERE CST_Sequence = 6"));
                editor->Customer_Selected(6);
                break;
            }
            editor->Mark_Changed();
            editor->Set_Collected(true);
            const OrderEditLogic::Result r = editor->Save_Order();
            ASSERT_TRUE(r.ok()) << r.Message.toStdString();
            expectOneReading(order);
            EXPECT_EQ(money(QStringLiteral("SELECT SUM(OPY_Payment) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"),
                            {qlonglong(order)}),
                      Money::fromVariant(header("ORH_Grand_Total", order)));
            EXPECT_EQ(Money::fromVariant(header("ORH_Total_Collected", order)),
                      Money::fromVariant(header("ORH_Grand_Total", order)));
            // Opened again, the editor shows what every other writer reads.
            ASSERT_TRUE(editor->Load_Order(order));
            EXPECT_EQ(lines.Total(), Money::fromVariant(header("ORH_Grand_Total", order)));
        }
    }
}

// A customer change reprices every line at the new customer's rank and current ratio of its new
// amount: a portion line as a plain, a weighed and an order-default line, from 15 % to none and
// from none to 15 %, also when the customer is the same and only the card changed ("Evet" of the
// changed-customer notice). The header is the lines' sum, and the delivered order's fiche and
// voucher are the header.
TEST_P(OrderEditBillRuleTest, ACustomerChangeRepricesEveryLineAtTheNewRatio)
{
    // SU by the piece, AYRAN the order default and PEYNIR by the kilogram differ by rank; KÖFTE's
    // portions do not. Customer 7 in R1 (rank 3) with 15 %, customer 6 in R2 (rank 1) with none.
    rankedItem(53, "SU", {"10.00", "11.00", "14.00", "0", "0", "0"}, 8, true);
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_3 = 35.00, ITM_Order_Default = ? WHERE ITM_Sequence = 50"),
                 {SqlDialect::bindBool(true)});
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_3 = 90.00 WHERE ITM_Sequence = 52"));
    customerIn(7, QStringLiteral("R1"), 15);
    struct Case {
        const char* name;
        long from;
        long to;
        const char* card; // run before the change: the card as updated meanwhile
        int ratio;        // the ratio every line then carries
        std::map<long, const char*> plainPrices;
    };
    const Case cases[] = {
        {"15 % to none", 7, 6, "", 0, {{50, "30.00"}, {52, "80.00"}, {53, "10.00"}}},
        {"none to 15 %", 6, 7, "", 15, {{50, "35.00"}, {52, "90.00"}, {53, "14.00"}}},
        {"card updated to none", 7, 7, "UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 0 WHERE CST_Sequence = 7", 0,
         {{50, "35.00"}, {52, "90.00"}, {53, "14.00"}}},
        {"card updated to 15 %", 6, 6, "UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 15 WHERE CST_Sequence = 6", 15,
         {{50, "30.00"}, {52, "80.00"}, {53, "10.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 15 WHERE CST_Sequence = 7"));
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 0 WHERE CST_Sequence = 6"));
        editor->Start_New_Order();
        editor->Header.Customer = c.from;
        editor->Customer_Selected(c.from);
        OrderEditLines& lines = editor->Lines;
        const int half = lines.Enter_Item(lines.Count(), QStringLiteral("KOFTE"));
        ASSERT_TRUE(lines.Set_Portion_Text(half, QStringLiteral("Yarım")));
        const int oneAndHalf = lines.Enter_Item(lines.Count(), QStringLiteral("KOFTE"));
        ASSERT_TRUE(lines.Set_Portion_Text(oneAndHalf, QStringLiteral("1,5")));
        const int water = lines.Enter_Item(lines.Count(), QStringLiteral("SU"));
        lines.Set_Quantity(water, lines.Shown_Column(water, OrderQuantities::Shown_Quantity::First), 2);
        const int cheese = lines.Enter_Item(lines.Count(), QStringLiteral("PEYNIR"));
        lines.Set_Quantity(cheese, lines.Shown_Column(cheese, OrderQuantities::Shown_Quantity::First), 0.75f);
        ASSERT_EQ(lines.Count(), 5); // AYRAN, the order default, first
        editor->Header.Target_Window_Text = QStringLiteral("00-01");
        ASSERT_TRUE(editor->Save_Order().ok());
        const long order = editor->Current_Order();

        if (*c.card)
            db().execute(QString::fromUtf8(c.card));
        ASSERT_TRUE(editor->Load_Order(order));
        editor->Header.Customer = c.to;
        editor->Customer_Selected(c.to);
        const OrderEditLogic::Result saved = editor->Save_Order();
        ASSERT_TRUE(saved.ok()) << saved.Message.toStdString();

        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_6, ORD_Unit_Price, "
                                                "ORD_Total_Discount, ORD_Discount_Ratio, ORD_Total_Price, ORD_Total_VAT "
                                                "FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                 {qlonglong(order)});
        Money grand, vat;
        int count = 0;
        while (q.next()) {
            ++count;
            const long item = long(q.value(0).toLongLong());
            SCOPED_TRACE(item);
            const Money unit = Money::fromVariant(q.value(3));
            const Money want = item == 51 ? (q.value(1).toFloat() == 0.5f ? M("100.00") : M("200.00"))
                                          : M(c.plainPrices.at(item));
            EXPECT_EQ(unit, want);
            const Money gross = unit * q.value(2).toDouble();
            const Money discount = (gross * double(c.ratio) / 100.0).roundHalfEven2();
            EXPECT_EQ(Money::fromVariant(q.value(4)), discount);
            EXPECT_EQ(q.value(5).toInt(), c.ratio);
            EXPECT_EQ(Money::fromVariant(q.value(6)), (gross - discount).roundHalfUp2());
            grand += Money::fromVariant(q.value(6));
            vat += Money::fromVariant(q.value(7));
        }
        EXPECT_EQ(count, 5);
        EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)), grand);
        EXPECT_EQ(Money::fromVariant(header("ORH_Order_VAT", order)), vat);
        EXPECT_EQ(header("ORH_Customer", order).toLongLong(), c.to);
        EXPECT_EQ(lines.Total(), grand);

        // Delivered: the fiche and the voucher carry the header's amount.
        ASSERT_TRUE(editor->Deliver().ok());
        const long voucher = header("ORH_Voucher_Sequence", order).toLongLong();
        const long fiche = header("ORH_Stock_Fiche", order).toLongLong();
        ASSERT_GT(voucher, 0);
        EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)}),
                  grand);
        EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)}),
                  grand);
        EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)}),
                  grand);
    }
}

// The customer changed from 10 % to 15 % in one editor while another workstation added a line at
// 10 %: the save reprices every line the bill holds then, the other's too, and the header is
// their sum; the editor shows the stored bill.
TEST_P(OrderEditBillRuleTest, ACustomerChangeRepricesALineAnotherWriterAddedMeanwhile)
{
    customerIn(8, QStringLiteral("R1"), 15);
    const auto threeAyran = [](OrderEditLogic& e) {
        OrderEditLines& lines = e.Lines;
        const int row = lines.Enter_Item(lines.Count(), QStringLiteral("AYRAN"));
        lines.Set_Quantity(row, lines.Shown_Column(row, OrderQuantities::Shown_Quantity::First), 3);
        e.Mark_Changed();
    };
    editor->Start_New_Order();
    editor->Header.Customer = 5;
    editor->Customer_Selected(5);
    threeAyran(*editor);
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    ASSERT_TRUE(editor->Load_Order(order));

    std::unique_ptr<OrderEditLogic> other = shippedEditor(QStringLiteral("KASA-2"));
    ASSERT_TRUE(other->Load_Order(order));
    threeAyran(*other);
    ASSERT_TRUE(other->Save_Order().ok());
    const QString ratios = QStringLiteral("SELECT ORD_Discount_Ratio, ORD_Total_Discount, ORD_Total_Price FROM ORDERS_D "
                                          "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence");
    using Priced = std::tuple<int, Money, Money>;
    const auto stored = [&] {
        std::vector<Priced> out;
        QSqlQuery q = db().query(ratios, {qlonglong(order)});
        while (q.next())
            out.emplace_back(q.value(0).toInt(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)));
        return out;
    };
    ASSERT_EQ(stored(), (std::vector<Priced>{{10, M("9.00"), M("81.00")}, {10, M("9.00"), M("81.00")}}));

    editor->Header.Customer = 8;
    editor->Customer_Selected(8);
    const OrderEditLogic::Result saved = editor->Save_Order();
    ASSERT_TRUE(saved.ok()) << saved.Message.toStdString();
    EXPECT_EQ(stored(), (std::vector<Priced>{{15, M("13.50"), M("76.50")}, {15, M("13.50"), M("76.50")}}));
    EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)), M("153.00"));
    EXPECT_EQ(header("ORH_Customer", order).toLongLong(), 8);
    EXPECT_EQ(editor->Lines.Count(), 2);
    EXPECT_EQ(editor->Lines.Total(), M("153.00"));

    // Saved again with nothing changed, nothing moves.
    const QString before = snapshot();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(snapshot(), before);
}

// A table bill's customer changed in the editor: every line takes the new ratio, the till's
// portion lines too, and the bill keeps its waiter and its plan.
TEST_P(OrderEditBillRuleTest, ATableBillsCustomerChangeKeepsItsWaiterAndPlan)
{
    const long order = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"},
                                    {51, "KOFTE", 1, 1, 1, "150.00", "150.00"},
                                    {51, "KOFTE", 1, 1, 1, "150.00", "150.00"}});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Type = 1, ORH_Table_Code = 'M05', ORH_Porter_Employee = 4, "
                                "ORH_Target_Hour = 12, ORH_Target_Minute = 35 WHERE ORH_Sequence = ?"),
                 {qlonglong(order)});
    const QVariant targetDate = header("ORH_Target_Date", order);
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_TRUE(editor->Served_At_The_Till());
    editor->Header.Customer = 5; // R1, courier 3, 10 %
    editor->Customer_Selected(5);
    EXPECT_EQ(editor->Header.Courier, 4);
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("12-35"));
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(header("ORH_Porter_Employee", order).toInt(), 4);
    EXPECT_EQ(header("ORH_Target_Hour", order).toInt(), 12);
    EXPECT_EQ(header("ORH_Target_Minute", order).toInt(), 35);
    EXPECT_EQ(header("ORH_Target_Date", order), targetDate);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Discount_Ratio = 10"),
                    {qlonglong(order)}),
              3);
    // 10 % of 60,00 + 150,00 + 150,00.
    EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)), M("324.00"));
    expectOneReading(order);

    // A delivery order takes the region's courier; its plan follows the order time, not the
    // customer, and stays.
    const long delivery = storedOrder({{50, "AYRAN", 1, 1, 1, "30.00", "30.00"}});
    ASSERT_TRUE(editor->Load_Order(delivery));
    editor->Header.Target_Window_Text = QStringLiteral("15-16");
    editor->Customer_Selected(5);
    EXPECT_EQ(editor->Header.Courier, 3);
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("15-16"));
}

// The web router's announcement of an order saved here (stage 1 with its upload mark) is the
// program's own step: the next stage chosen here is stored over it, and a stage left alone shows
// it. A real change by another writer still refuses, naming the writer the stored row tells.
TEST_P(OrderEditBillRuleTest, TheRoutersAnnouncementAfterASaveIsNoOtherWritersChange)
{
    const auto announce = [&](long order) {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = 1, ORH_Status = 1 "
                                    "WHERE ORH_Sequence = ? AND ORH_Status = 0"),
                     {qlonglong(order)});
    };
    for (const int stage : {9, 8}) {
        SCOPED_TRACE(stage);
        // A telephone order: its common sequence is its own key.
        const long order = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"}});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Common_Sequence = ORH_Sequence WHERE ORH_Sequence = ?"),
                     {qlonglong(order)});
        ASSERT_TRUE(editor->Load_Order(order));
        editor->Header.Note = QStringLiteral("Kapıya bırakın");
        editor->Mark_Changed();
        ASSERT_TRUE(editor->Save_Order().ok());
        announce(order);
        const OrderEditLogic::Result r = stage == 8 ? (editor->Set_Collected(true), editor->Deliver())
                                                    : (editor->Header.Status = stage, editor->Mark_Changed(),
                                                       editor->Save_Order());
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(header("ORH_Status", order).toInt(), stage);
        EXPECT_EQ(editor->Header.Status, stage);
        EXPECT_EQ(editor->Loaded_Status(), stage);
    }

    // A stage left alone takes the announcement in.
    const long order = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"}});
    ASSERT_TRUE(editor->Load_Order(order));
    announce(order);
    editor->Header.Note = QStringLiteral("Zil bozuk");
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(header("ORH_Status", order).toInt(), 1);
    EXPECT_EQ(editor->Header.Status, 1);

    // Real changes of the stage by another writer, each named as its stored row tells.
    struct Case {
        const char* name;
        const char* elsewhere;
        long common; // -1: the order's own key
        const char* words;
    };
    const Case cases[] = {
        {"web change of a web order", "ORH_Status = 4", 2000000123, "web siparişinden"},
        {"another office", "ORH_Status = 4, ORH_Terminal = 'MERKEZ-2', ORH_Live_Status = 0", -1, "MERKEZ-2 terminalinde"},
        {"a handheld", "ORH_Status = 2, ORH_Terminal = 'EL-3'", -1, "EL-3 terminalinde"},
        {"a till before the stamp, which names nobody", "ORH_Status = 2", -1, "başka bir yerde"},
        {"a till, which stamps its save", "ORH_Status = 2, ORH_Last_Writer = 'KASA-2'", -1, "KASA-2 terminalinde"},
        {"a handheld's stamp over its terminal", "ORH_Status = 2, ORH_Terminal = 'EL-3', ORH_Last_Writer = 'EL-3'", -1,
         "EL-3 terminalinde"},
        // Its own stamp tells nothing of the writer that came after it.
        {"the editor's own stamp", "ORH_Status = 2, ORH_Last_Writer = 'KASA-1'", -1, "başka bir yerde"},
        {"an announcement after a stage typed elsewhere", "ORH_Status = 1, ORH_Live_Status = 0", -1, "başka bir yerde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long o = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"}});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Common_Sequence = ? WHERE ORH_Sequence = ?"),
                     {c.common < 0 ? qlonglong(o) : qlonglong(c.common), qlonglong(o)});
        ASSERT_TRUE(editor->Load_Order(o));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET %1 WHERE ORH_Sequence = ?").arg(QLatin1String(c.elsewhere)),
                     {qlonglong(o)});
        const QString before = snapshot();
        editor->Header.Status = 9;
        editor->Mark_Changed();
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
        EXPECT_TRUE(r.Message.startsWith(QStringLiteral("\"Aşama\" alanı, adisyon açıldıktan sonra %1 değiştirildi.")
                                             .arg(QString::fromUtf8(c.words))))
            << r.Message.toStdString();
        EXPECT_EQ(snapshot(), before);
    }
}

// A line the bill holds more than once is named by its place too, with the writer the header
// tells.
TEST_P(OrderEditBillRuleTest, ARefusedLineHeldTwiceIsNamedByItsPlace)
{
    const long order = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"}, {50, "AYRAN", 1, 3, 3, "30.00", "90.00"},
                                    {52, "PEYNIR", 1, 0.5f, 0.5f, "80.00", "40.00"}});
    struct Case {
        const char* name;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"second of two", 1, "\"Ürün 50, 2. satır\" satırı, adisyon açıldıktan sonra KASA-7 terminalinde değiştirildi."},
        {"held once", 2, "\"Ürün 52\" satırı, adisyon açıldıktan sonra KASA-7 terminalinde değiştirildi."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Terminal = 'KASA-1' WHERE ORH_Sequence = ?"),
                     {qlonglong(order)});
        ASSERT_TRUE(editor->Load_Order(order));
        // Another terminal changes the line's count and names itself on the header.
        db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = 9, ORD_Qty_6 = 9 WHERE ORD_Sequence = ? "
                                    "AND ORD_Sub_Sequence = ?"),
                     {qlonglong(order), c.line + 1});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Terminal = 'KASA-7' WHERE ORH_Sequence = ?"),
                     {qlonglong(order)});
        OrderEditLines& lines = editor->Lines;
        lines.Set_Quantity(c.line, lines.Shown_Column(c.line, OrderQuantities::Shown_Quantity::First), 4);
        editor->Mark_Changed();
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
        EXPECT_TRUE(r.Message.startsWith(QString::fromUtf8(c.words))) << r.Message.toStdString();
    }
}

// A table bill merged into another while it was open here: the refusal names the bill it went
// into, and the stored order is shown.
TEST_P(OrderEditBillRuleTest, ABillMergedAwaySaysIntoWhichBill)
{
    const long order = storedOrder({{50, "AYRAN", 1, 2, 2, "30.00", "60.00"}});
    const long into = storedOrder({{51, "KOFTE", 1, 1, 1, "150.00", "150.00"}});
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Active_Order) VALUES ('M05', 'MASA 5', ?)"),
                 {qlonglong(into)});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Type = 1, ORH_Table_Code = 'M07' WHERE ORH_Sequence = ?"),
                 {qlonglong(order)});
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Lines.Set_Quantity(0, editor->Lines.Shown_Column(0, OrderQuantities::Shown_Quantity::First), 5);
    editor->Header.Note = QStringLiteral("Acısız");
    editor->Mark_Changed();
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9, ORH_Cancel_Reason = ? WHERE ORH_Sequence = ?"),
                 {CountedOrders::Merge_Reason(QStringLiteral("MASA 5")), qlonglong(order)});
    const QString before = snapshot();
    const OrderEditLogic::Result r = editor->Save_Order();
    EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
    EXPECT_TRUE(r.Reloaded);
    EXPECT_EQ(r.Message, OrderEditLogic::kMergedElsewhereText.arg(QStringLiteral("MASA 5 (Sipariş #%1)").arg(into)));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(editor->Header.Status, 9);
    EXPECT_EQ(editor->Header.Note, header("ORH_Note", order).toString());
    EXPECT_EQ(editor->Lines.Total(), M("60.00"));
    EXPECT_EQ(editor->Edit_State(), 1);

    // A bill merged into one that is no longer open is named by its table.
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
    const long other = storedOrder({{50, "AYRAN", 1, 1, 1, "30.00", "30.00"}});
    ASSERT_TRUE(editor->Load_Order(other));
    editor->Header.Note = QStringLiteral("Acılı");
    editor->Mark_Changed();
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9, ORH_Cancel_Reason = ? WHERE ORH_Sequence = ?"),
                 {CountedOrders::Merge_Reason(QStringLiteral("MASA 5")), qlonglong(other)});
    EXPECT_EQ(editor->Save_Order().Message, OrderEditLogic::kMergedElsewhereText.arg(QStringLiteral("MASA 5")));
}

ORDOLIN_ENGINE_TESTS(OrderEditBillRuleTest);

} // namespace
