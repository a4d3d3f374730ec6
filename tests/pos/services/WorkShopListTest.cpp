// Kitchen work orders on both engines: what a preparation stores, what a sheet lists and marks,
// which printers get a sheet, and what a failure leaves behind.
#include "AppSocketPeer.h"
#include "DbError.h"
#include "LostCommitAnswer.h"
#include "ModuleWorkShopList.h"
#include "OrderKitchenSheets.h"
#include "PdfPrinters.h"
#include "PrintLayoutSupport.h"
#include "PrintedPdf.h"
#include "PrivateCups.h"
#include "Regional.h"
#include "SalesFixture.h"
#include "TemplatePrinting.h"
#include "Worker.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

using Entry = ModuleWorkShopList::Snapshot_Entry;

// A stored row, as the tests compare them.
struct Stored {
    int sub;
    int unique;
    int revision;
    double quantity;
    double change;
    bool qtyChanged, propertyChanged, canceled, added;
    bool operator==(const Stored&) const = default;
};
void PrintTo(const Stored& s, std::ostream* os)
{
    *os << "{sub " << s.sub << ", id " << s.unique << ", rev " << s.revision << ", qty " << s.quantity << ", change "
        << s.change << ", q" << s.qtyChanged << " p" << s.propertyChanged << " c" << s.canceled << " n" << s.added
        << "}";
}

// One listed line of a sheet: its item text, quantities and mark, and the option rows below it.
struct Sheet_Line {
    QString item, portion, quantity, mark;
    QStringList options;
};

class WorkShopListTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        ctx->Data_Folder = files.path();
        ctx->Executable_Name = QStringLiteral("Tavlo");
        ctx->Profile.Units[0].FORMAT = QStringLiteral("#0");
        ctx->Profile.Units[1].FORMAT = QStringLiteral("#0.0");
        ctx->Profile.Units[2].FORMAT = QStringLiteral("#0.00");
        ctx->POS.Pay_Type_List[0].Name = QStringLiteral("Nakit");
        ctx->POS.Pay_Type_List[7].Name = QStringLiteral("Yemek Çeki");
        ctx->POS.Work_Order_Printing_Style = 2;
        ctx->POS.Work_Order_Printer = QStringLiteral("Mutfak");
        ctx->POS.Work_Order_Template = writeTemplate(QStringLiteral("IS_EMRI.PVF"), workOrderTemplate());
        ctx->POS.Print_Document_Settings[7].Copies = 1;

        category(QStringLiteral(".101"), QStringLiteral("101"));
        category(QStringLiteral(".102"), QStringLiteral("102"));
        category(QStringLiteral(".103"), QStringLiteral("103"));
        categoryPrinter(QStringLiteral(".101"), QStringLiteral("Mutfak"));
        categoryPrinter(QStringLiteral(".102"), QStringLiteral("Bar"));
        categoryPrinter(QStringLiteral(".103"), QStringLiteral("Yok"));
        item({.sequence = 1, .code = QStringLiteral("K1"), .category = QStringLiteral(".101"), .unit = 0});
        item({.sequence = 2, .code = QStringLiteral("K2"), .category = QStringLiteral(".101"), .unit = 1});
        item({.sequence = 3, .code = QStringLiteral("B3"), .category = QStringLiteral(".102"), .unit = 2});
        item({.sequence = 4, .code = QStringLiteral("Y4"), .category = QStringLiteral(".103"), .unit = 0});
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Subscriber_Code) "
                                    "VALUES (5, 'Ayşe Yılmaz', 'M.0005')"));

        makeModule();
    }
    void TearDown() override
    {
        module.reset();
        engine.reset();
        SalesTest::TearDown();
    }

    // The sheets go to PDF files of `installed` printers, or with `systemQueues` to the print
    // queues of the system.
    void makeModule(QStringList installed = {QStringLiteral("Mutfak"), QStringLiteral("Bar")}, bool systemQueues = false)
    {
        module.reset();
        printers = nullptr;
        if (systemQueues) {
            engine = std::make_unique<TemplatePrinting>();
        } else {
            auto pdf = std::make_unique<Pdf_Printers>(files.path(), std::move(installed));
            printers = pdf.get();
            engine = std::make_unique<TemplatePrinting>(std::move(pdf));
        }
        engine->Set_Wait_Ms(0);
        ModuleWorkShopList::Hooks hooks;
        hooks.Show_Message = [this](const QString& icon, const QString& text, int buttons) {
            messages << icon + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(buttons);
            if (whileBoxShown)
                whileBoxShown();
        };
        hooks.Show_Progress = [this] { progress << QStringLiteral("show"); };
        hooks.Hide_Progress = [this] { progress << QStringLiteral("hide"); };
        module = std::make_unique<ModuleWorkShopList>(*ctx, *engine, hooks);
    }

    static PrintTemplate::Template workOrderTemplate()
    {
        PrintTemplate::Template t;
        t.Form_Type = 6; // "WorkShopOrder"
        t.Fields.fill(PrintTemplate::Empty_Field());
        t.Fields[0] = textField(618, 5, 5, 80, 8);
        t.Fields[1] = textField(613, 5, 100, 40, 8);
        t.Fields[2] = textField(607, 20, 5, 90, 150);
        t.Fields[3] = textField(619, 20, 100, 40, 150);
        return t;
    }
    QString writeTemplate(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString writeTemplate(const QString& name, const PrintTemplate::Template& t)
    {
        return writeTemplate(name, PrintTemplate::Write(t));
    }

    void categoryPrinter(const QString& code, const QString& printer)
    {
        db().execute(QStringLiteral("UPDATE CATEGORIES SET CAT_WOPrinter = ? WHERE CAT_Code = ?"), {printer, code});
    }
    void order(int sequence, int status = 1, QVariant payMethod = 0)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type, ORH_Status, "
                                    "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                                    "ORH_Target_Hour, ORH_Target_Minute, ORH_PayMethod, ORH_Porter_Employee, "
                                    "ORH_Delivery_Address, ORH_Address_Description) "
                                    "VALUES (?, 5, 2, ?, ?, 9, 5, ?, 10, 30, ?, 0, 'Çiçek Sok. 3', 'Köşede')"),
                     {sequence, status, db().dialect().bindDate(QDate(2026, 12, 14)),
                      db().dialect().bindDate(QDate(2026, 12, 15)), payMethod});
    }
    void line(int order, int sub, int item, double qty2, int unique, double qty1 = 1)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                    "ORD_Qty_2, ORD_Unique_Identifier) VALUES (?, ?, ?, ?, ?, ?)"),
                     {order, sub, item, qty1, qty2, unique});
    }
    void quantity(int order, int sub, double qty2)
    {
        db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = ? WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = ?"),
                     {qty2, order, sub});
    }
    void removeLine(int order, int sub)
    {
        db().execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = ?"), {order, sub});
        db().execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence = ?"),
                     {order, sub});
    }
    void lineOption(int order, int lineSub, int sub, int index, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description) VALUES (?, ?, ?, ?, ?)"),
                     {order, lineSub, sub, index, description});
    }

    std::vector<Stored> stored(int order)
    {
        std::vector<Stored> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT WSL_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, "
                                                "WSL_Quantity, WSL_Qty_Change_Value, WSL_Qty_Changed, "
                                                "WSL_Property_Changed, WSL_Item_Canceled, WSL_Item_New_Added "
                                                "FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ? ORDER BY WSL_Sub_Sequence"),
                                 {order});
        while (q.next())
            out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(),
                           q.value(4).toDouble(), SqlDialect::readBool(q.value(5)), SqlDialect::readBool(q.value(6)),
                           SqlDialect::readBool(q.value(7)), SqlDialect::readBool(q.value(8))});
        return out;
    }
    QString storedMask(int order, int unique)
    {
        return db().scalar(QStringLiteral("SELECT WSL_Property_String FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ? "
                                          "AND WSL_Unique_Identifier = ?"),
                           {order, unique})
            .toString()
            .trimmed();
    }

    // The order's owed sheets: "sub owed|held categories[ told][ repeat]".
    QStringList owedRows(int order)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT WSO_Sub_Sequence, WSO_State, WSO_Categories, WSO_Told, WSO_Repeat "
                                                "FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ? ORDER BY WSO_Sub_Sequence"),
                                 {order});
        while (q.next())
            out << QString::number(q.value(0).toInt()) + (q.value(1).toInt() == 0 ? QStringLiteral(" owed ") : QStringLiteral(" held "))
                       + q.value(2).toString().split(QLatin1Char('\n')).join(QLatin1Char(','))
                       + (SqlDialect::readBool(q.value(3)) ? QStringLiteral(" told") : QString())
                       + (SqlDialect::readBool(q.value(4)) ? QStringLiteral(" repeat") : QString());
        return out;
    }

    // What the kitchen holds of the order as stored: "id xcount" per line, "id iptal" for one
    // told cancelled.
    QStringList kitchenHas(int order)
    {
        QStringList out;
        for (const Stored& r : stored(order))
            out << QString::number(r.unique)
                       + (r.canceled ? QStringLiteral(" iptal") : QStringLiteral(" x") + QString::number(r.quantity));
        return out;
    }
    // The changed lines of a sheet: "code mark".
    static QStringList changes(const Work_Order_Sheet& sheet)
    {
        QStringList out;
        for (const Work_Order_Sheet::Row& r : sheet.Rows) {
            if (r.Added)
                out << r.User_Code + QStringLiteral(" YENI");
            else if (r.Canceled)
                out << r.User_Code + QStringLiteral(" IPTAL");
            else if (r.Qty_Changed)
                out << r.User_Code + QStringLiteral(" MIK ") + QString::number(r.Change);
            else if (r.Property_Changed)
                out << r.User_Code + QStringLiteral(" OZL");
        }
        return out;
    }

    // The engine's values of row 0 by code.
    QString header(int code) const
    {
        for (const auto& v : engine->Values())
            if (v.Code == code && v.Row == 0)
                return v.Value;
        return QStringLiteral("<none>");
    }
    // The lines of the sheet the engine holds, in row order.
    std::vector<Sheet_Line> sheet() const
    {
        std::map<int, std::map<int, QString>> rows;
        for (const auto& v : engine->Values())
            if (v.Row > 0)
                rows[v.Row][v.Code] = v.Value;
        std::vector<Sheet_Line> out;
        for (auto& [row, fields] : rows) {
            if (fields.count(619)) {
                out.push_back({fields[607], fields[608], fields[609], fields[619], {}});
            } else if (!out.empty()) {
                out.back().options << fields[607];
            }
        }
        return out;
    }
    QStringList marks() const
    {
        QStringList out;
        for (const Sheet_Line& l : sheet())
            out << l.item + QStringLiteral(" = ") + l.mark;
        return out;
    }
    // The text of a printed file.
    static QString printedText(const QString& file)
    {
        QStringList words;
        for (const Pdf_Word& w : pdfWords(file))
            words << w.text;
        return words.join(QLatin1Char(' '));
    }
    // The printers that got a sheet, in order.
    QStringList printedOn() const
    {
        QStringList out;
        for (const QString& f : printers->files)
            out << QFileInfo(f).completeBaseName().section(QLatin1Char('-'), 1);
        return out;
    }
    QString logText() const
    {
        QFile f(QDir(files.path()).filePath(QStringLiteral("TAVLO.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir files;
    std::unique_ptr<TemplatePrinting> engine;
    std::unique_ptr<ModuleWorkShopList> module;
    Pdf_Printers* printers = nullptr;
    QStringList messages;
    std::function<void()> whileBoxShown; // what the event loop runs while a box waits for a person
    QStringList progress;
};

// The first save of a new order with three lines in two categories: a sheet per category, every
// line new and without a revision.
TEST_P(WorkShopListTest, FirstSaveSendsEveryLineAsNewOnASheetPerCategory)
{
    order(100);
    line(100, 1, 1, 2, 7001);
    line(100, 2, 3, 1, 7002);
    line(100, 3, 2, 1, 7003);
    module->Prepare_Work_Orders(100, false);
    EXPECT_EQ(stored(100), (std::vector<Stored>{{0, 7001, 0, 2, 0, false, false, false, true},
                                                 {1, 7002, 0, 1, 0, false, false, false, true},
                                                 {2, 7003, 0, 1, 0, false, false, false, true}}));

    const ModuleWorkShopList::Print_Result r = module->Print_Work_Orders(100, false, true);
    EXPECT_EQ(r.Sheets_Printed, 2);
    EXPECT_TRUE(r.Failed_Printers.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(progress, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    ASSERT_EQ(printedOn(), (QStringList{QStringLiteral("Mutfak"), QStringLiteral("Bar")}));
    const QString kitchen = printedText(printers->files[0]);
    const QString bar = printedText(printers->files[1]);
    EXPECT_TRUE(kitchen.contains(QStringLiteral("K1-Ürün K1"))) << kitchen.toStdString();
    EXPECT_TRUE(kitchen.contains(QStringLiteral("K2-Ürün K2"))) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(QStringLiteral("B3"))) << kitchen.toStdString();
    EXPECT_EQ(kitchen.count(QStringLiteral("YENI")), 2) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(QLatin1Char('('))) << kitchen.toStdString();
    EXPECT_TRUE(bar.contains(QStringLiteral("B3-Ürün B3 YENI"))) << bar.toStdString();
    EXPECT_FALSE(bar.contains(QStringLiteral("K1"))) << bar.toStdString();
}

// One order saved again and again: the stored revision and flags of its lines and the marks of
// the sheet after each save (the one-printer style lists every changed line).
TEST_P(WorkShopListTest, EachSaveStoresAndMarksTheChangesSinceTheLastSheet)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(200);
    line(200, 1, 1, 2, 8001);
    line(200, 2, 2, 1, 8002);
    lineOption(200, 2, 1, 3, QStringLiteral("Acılı"));
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<Stored> rows;
        QStringList marks;
    };
    const Step steps[] = {
        {"first save", [] {},
         {{0, 8001, 0, 2, 0, false, false, false, true}, {1, 8002, 0, 1, 0, false, false, false, true}},
         {"K1-Ürün K1 = YENI", "K2-Ürün K2 = YENI"}},
        {"nothing changed: no sheet", [] {},
         {{0, 8001, 0, 2, 0, false, false, false, false}, {1, 8002, 0, 1, 0, false, false, false, false}},
         {}},
        {"quantity 2 to 3", [&] { quantity(200, 1, 3); },
         {{0, 8001, 1, 3, 1, true, false, false, false}, {1, 8002, 0, 1, 0, false, false, false, false}},
         {"K1-Ürün K1 (1) = MIK: +1"}},
        {"quantity 3 to 1", [&] { quantity(200, 1, 1); },
         {{0, 8001, 2, 1, -2, true, false, false, false}, {1, 8002, 0, 1, 0, false, false, false, false}},
         {"K1-Ürün K1 (2) = MIK: -2"}},
        {"options and quantity together", [&] {
             quantity(200, 2, 2);
             lineOption(200, 2, 2, 5, QStringLiteral("Soğansız"));
         },
         {{0, 8001, 2, 1, 0, false, false, false, false}, {1, 8002, 2, 2, 1, true, true, false, false}},
         {"K2-Ürün K2 (2) = OZL.DEG."}},
        {"a line deleted", [&] { removeLine(200, 1); },
         {{0, 8001, 3, 1, 0, false, false, true, false}, {1, 8002, 2, 2, 0, false, false, false, false}},
         {"K1-Ürün K1 (3) = IPTAL"}},
        {"the deleted line is gone the next time", [&] { line(200, 3, 3, 4, 8003); },
         {{1, 8002, 2, 2, 0, false, false, false, false}, {2, 8003, 0, 4, 0, false, false, false, true}},
         {"B3-Ürün B3 = YENI"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        module->Prepare_Work_Orders(200, false);
        EXPECT_EQ(stored(200), step.rows);
        printers->files.clear();
        const auto r = module->Print_Work_Orders(200, false, false);
        EXPECT_EQ(marks(), step.marks);
        EXPECT_EQ(r.Sheets_Printed, step.marks.isEmpty() ? 0 : 1);
        EXPECT_EQ(printers->files.size(), step.marks.isEmpty() ? 0 : 1);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The mask has a "1" for each option index from 1 to 64; any other index is left out.
TEST_P(WorkShopListTest, OptionMaskKeepsIndexesOneToSixtyFour)
{
    order(300);
    line(300, 1, 1, 1, 9001);
    const int indexes[] = {1, 64, 65, 0, -3, 10};
    int sub = 0;
    for (int index : indexes)
        lineOption(300, 1, ++sub, index, QStringLiteral("Seçenek %1").arg(index));
    module->Prepare_Work_Orders(300, false);
    QString expected(64, QLatin1Char('0'));
    expected[0] = expected[63] = expected[9] = QLatin1Char('1');
    EXPECT_EQ(storedMask(300, 9001), expected);
    EXPECT_EQ(module->Snapshot()[0].Property_String, expected);

    // Index 65 taken away: the mask is the same, so nothing is sent again.
    db().execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Property_Index = 65"));
    module->Prepare_Work_Orders(300, false);
    EXPECT_EQ(stored(300), (std::vector<Stored>{{0, 9001, 0, 1, 0, false, false, false, false}}));
}

// The option rows of a listed line follow it, and the quantities follow the item's unit.
TEST_P(WorkShopListTest, SheetListsOptionsBelowTheirLineAndQuantitiesByUnit)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(400);
    line(400, 1, 1, 3, 9101, 1);   // pieces: a range with buttons
    line(400, 2, 2, 2, 9102, 1.5); // portions: a list with buttons
    line(400, 3, 3, 4, 9103, 2);   // slices: no buttons
    lineOption(400, 2, 1, 1, QStringLiteral("Acılı"));
    lineOption(400, 2, 2, 2, QStringLiteral("Bol soslu"));
    module->Prepare_Work_Orders(400, false);
    ASSERT_TRUE(engine->Load_Template(ctx->POS.Work_Order_Template));
    ASSERT_TRUE(module->Fill_Work_Order(400, ModuleWorkShopList::kNoCategoryFilter));
    const std::vector<Sheet_Line> lines = sheet();
    ASSERT_EQ(lines.size(), 3u);
    struct Expected {
        const char* portion;
        const char* quantity;
        QStringList options;
    };
    // A line of a unit without buttons reads as every other line that is no portion: its amount
    // (2 × 4) under "Adet".
    const Expected expected[] = {{"", "3", {}},
                                 {"1,5", "2", {QStringLiteral("     -Acılı"), QStringLiteral("     -Bol soslu")}},
                                 {"", "8,00", {}}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].portion, QString::fromUtf8(expected[i].portion));
        EXPECT_EQ(lines[i].quantity, QString::fromUtf8(expected[i].quantity));
        EXPECT_EQ(lines[i].options, expected[i].options);
    }
    // Rows: line 1 at 1, line 2 at 2 with its options at 3 and 4, line 3 at 5.
    std::vector<int> itemRows;
    for (const auto& v : engine->Values())
        if (v.Code == 607)
            itemRows.push_back(v.Row);
    EXPECT_EQ(itemRows, (std::vector<int>{1, 2, 3, 4, 5}));
    for (const auto& v : engine->Values()) {
        if (v.Code == 610) {
            EXPECT_EQ(v.Value, QStringLiteral("0"));
        }
    }
}

// The header of a sheet: dates, times, customer, telephone, payment, numbers, courier and the
// cancellation note.
TEST_P(WorkShopListTest, HeaderFields)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (77, 'Kurye Ali', 1)"));
    struct Case {
        const char* name;
        QVariant payMethod;
        int status;
        const char* phone; // a call's number, or nullptr for none
        int callType;
        const char* payText;
        const char* phoneText;
        const char* cancelText;
    };
    const Case cases[] = {
        {"cash, a call of type 0", 0, 1, "05321234567", 0, "Nakit", "(532) 123 45 67", ""},
        {"type 7, a call of another type: the customer's number", 7, 1, "05321234567", 2, "Yemek Çeki",
         "(212) 555 66 77", ""},
        {"type 8 prints --", 8, 1, nullptr, 0, "--", "(212) 555 66 77", ""},
        {"no type", QVariant(), 9, nullptr, 0, "--", "(212) 555 66 77", "İPTAL EDİLDİ"},
    };
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (5, 1, '02125556677')"));
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (5, 0, '02125556677')"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date) VALUES (490, 5, ?)"),
                 {db().dialect().bindDate(QDate(2026, 12, 14))});
    int sequence = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++sequence;
        order(sequence, c.status, c.payMethod);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = 77 WHERE ORH_Sequence = ?"), {sequence});
        if (c.phone)
            db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Call_Type, "
                                        "CAL_Telekom_ID) VALUES (?, ?, ?, ?)"),
                         {sequence, sequence, c.callType, QString::fromUtf8(c.phone)});
        line(sequence, 1, 1, 1, sequence * 10);
        module->Prepare_Work_Orders(sequence, false);
        ASSERT_TRUE(engine->Load_Template(ctx->POS.Work_Order_Template));
        EXPECT_TRUE(module->Fill_Work_Order(sequence, ModuleWorkShopList::kNoCategoryFilter));
        EXPECT_EQ(header(601), Regional::Short_Date(QDate(2026, 12, 14)));
        EXPECT_EQ(header(602), QStringLiteral("09:05"));
        EXPECT_EQ(header(603), QStringLiteral("Ayşe Yılmaz"));
        EXPECT_EQ(header(604), QString::fromUtf8(c.phoneText));
        EXPECT_EQ(header(605), QStringLiteral("Çiçek Sok. 3"));
        EXPECT_EQ(header(606), QStringLiteral("Köşede"));
        EXPECT_EQ(header(612), QString::fromUtf8(c.payText));
        EXPECT_EQ(header(613), QString::number(sequence));
        EXPECT_EQ(header(614), QString::number(sequence - 490 + 1));
        EXPECT_EQ(header(615), Regional::Short_Date(QDate(2026, 12, 15)));
        EXPECT_EQ(header(616), QStringLiteral("10:30"));
        EXPECT_EQ(header(617), QStringLiteral("Kurye Ali"));
        EXPECT_EQ(header(618), QString::fromUtf8(c.cancelText));
        EXPECT_EQ(header(611), QStringLiteral("<none>"));
    }
}

// The waiter or courier field names the order's courier, or a table bill's waiter; an order
// without one (0 is the administrator's sequence too) or with an employee who is neither
// leaves it empty.
TEST_P(WorkShopListTest, CourierFieldIsEmptyWithoutACourier)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (0, 'Administrator', 0) "
                                "ON CONFLICT (EMP_Sequence) DO UPDATE SET EMP_Name = excluded.EMP_Name, "
                                "EMP_Is_Porter = excluded.EMP_Is_Porter"));
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (77, 'Kurye Ali', 1)"));
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (78, 'Garson Can', 0)"));
    struct Case {
        const char* name;
        QVariant porter;
        const char* table;
        const char* shown;
    };
    const Case cases[] = {
        {"no courier (0)", 0, "", ""},
        {"no courier (0) on a table bill", 0, "M01", ""},
        {"no courier (null)", QVariant(), "", ""},
        {"a courier", 77, "", "Kurye Ali"},
        {"a courier on a table bill", 77, "M01", "Kurye Ali"},
        {"an employee who is no courier", 78, "", ""},
        {"a table bill's waiter", 78, "M01", "Garson Can"},
        {"a missing employee", 99, "M01", ""},
    };
    int sequence = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++sequence;
        order(sequence, 1, 0);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = ?, ORH_Table_Code = ? WHERE ORH_Sequence = ?"),
                     {c.porter, QString::fromUtf8(c.table), sequence});
        line(sequence, 1, 1, 1, sequence * 10);
        module->Prepare_Work_Orders(sequence, false);
        ASSERT_TRUE(engine->Load_Template(ctx->POS.Work_Order_Template));
        EXPECT_TRUE(module->Fill_Work_Order(sequence, ModuleWorkShopList::kNoCategoryFilter));
        EXPECT_EQ(header(617), QString::fromUtf8(c.shown));
    }
}

// A cancelled order keeps its stored rows and prints a sheet of every stored line marked
// "IPTAL", even when its last save changed nothing.
TEST_P(WorkShopListTest, CancelledOrderPrintsEveryStoredLineAsCancelled)
{
    order(600);
    line(600, 1, 1, 2, 6001);
    line(600, 2, 3, 1, 6002);
    line(600, 3, 2, 1, 6003);
    module->Prepare_Work_Orders(600, false);
    module->Prepare_Work_Orders(600, false); // the last save changed nothing
    const std::vector<Stored> before = stored(600);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9 WHERE ORH_Sequence = 600"));

    makeModule(); // another window: the snapshot in memory is not this order's
    module->Prepare_Work_Orders(600, true);
    EXPECT_EQ(stored(600), before);
    const auto r = module->Print_Work_Orders(600, true, false);
    EXPECT_EQ(r.Sheets_Printed, 2);
    ASSERT_EQ(printedOn(), (QStringList{QStringLiteral("Mutfak"), QStringLiteral("Bar")}));
    const QString kitchen = printedText(printers->files[0]);
    EXPECT_TRUE(kitchen.contains(QStringLiteral("İPTAL EDİLDİ"))) << kitchen.toStdString();
    EXPECT_EQ(kitchen.count(QStringLiteral("IPTAL")), 2) << kitchen.toStdString();
    EXPECT_EQ(marks(), (QStringList{QStringLiteral("B3-Ürün B3 = IPTAL")})); // the last sheet, the bar's

    // A print without a preparation (from another window) takes the order's stored rows too.
    makeModule();
    EXPECT_EQ(module->Print_Work_Orders(600, true, false).Sheets_Printed, 2);
}

// A sheet goes out exactly when it lists a changed line of its category, wherever that line
// stands among the stored rows.
TEST_P(WorkShopListTest, OnlyCategoriesWithAChangedLineGetASheet)
{
    order(700);
    line(700, 1, 3, 1, 7101); // bar
    line(700, 2, 1, 1, 7102); // kitchen
    line(700, 3, 1, 1, 7103); // kitchen, the last row
    module->Prepare_Work_Orders(700, false);
    module->Print_Work_Orders(700, false, false);
    EXPECT_EQ(printedOn(), (QStringList{QStringLiteral("Bar"), QStringLiteral("Mutfak")}));

    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList printed;
    };
    const Case cases[] = {
        {"the first row changed", [&] { quantity(700, 1, 2); }, {QStringLiteral("Bar")}},
        {"a middle row changed", [&] { quantity(700, 2, 2); }, {QStringLiteral("Mutfak")}},
        {"nothing changed", [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        printers->files.clear();
        module->Prepare_Work_Orders(700, false);
        module->Print_Work_Orders(700, false, false);
        EXPECT_EQ(printedOn(), c.printed);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// A printer that is not installed is listed once all sheets were tried; the others print; a
// category without a printer gets no sheet and no line; in server mode the list goes to the log.
TEST_P(WorkShopListTest, MissingPrinterIsListedWhileTheOthersPrint)
{
    categoryPrinter(QStringLiteral(".101"), QStringLiteral("Sıcak Mutfak  "));
    order(800);
    line(800, 1, 1, 1, 8101);
    line(800, 2, 3, 1, 8102);
    line(800, 3, 4, 1, 8103); // category printer "Yok"
    module->Prepare_Work_Orders(800, false);
    const auto r = module->Print_Work_Orders(800, false, true);
    EXPECT_EQ(r.Sheets_Printed, 1);
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Bar")});
    EXPECT_EQ(r.Failed_Printers, QStringList{QStringLiteral("Sıcak Mutfak")});
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Poor.Png|Aşağıdaki yazıcılara İş emri basımı gerçekleştirilemedi! Lütfen yazıcı "
                            "bağlantılarını, yazıcının on-line olduğunu ve ulaşılabilir durumda olduğunu kontrol "
                            "edin.\n\nSıcak Mutfak\n|4")});
    EXPECT_EQ(progress, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));

    // The no-printer names of a category, and of the one-printer setting.
    for (const char* none : {"", "  ", "Seçilmedi", "Yok", "Not Selected"}) {
        SCOPED_TRACE(none);
        categoryPrinter(QStringLiteral(".101"), QString::fromUtf8(none));
        messages.clear();
        printers->files.clear();
        ctx->POS.Work_Order_Printing_Style = 2;
        EXPECT_EQ(module->Print_Work_Orders(800, false, false).Sheets_Printed, 1);
        ctx->POS.Work_Order_Printing_Style = 1;
        ctx->POS.Work_Order_Printer = QString::fromUtf8(none);
        EXPECT_EQ(module->Print_Work_Orders(800, false, false).Sheets_Printed, 0);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Bar")});
    }

    // The one-printer style with a printer that is not installed.
    ctx->POS.Work_Order_Printer = QStringLiteral("Arka Mutfak");
    messages.clear();
    ctx->Server_Mode = true;
    const auto server = module->Print_Work_Orders(800, false, false);
    EXPECT_EQ(server.Failed_Printers, QStringList{QStringLiteral("Arka Mutfak")});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("ModuleWorkShopList.Print_Work_Orders"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Arka Mutfak"))) << logText().toStdString();
}

// A printer that is installed but refuses the job is listed like a missing one.
TEST_P(WorkShopListTest, RefusedJobIsListedAsAFailure)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(850);
    line(850, 1, 1, 1, 8501);
    module->Prepare_Work_Orders(850, false);
    printers->m_folder = QDir(files.path()).filePath(QStringLiteral("yok/yok")); // PDF cannot be written
    const auto r = module->Print_Work_Orders(850, false, false);
    EXPECT_EQ(r.Sheets_Printed, 0);
    EXPECT_EQ(r.Failed_Printers, QStringList{QStringLiteral("Mutfak")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Poor.Png|"))) << messages[0].toStdString();
}

// What a save owes the kitchen is written with it (one row per sheet, with the printers still
// owed) and goes when the printers took it; nothing to print owes nothing.
TEST_P(WorkShopListTest, OwedSheetIsWrittenWithTheSaveAndClearedOncePrinted)
{
    order(1650);
    line(1650, 1, 1, 2, 16501);
    line(1650, 2, 3, 1, 16502);
    line(1650, 3, 4, 1, 16503); // its category prints nowhere
    const auto sheet = module->Prepare_Work_Orders(1650, false);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(owedRows(1650), QStringList{QStringLiteral("1 owed .101,.102")});
    EXPECT_EQ(sheet->Printers, (QStringList{QStringLiteral("Mutfak"), QStringLiteral("Bar")}));

    const auto r = module->Print_Work_Orders(*sheet, false);
    EXPECT_EQ(r.Sheets_Printed, 2);
    EXPECT_FALSE(r.Owed);
    EXPECT_TRUE(owedRows(1650).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // Printed once: the sweep finds nothing, and the sheet in memory is not printed again.
    EXPECT_EQ(module->Print_Owed(), 0);
    EXPECT_TRUE(module->Print_Work_Orders(*sheet, false).Taken_Elsewhere);
    EXPECT_EQ(printedOn(), (QStringList{QStringLiteral("Mutfak"), QStringLiteral("Bar")}));

    // A save that changed nothing, and one with no printer chosen, owe nothing.
    EXPECT_TRUE(module->Prepare_Work_Orders(1650, false));
    EXPECT_TRUE(owedRows(1650).isEmpty());
    ctx->POS.Work_Order_Printing_Style = 1;
    ctx->POS.Work_Order_Printer = QStringLiteral("Seçilmedi");
    quantity(1650, 1, 3);
    EXPECT_TRUE(module->Prepare_Work_Orders(1650, false));
    EXPECT_TRUE(owedRows(1650).isEmpty());
}

// A printer that refused its sheet gets it, untouched and in order, once it takes jobs again,
// from the sweep and without anyone touching the bill; the refusal is said once, naming the
// printer; the printers that took theirs are not sent it again, and the next save's sheet
// holds only its own change.
TEST_P(WorkShopListTest, ASheetARefusingPrinterMissedGoesOutUntouchedWhenItTakesJobs)
{
    order(1700);
    line(1700, 1, 1, 1, 17001);
    line(1700, 2, 3, 1, 17002);
    makeModule({QStringLiteral("Mutfak")}); // the bar refuses
    const auto first = module->Prepare_Work_Orders(1700, false);
    ASSERT_TRUE(first);
    auto r = module->Print_Work_Orders(*first, false);
    EXPECT_EQ(r.Failed_Printers, QStringList{QStringLiteral("Bar")});
    EXPECT_TRUE(r.Owed);
    EXPECT_EQ(r.Owed_Printers, QStringList{QStringLiteral("Bar")});
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Mutfak")});
    EXPECT_EQ(owedRows(1700), QStringList{QStringLiteral("1 owed .102 told")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Poor.Png|Sipariş kaydedildi; iş emri aşağıdaki yazıcılara "
                                                      "basılamadı.")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\n\nBar\n"))) << messages[0].toStdString();
    // The lines are sent or owed: the next comparison does not list them again.
    EXPECT_EQ(kitchenHas(1700), (QStringList{QStringLiteral("17001 x1"), QStringLiteral("17002 x1")}));

    // Still refusing: the sweeps print nothing and say nothing more; a raise meanwhile is a
    // sheet of its own, owed behind the first.
    EXPECT_EQ(module->Print_Owed(), 0);
    quantity(1700, 2, 3);
    const auto second = module->Prepare_Work_Orders(1700, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(changes(*second), QStringList{QStringLiteral("B3 MIK 2")});
    module->Print_Work_Orders(*second, false);
    EXPECT_EQ(module->Print_Owed(), 0);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(owedRows(1700), (QStringList{QStringLiteral("1 owed .102 told"), QStringLiteral("2 owed .102 told")}));

    // The bar takes jobs again: both sheets, in order, with their own reading.
    makeModule();
    messages.clear();
    EXPECT_EQ(module->Print_Owed(), 2);
    EXPECT_EQ(printedOn(), (QStringList{QStringLiteral("Bar"), QStringLiteral("Bar")}));
    EXPECT_TRUE(printedText(printers->files[0]).contains(QStringLiteral("B3-Ürün B3 YENI")))
        << printedText(printers->files[0]).toStdString();
    EXPECT_FALSE(printedText(printers->files[0]).contains(QStringLiteral("K1")));
    EXPECT_FALSE(printedText(printers->files[0]).contains(QStringLiteral("TEKRAR")));
    EXPECT_EQ(marks(), QStringList{QStringLiteral("B3-Ürün B3 (1) = MIK: +2")});
    EXPECT_TRUE(owedRows(1700).isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // The next save prints its own change only.
    quantity(1700, 1, 2);
    const auto third = module->Prepare_Work_Orders(1700, false);
    ASSERT_TRUE(third);
    EXPECT_EQ(changes(*third), QStringList{QStringLiteral("K1 MIK 1")});
}

// The server hangs right after answering the save's COMMIT: the sheet cannot be taken, so it
// stays owed, and the writer says the order is stored and its sheet owed to the printer; once
// the server answers, the sweep prints it, untouched, with nobody touching the bill.
TEST_P(WorkShopListTest, ASheetTheServerHungBeforeIsOwedAndSaidThenPrintedWhenItAnswers)
{
    LostCommitAnswer lost(testDb().settings());
    if (!lost.server())
        GTEST_SKIP() << "only a server hangs after its answer";
    ctx->POS.Work_Order_Printing_Style = 1;
    order(1720);
    line(1720, 1, 1, 2, 17201);
    ctx->DB_Connection = Database::open(lost.through());
    makeModule();
    std::shared_ptr<const Work_Order_Sheet> sheet;
    lost.arm(ctx->db(), LostCommitAnswer::How::Answered_Then_Hang);
    ctx->db().runTransaction([&] { sheet = module->Prepare_Work_Orders(1720, false); });
    ASSERT_TRUE(sheet);
    EXPECT_EQ(lost.lost(), 1);

    const auto r = module->Print_Work_Orders(*sheet, true);
    EXPECT_TRUE(r.Owed);
    EXPECT_TRUE(r.Database_Failed);
    EXPECT_EQ(r.Owed_Printers, QStringList{QStringLiteral("Mutfak")});
    EXPECT_EQ(r.Sheets_Printed, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Poor.Png|Sipariş kaydedildi; iş emri aşağıdaki yazıcılara "
                                                      "basılamadı. Yazıcı ve veri tabanı yeniden cevap verdiğinde "
                                                      "kendiliğinden basılacak.\n\nMutfak\n")))
        << messages[0].toStdString();
    EXPECT_TRUE(printers->files.isEmpty());
    // Still hung: a sweep prints nothing and says nothing.
    EXPECT_EQ(module->Print_Owed(), 0);
    EXPECT_EQ(messages.size(), 1);

    lost.resume();
    EXPECT_EQ(owedRows(1720), QStringList{QStringLiteral("1 owed =Mutfak")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return module->Print_Owed() == 1; }, 60000)) << "printed once the server answers";
    EXPECT_EQ(marks(), QStringList{QStringLiteral("K1-Ürün K1 = YENI")});
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Mutfak")});
    EXPECT_TRUE(owedRows(1720).isEmpty());
    EXPECT_EQ(module->Print_Owed(), 0);
    EXPECT_EQ(messages.size(), 1);
}

// The box that says a sheet is owed waits for the cashier; the sweep, which runs meanwhile on
// the box's event loop, prints the sheet once the server answers, before anyone closes the box.
TEST_P(WorkShopListTest, AnOwedSheetIsPrintedWhileItsBoxWaitsForTheCashier)
{
    LostCommitAnswer lost(testDb().settings());
    if (!lost.server())
        GTEST_SKIP() << "only a server hangs after its answer";
    ctx->POS.Work_Order_Printing_Style = 1;
    order(1730);
    line(1730, 1, 1, 2, 17301);
    ctx->DB_Connection = Database::open(lost.through());
    makeModule();
    std::shared_ptr<const Work_Order_Sheet> sheet;
    lost.arm(ctx->db(), LostCommitAnswer::How::Answered_Then_Hang);
    ctx->db().runTransaction([&] { sheet = module->Prepare_Work_Orders(1730, false); });
    ASSERT_TRUE(sheet);

    int printedUnderTheBox = 0;
    whileBoxShown = [&] {
        lost.resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return (printedUnderTheBox += module->Print_Owed()) > 0; }, 60000))
            << "printed while the box is open";
    };
    const auto r = module->Print_Work_Orders(*sheet, true);
    whileBoxShown = nullptr;
    EXPECT_TRUE(r.Owed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(printedUnderTheBox, 1);
    EXPECT_EQ(marks(), QStringList{QStringLiteral("K1-Ürün K1 = YENI")});
    EXPECT_TRUE(owedRows(1730).isEmpty());
}

// A program stopped between its commit and its print: the next program (a new work list on
// a new context) finds the sheet owed and prints it with the ordinary reading.
TEST_P(WorkShopListTest, WhatAStoppedProgramOwedIsPrintedAfterTheRestart)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(1750);
    line(1750, 1, 1, 2, 17501);
    line(1750, 2, 3, 1, 17502);
    ASSERT_TRUE(module->Prepare_Work_Orders(1750, false));
    // No print: the program stopped here.
    makeModule();
    EXPECT_EQ(module->Print_Owed(), 1);
    EXPECT_EQ(marks(), (QStringList{QStringLiteral("K1-Ürün K1 = YENI"), QStringLiteral("B3-Ürün B3 = YENI")}));
    EXPECT_EQ(header(618), QString());
    EXPECT_TRUE(owedRows(1750).isEmpty());
    EXPECT_EQ(module->Print_Owed(), 0);
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Mutfak")});
}

// A sheet being printed by another program is left to it while that program runs; one whose
// program is gone is printed again, with "TEKRAR" where the cook reads it, since its queue may
// have taken it before the program stopped. Its own hold (a taking whose answer came too late)
// is printed plainly.
TEST_P(WorkShopListTest, ASheetHeldByAProgramGoneIsPrintedAgainWithTekrar)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    const KitchenWorkList::Claimant self = module->Identity;
    const qint64 parent = qint64(getppid());
    struct Case {
        const char* name;
        KitchenWorkList::Claimant holder;
        int ageSeconds;
        bool printed, repeat;
    };
    const Case cases[] = {
        {"a running program here", {self.Host, parent, KitchenWorkList::Process_Start(parent)}, 0, false, false},
        {"a running program here, held long", {self.Host, parent, KitchenWorkList::Process_Start(parent)}, 3600, false,
         false},
        {"a program here that ended", {self.Host, 999999999, QStringLiteral("1")}, 0, true, true},
        {"its number taken by another process", {self.Host, parent, QStringLiteral("1")}, 0, true, true},
        {"another machine, a fresh hold", {QStringLiteral("kasa2 x pid:[1]"), 77, QStringLiteral("5")}, 10, false, false},
        {"another machine, an old hold", {QStringLiteral("kasa2 x pid:[1]"), 77, QStringLiteral("5")}, 600, true, true},
        {"this program's own", self, 0, true, false},
    };
    int o = 1760;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++o;
        order(o);
        line(o, 1, 1, 1, o * 10);
        ASSERT_TRUE(module->Prepare_Work_Orders(o, false));
        db().execute(QStringLiteral("UPDATE WORKSHOPOWED SET WSO_State = 1, WSO_Claim_Host = ?, WSO_Claim_Pid = ?, "
                                    "WSO_Claim_Start = ?, WSO_Claim_Time = ? WHERE WSO_Order_Sequence = ?"),
                     {c.holder.Host, c.holder.Pid, c.holder.Start,
                      db().dialect().bindDateTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds)), o});
        printers->files.clear();
        engine->Initialize_Values_List();
        EXPECT_EQ(module->Print_Owed(o), c.printed ? 1 : 0);
        EXPECT_EQ(owedRows(o).isEmpty(), c.printed);
        if (!c.printed)
            continue;
        const QString mark = QStringLiteral("K1-Ürün K1 = ") + (c.repeat ? QStringLiteral("TEKRAR YENI") : QStringLiteral("YENI"));
        EXPECT_EQ(marks(), QStringList{mark});
        EXPECT_EQ(header(618), c.repeat ? QStringLiteral("TEKRAR") : QString());
        EXPECT_EQ(printedText(printers->files.value(0)).contains(QStringLiteral("TEKRAR")), c.repeat);
    }
}

// Two programs finding one owed sheet at once: only one takes it, so it prints once, on the
// printer it was owed to.
TEST_P(WorkShopListTest, TwoListsFindingOneOwedSheetPrintItOnce)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(1780);
    line(1780, 1, 1, 1, 17801);
    ASSERT_TRUE(module->Prepare_Work_Orders(1780, false));
    auto otherEngine = std::make_unique<TemplatePrinting>(
        std::make_unique<Pdf_Printers>(files.path(), QStringList{QStringLiteral("Mutfak")}));
    otherEngine->Set_Wait_Ms(0);
    TavloContext other;
    other.DB_Connection = testDb().openAnother();
    other.Data_Folder = ctx->Data_Folder;
    other.POS = ctx->POS;
    // Its own one-printer setting names another printer: the sheet goes where it was owed.
    other.POS.Work_Order_Printer = QStringLiteral("Bar");
    ModuleWorkShopList second(other, *otherEngine);
    second.Identity.Pid = qint64(getppid());
    second.Identity.Start = KitchenWorkList::Process_Start(second.Identity.Pid);

    // Both read it owed; the second takes and prints it first.
    const auto seenHere = module->Read_Owed(1780);
    ASSERT_EQ(seenHere.size(), 1u);
    EXPECT_EQ(second.Print_Owed(1780), 1);
    EXPECT_FALSE(module->Claim(seenHere[0], false));
    EXPECT_EQ(module->Print_Owed(1780), 0);
    EXPECT_TRUE(printers->files.isEmpty());
}

// Programs sweeping one database at once, on their own printers: every owed sheet is printed
// by exactly one of them.
TEST_P(WorkShopListTest, TwoProgramsSweepingAtOncePrintEachSheetOnce)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    const int sheets = 12;
    for (int o = 1800; o < 1800 + sheets; ++o) {
        order(o);
        line(o, 1, 1, 1, o * 10);
        ASSERT_TRUE(module->Prepare_Work_Orders(o, false));
    }
    std::vector<std::unique_ptr<QProcess>> programs;
    QStringList folders;
    for (int p = 0; p < 2; ++p) {
        folders << QDir(files.path()).filePath(QStringLiteral("p%1").arg(p));
        ASSERT_TRUE(QDir().mkpath(folders.last()));
        programs.push_back(Worker::startProgram(QStringLiteral(WORK_ORDERS_WORKER),
                                                {Worker::databaseArg(testDb()), QStringLiteral("sweep"),
                                                 folders.last(), ctx->POS.Work_Order_Template}));
    }
    int printed = 0;
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    for (const QString& folder : folders)
        printed += int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    EXPECT_EQ(printed, sheets);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM WORKSHOPOWED")).toInt(), 0);
}

// A queue that refuses jobs (cupsreject) loses a sheet without a word from the print support:
// for a till's save, a handheld's execution, the editor's and a web change alike, the order is
// said stored and its sheet owed, where the writer shows its problems (the handheld server, which
// shows no box, on the waiter's page) and in the log, naming the printer; the sheet
// stays owed and goes out from the sweep once the queue takes jobs again, nobody touching the
// bill, and the next save sends only its own change.
TEST_P(WorkShopListTest, AQueueRefusingJobsMissesNothingForAnyWriter)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer kitchen;
    ASSERT_TRUE(kitchen.listening());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Mutfak"), kitchen.deviceUri()), QString());
    ctx->POS.Work_Order_Printing_Style = 1;
    makeModule({}, true);
    ModulePreferences::Decoded_Preferences& d = ctx->Decoded;
    d.Work_Order_Printing_Style = 1;
    d.Work_Order_Printer = QStringLiteral("Mutfak");
    d.Print_Document_Settings[7].Template_Path = ctx->POS.Work_Order_Template;
    d.Print_Document_Settings[7].Copies = 1;
    // The editor shows a box; the router's web changes go to its notices; the handheld server
    // answers the waiter's next page with the words.
    QStringList boxes, notices, page;
    KitchenWorkList::Hooks box, notice;
    box.Show_Message = [&](const QString&, const QString& text, int) { boxes << text; };
    notice.Show_Message = [&](const QString&, const QString& text, int) { notices << QStringLiteral("Zestro: ") + text; };
    OrderKitchenSheets editor(*ctx, box), web(*ctx, notice);
    editor.Engine().Set_Wait_Ms(0);
    web.Engine().Set_Wait_Ms(0);

    // Each writer's sheet is prepared in its save's transaction and printed after the commit.
    const auto inSave = [&](OrderKitchenSheets& k, int o) {
        std::shared_ptr<const Prepared_Work_Orders> sheet;
        ctx->db().runTransaction([&] { sheet = k.Prepare(o, false); });
        if (sheet)
            k.Print(*sheet);
    };
    struct Writer {
        const char* name;
        std::function<void(int order)> send;
        QStringList* said;
    };
    const Writer writers[] = {
        {"till",
         [&](int o) {
             std::shared_ptr<const Work_Order_Sheet> sheet;
             ctx->db().runTransaction([&] { sheet = module->Prepare_Work_Orders(o, false); });
             if (sheet)
                 module->Print_Work_Orders(*sheet, false);
         },
         &messages},
        // The handheld server prints as the till's program does, without a window: the printers
        // that still owe the sheet come back to its page.
        {"handheld",
         [&](int o) {
             ctx->Server_Mode = true;
             std::shared_ptr<const Work_Order_Sheet> sheet;
             ctx->db().runTransaction([&] { sheet = module->Prepare_Work_Orders(o, false); });
             const QStringList owed = sheet ? module->Print_Work_Orders(*sheet, false).Owed_Printers : QStringList();
             ctx->Server_Mode = false;
             if (!owed.isEmpty())
                 page << KitchenWorkList::Owed_Text(owed).simplified();
         },
         &page},
        {"editor", [&](int o) { inSave(editor, o); }, &boxes},
        {"web change", [&](int o) { inSave(web, o); }, &notices},
    };
    int jobs = 0;
    const auto lastJobText = [&] {
        QStringList words;
        for (const PrintedPdf::Word& w : PrintedPdf::words(kitchen.jobs().last()))
            words << w.text;
        return words.join(QLatin1Char(' '));
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const int o = 1900 + int(&w - writers);
        order(o);
        line(o, 1, 1, 1, o * 10);
        // The first sheet of the order, from a till.
        writers[0].send(o);
        ASSERT_TRUE(kitchen.waitForJobs(++jobs)) << cups.log().right(3000).toStdString();

        ASSERT_EQ(cups.rejectJobs(QStringLiteral("Mutfak")), QString());
        quantity(o, 1, 2);
        const qsizetype logged = logText().count(QStringLiteral("Mutfak"));
        w.send(o);
        ASSERT_EQ(w.said->size(), 1);
        EXPECT_TRUE(w.said->first().contains(QStringLiteral("Sipariş kaydedildi; iş emri aşağıdaki yazıcılara basılamadı")))
            << w.said->first().toStdString();
        EXPECT_TRUE(w.said->first().contains(QStringLiteral("Mutfak"))) << w.said->first().toStdString();
        EXPECT_GT(logText().count(QStringLiteral("Mutfak")), logged) << logText().toStdString();
        if (w.said != &messages)
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(owedRows(o), QStringList{QStringLiteral("1 owed =Mutfak told")});
        // A sweep while it still refuses says nothing more.
        EXPECT_EQ(module->Print_Owed(), 0);
        EXPECT_EQ(w.said->size(), 1);
        w.said->clear();

        // Taking jobs again: the owed sheet goes out from the sweep, untouched.
        ASSERT_EQ(cups.acceptJobs(QStringLiteral("Mutfak")), QString());
        EXPECT_EQ(module->Print_Owed(), 1);
        ASSERT_TRUE(kitchen.waitForJobs(++jobs)) << cups.log().right(3000).toStdString();
        EXPECT_TRUE(lastJobText().contains(QStringLiteral("MIK: +1"))) << lastJobText().toStdString();
        EXPECT_TRUE(owedRows(o).isEmpty());

        quantity(o, 1, 3);
        w.send(o);
        EXPECT_TRUE(w.said->isEmpty());
        ASSERT_TRUE(kitchen.waitForJobs(++jobs)) << cups.log().right(3000).toStdString();
        EXPECT_TRUE(lastJobText().contains(QStringLiteral("MIK: +1"))) << lastJobText().toStdString();
        EXPECT_EQ(kitchenHas(o), QStringList{QString::number(o * 10) + QStringLiteral(" x3")});
    }
    // No job was lost in a queue: every one the kitchen got is one of those above.
    EXPECT_EQ(kitchen.jobCount(), jobs);
}

// A missing, cut or empty template: the work order's message once, nothing printed.
TEST_P(WorkShopListTest, UnreadableTemplateGivesTheMessageAndPrintsNothing)
{
    order(900);
    line(900, 1, 1, 1, 9901);
    line(900, 2, 3, 1, 9902);
    module->Prepare_Work_Orders(900, false);
    const QByteArray whole = PrintTemplate::Write(workOrderTemplate());
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"missing", QDir(files.path()).filePath(QStringLiteral("YOK.PVF"))},
        {"cut", writeTemplate(QStringLiteral("KESIK.PVF"), whole.left(whole.size() / 2))},
        {"empty", writeTemplate(QStringLiteral("BOS.PVF"), QByteArray())},
        {"no path", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->POS.Work_Order_Template = c.path;
        messages.clear();
        progress.clear();
        const auto r = module->Print_Work_Orders(900, false, true);
        EXPECT_TRUE(r.Template_Failed);
        EXPECT_EQ(r.Sheets_Printed, 0);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Attention.Png|İş Emri (Mutfak/Atölye Listesi) şablonu "
                                                       "yüklenemedi.\nLütfen varsayılan şablonu belirleyin.|4")});
        EXPECT_TRUE(printers->files.isEmpty());
        EXPECT_TRUE(printers->opened.isEmpty());
    }
}

// Style 0 or less: neither preparation nor printing does anything.
TEST_P(WorkShopListTest, StyleZeroDoesNothing)
{
    order(1000);
    line(1000, 1, 1, 1, 10001);
    for (int style : {0, -1}) {
        ctx->POS.Work_Order_Printing_Style = style;
        module->Prepare_Work_Orders(1000, false);
        EXPECT_TRUE(stored(1000).empty());
        const auto r = module->Print_Work_Orders(1000, false, true);
        EXPECT_FALSE(r.Template_Failed);
        EXPECT_TRUE(printers->files.isEmpty());
        EXPECT_TRUE(progress.isEmpty());
    }
}

// Whether a sheet has a printer to go to: style 1 with its printer, style 2 with a printer named
// on some department; style 0 and the unchosen names ("", "Seçilmedi", "Yok", "Not Selected")
// send nothing anywhere.
TEST_P(WorkShopListTest, KitchenPrinterChosenBySettingsAndDepartments)
{
    const struct {
        int style;
        const char* printer;
        const char* department; // on every category
        bool chosen;
    } cases[] = {
        {0, "Mutfak", "Mutfak", false}, {1, "Not Selected", "Mutfak", false}, {1, " Seçilmedi ", "", false},
        {1, "Mutfak", "", true},        {2, "Mutfak", "Yok", false},          {2, "", "", false},
        {2, "", "Izgara", true},
    };
    category(QStringLiteral(".099"), QStringLiteral("Z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + c.printer + " / " + c.department);
        db().execute(QStringLiteral("UPDATE CATEGORIES SET CAT_WOPrinter = ?"), {QString::fromUtf8(c.department)});
        EXPECT_EQ(KitchenWorkList::Printer_Chosen(db(), c.style, QString::fromUtf8(c.printer)), c.chosen);
    }
}

// Printing follows the order asked for, not the one whose snapshot is in memory.
TEST_P(WorkShopListTest, PrintReadsTheOrderWhenMemoryHoldsAnother)
{
    order(1100);
    line(1100, 1, 3, 1, 11001); // bar only
    order(1101);
    line(1101, 1, 1, 1, 11011); // kitchen only
    module->Prepare_Work_Orders(1100, false);
    module->Prepare_Work_Orders(1101, false);
    EXPECT_EQ(module->Snapshot_Order(), 1101);
    module->Print_Work_Orders(1100, false, false);
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Bar")});
    EXPECT_EQ(marks(), QStringList{QStringLiteral("B3-Ürün B3 = YENI")});
    // Printing reads; the comparison in memory stays the one prepared last.
    EXPECT_EQ(module->Snapshot_Order(), 1101);
}

// Two workstations save one order within moments: each prints what its own save changed, even
// when the other stored its comparison between the first one's save and its print.
TEST_P(WorkShopListTest, EachSavePrintsItsOwnChangesWhenAnotherSavesBetween)
{
    order(1150);
    line(1150, 1, 1, 1, 11501);
    module->Prepare_Work_Orders(1150, false); // sent once
    auto otherCtx = std::make_unique<TavloContext>();
    otherCtx->DB_Connection = testDb().openAnother();
    otherCtx->POS = ctx->POS;
    otherCtx->Profile = ctx->Profile;
    TemplatePrinting otherEngine(std::make_unique<Pdf_Printers>(files.path(), QStringList{}));
    ModuleWorkShopList other(*otherCtx, otherEngine);

    line(1150, 2, 2, 1, 11502); // a salad saved on this till
    const auto mine = module->Prepare_Work_Orders(1150, false);
    line(1150, 3, 3, 1, 11503); // an ayran saved on the other till before this one prints
    const auto theirs = other.Prepare_Work_Orders(1150, false);
    ASSERT_TRUE(mine && theirs);

    ASSERT_EQ(module->Print_Work_Orders(*mine, false).Sheets_Printed, 1);
    EXPECT_EQ(printedOn(), QStringList{QStringLiteral("Mutfak")});
    EXPECT_EQ(marks(), QStringList{QStringLiteral("K2-Ürün K2 = YENI")});
    ASSERT_EQ(module->Print_Work_Orders(*theirs, false).Sheets_Printed, 1);
    EXPECT_EQ(printedOn(), (QStringList{QStringLiteral("Mutfak"), QStringLiteral("Bar")}));
    EXPECT_EQ(marks(), QStringList{QStringLiteral("B3-Ürün B3 = YENI")});
}

// Lines sharing an identifier (or lacking one) each keep a row of their own.
TEST_P(WorkShopListTest, LinesWithOneIdentifierAreNotFoldedTogether)
{
    order(1200);
    line(1200, 1, 1, 1, 0);
    line(1200, 2, 2, 1, 0);
    line(1200, 3, 3, 1, 555);
    line(1200, 4, 3, 2, 555);
    module->Prepare_Work_Orders(1200, false);
    module->Prepare_Work_Orders(1200, false);
    EXPECT_EQ(stored(1200), (std::vector<Stored>{{0, 0, 0, 1, 0, false, false, false, false},
                                                  {1, 0, 0, 1, 0, false, false, false, false},
                                                  {2, 555, 0, 1, 0, false, false, false, false},
                                                  {3, 555, 0, 2, 0, false, false, false, false}}));
}

// A line whose item is gone (a platform line without its item, an item deleted since) reaches
// the kitchen by the code it was stored with, with its changes; a free-text line is no dish.
TEST_P(WorkShopListTest, LinesWhoseItemIsGoneAreSentByTheirCode)
{
    ctx->POS.Work_Order_Printing_Style = 1;
    order(1250);
    line(1250, 1, 1, 2, 9001);
    for (const auto& [sub, item, code, unique] : {std::tuple{2, 0, "Silinecek Ürün", 9002}, {3, 77, "ESKI", 9003},
                                                  {4, -1, "Not: acısız", 9004}})
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Qty_1, ORD_Qty_2, ORD_Unique_Identifier) VALUES (1250, ?, ?, ?, 1, 3, ?)"),
                     {sub, item, QString::fromUtf8(code), unique});
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList marks;
    } steps[] = {
        {"first save", [] {}, {"K1-Ürün K1 = YENI", "Silinecek Ürün = YENI", "ESKI = YENI"}},
        {"nothing changed", [] {}, {}},
        {"counted up", [&] { quantity(1250, 2, 4); }, {"Silinecek Ürün (1) = MIK: +1"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        module->Prepare_Work_Orders(1250, false);
        printers->files.clear();
        module->Print_Work_Orders(1250, false, false);
        EXPECT_EQ(marks(), step.marks);
    }
    // Deleted, it is cancelled in the kitchen too (its stored code went with the line).
    removeLine(1250, 3);
    module->Prepare_Work_Orders(1250, false);
    printers->files.clear();
    module->Print_Work_Orders(1250, false, false);
    const QStringList cancelled = marks();
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(cancelled[0].endsWith(QStringLiteral("(1) = IPTAL"))) << cancelled[0].toStdString();
    EXPECT_EQ(stored(1250).size(), 3u); // the deleted line once more, as cancelled
    EXPECT_TRUE(messages.isEmpty());
}

// An order of more lines than the first 512 slots.
TEST_P(WorkShopListTest, SnapshotGrowsPastFiveHundredTwelveSlots)
{
    order(1300);
    db().runTransaction([&] {
        for (int i = 1; i <= 520; ++i)
            line(1300, i, 1 + i % 3, 1, 130000 + i);
    });
    module->Prepare_Work_Orders(1300, false);
    EXPECT_EQ(stored(1300).size(), 520u);
    quantity(1300, 520, 5);
    removeLine(1300, 1);
    module->Prepare_Work_Orders(1300, false);
    const std::vector<Stored> rows = stored(1300);
    ASSERT_EQ(rows.size(), 520u);
    EXPECT_EQ(rows.front(), (Stored{0, 130001, 1, 1, 0, false, false, true, false}));
    EXPECT_EQ(rows.back(), (Stored{519, 130520, 1, 5, 4, true, false, false, false}));
    module->Prepare_Work_Orders(1300, false);
    EXPECT_EQ(stored(1300).size(), 519u);
}

// A preparation stopped at any of its statements leaves the stored rows as they were.
TEST_P(WorkShopListTest, PreparationStoppedAtAnyStatementLeavesTheOldRows)
{
    order(1400);
    line(1400, 1, 1, 2, 14001);
    line(1400, 2, 3, 1, 14002);
    lineOption(1400, 2, 1, 4, QStringLiteral("Buzlu"));
    module->Prepare_Work_Orders(1400, false);
    quantity(1400, 1, 3);
    removeLine(1400, 2);
    line(1400, 3, 2, 1, 14003);
    const std::vector<Stored> before = stored(1400);

    bool completed = false;
    for (int k = 1; k < 50 && !completed; ++k) {
        SCOPED_TRACE(k);
        int ran = 0;
        module->Statement_Hook = [&](int statement) {
            ran = statement;
            if (statement == k)
                throw DbError(QStringLiteral("kesildi"));
        };
        try {
            module->Prepare_Work_Orders(1400, false);
            completed = true;
            EXPECT_LT(ran, k);
        } catch (const DbError&) {
            EXPECT_EQ(stored(1400), before);
            EXPECT_EQ(module->Snapshot_Order(), 0); // a print reads the stored rows again
        }
    }
    ASSERT_TRUE(completed);
    module->Statement_Hook = nullptr;
    EXPECT_EQ(stored(1400), (std::vector<Stored>{{0, 14001, 1, 3, 1, true, false, false, false},
                                                  {1, 14002, 1, 1, 0, false, false, true, false},
                                                  {2, 14003, 0, 1, 0, false, false, false, true}}));
}

// Two programs preparing one order at once take turns: the stored rows are the order's lines,
// once each, and neither program fails.
TEST_P(WorkShopListTest, TwoProgramsPreparingOneOrderLeaveOneSnapshot)
{
    order(1500);
    for (int i = 1; i <= 12; ++i)
        line(1500, i, 1 + i % 3, i, 15000 + i);
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int p = 0; p < 2; ++p)
        programs.push_back(Worker::startProgram(QStringLiteral(WORK_ORDERS_WORKER),
                                                {Worker::databaseArg(testDb()), QStringLiteral("1500"),
                                                 QStringLiteral("25")}));
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_TRUE(p->readAllStandardOutput().startsWith("DONE"));
    }
    const std::vector<Stored> rows = stored(1500);
    ASSERT_EQ(rows.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Every later preparation found the lines unchanged.
        EXPECT_EQ(rows[size_t(i)], (Stored{i, 15001 + i, 0, double(i + 1), 0, false, false, false, false}));
    }
}

// Through real print queues: each kitchen printer receives its sheet with the copies and
// orientation of the work-order template slot, and a printer that has no queue is listed.
TEST_P(WorkShopListTest, SheetsReachTheKitchenQueuesAndAMissingOneIsListed)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer kitchen, bar;
    ASSERT_TRUE(kitchen.listening() && bar.listening());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Mutfak"), kitchen.deviceUri()), QString());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Bar"), bar.deviceUri()), QString());
    categoryPrinter(QStringLiteral(".103"), QStringLiteral("Tatlı"));
    ctx->POS.Print_Document_Settings[7].Copies = 2;
    ctx->POS.Print_Document_Settings[7].Orientation = QStringLiteral("Yatay");
    makeModule({}, true);

    order(1600);
    line(1600, 1, 1, 2, 16001);
    line(1600, 2, 4, 1, 16002);
    line(1600, 3, 3, 1, 16003);
    module->Prepare_Work_Orders(1600, false);
    const auto r = module->Print_Work_Orders(1600, false, false);
    EXPECT_EQ(r.Sheets_Printed, 2);
    EXPECT_EQ(r.Failed_Printers, QStringList{QStringLiteral("Tatlı")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\n\nTatlı\n|4"))) << messages[0].toStdString();

    ASSERT_TRUE(kitchen.waitForJobs(1)) << cups.log().right(3000).toStdString();
    ASSERT_TRUE(bar.waitForJobs(1)) << cups.log().right(3000).toStdString();
    struct Expected {
        AppSocketPeer* peer;
        const char* queue;
        QStringList present, absent;
    };
    const Expected expected[] = {
        {&kitchen, "Mutfak", {QStringLiteral("K1-Ürün"), QStringLiteral("YENI")}, {QStringLiteral("B3-Ürün")}},
        {&bar, "Bar", {QStringLiteral("B3-Ürün"), QStringLiteral("YENI")}, {QStringLiteral("K1-Ürün")}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.queue);
        ASSERT_EQ(e.peer->jobCount(), 1);
        const QByteArray pdf = e.peer->jobs().first();
        QStringList words;
        for (const PrintedPdf::Word& w : PrintedPdf::words(pdf))
            words << w.text;
        for (const QString& w : e.present)
            EXPECT_TRUE(words.contains(w)) << words.join(QLatin1Char(' ')).toStdString();
        for (const QString& w : e.absent)
            EXPECT_FALSE(words.contains(w)) << words.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("Y4-Ürün")));
        const QString queue = QString::fromUtf8(e.queue);
        EXPECT_EQ(cups.copies(queue, cups.lastJob(queue)), 2);
        const QImage page = PrintedPdf::page(pdf, 1, 10);
        EXPECT_GT(page.width(), page.height());
    }
}

ORDOLIN_ENGINE_TESTS(WorkShopListTest);

} // namespace
