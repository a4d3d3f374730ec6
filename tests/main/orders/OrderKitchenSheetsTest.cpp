// The order editor's change to a bill the kitchen was sent prints its sheet once, through the
// work list the tills use, on both engines.
#include "AppContext.h"
#include "OrderEditFixture.h"
#include "OrderKitchenSheets.h"
#include "PdfPrinters.h"
#include "PrintLayoutSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Drives real saves through the editor and looks at what reaches the kitchen: `printers` shows the
// files drawn, `messages` the texts a user would have been shown, and `kitchenCalls` how often a
// save asked for a sheet.
class OrderKitchenSheetsTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        // The context's own connection; the editor is pointed at it below, while db() stays the
        // fixture's.
        ctx.DB_Connection = testDb().openAnother();
        ctx.Data_Folder = files.path();
        ctx.Executable_Name = QStringLiteral("Pravik");
        ctx.Decoded.Work_Order_Printing_Style = 1;
        ctx.Decoded.Work_Order_Printer = QStringLiteral("Mutfak");
        ctx.Decoded.Print_Document_Settings[7].Template_Path = writeTemplate();
        auto pdf = std::make_unique<Pdf_Printers>(files.path(), QStringList{QStringLiteral("Mutfak")});
        // Taken before the move, which leaves `pdf` null. `sheets` owns the object from then on,
        // so this pointer is good only as long as `sheets` lives.
        printers = pdf.get();
        KitchenWorkList::Hooks hooks;
        hooks.Show_Message = [this](const QString&, const QString& text, int) { messages << text; };
        sheets = std::make_unique<OrderKitchenSheets>(ctx, hooks, std::move(pdf));
        sheets->Engine().Set_Wait_Ms(0);
        // Wired as the main program wires it: the sheet compared in the save's transaction, on
        // the editor's connection, printed after the commit.
        editor = makeEditor(0, [this](OrderEditLogic::Environment& e) {
            // Prepare runs inside the save's transaction, so it has to share this connection to
            // see lines that are not committed yet.
            e.Db = ctx.DB_Connection.get();
            // Counts like Prepare_Kitchen does, so a save that used both hooks would show up as
            // two calls.
            e.Kitchen_Changes = [this](long order, bool cancelled) {
                ++kitchenCalls;
                EXPECT_TRUE(sheets->Send(order, cancelled));
            };
            e.Prepare_Kitchen = [this](long order, bool cancelled) {
                ++kitchenCalls;
                return sheets->Prepare(order, cancelled);
            };
            e.Print_Kitchen = [this](const Prepared_Work_Orders& sheet) { sheets->Print(sheet); };
        });
    }
    // The order matters: the editor's hooks use `sheets` and its environment holds the raw
    // connection pointer, so the editor goes first and the connection last, before the base class
    // tears down the database. After a skipped SetUp the resets of `sheets` and the connection act
    // on null pointers and do nothing.
    void TearDown() override
    {
        editor.reset();
        sheets.reset();
        ctx.DB_Connection.reset();
        OrderEditFixture::TearDown();
    }

    QString writeTemplate()
    {
        PrintTemplate::Template t;
        t.Form_Type = 6; // "WorkShopOrder"
        // Blanks every slot first, so that the three set below are the only fields in use.
        t.Fields.fill(PrintTemplate::Empty_Field());
        t.Fields[0] = textField(613, 5, 100, 40, 8);
        // Codes 607 and 619 are the two that marks() reads back.
        t.Fields[1] = textField(607, 20, 5, 90, 150);
        t.Fields[2] = textField(619, 20, 100, 40, 150);
        const QString path = QDir(files.path()).filePath(QStringLiteral("IS_EMRI.PVF"));
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The
        // file is closed by its destructor on return, before the path is used.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PrintTemplate::Write(t));
        return path;
    }
    // "item = mark" of each line of the last sheet the engine drew.
    QStringList marks() const
    {
        // Groups the drawn values by row, then by code; the map's ordering puts the result in row
        // order whatever order the values came in. Row 1 with 607 "S12-Ürün 12" and 619 "YENI"
        // becomes "S12-Ürün 12 = YENI". Values with row 0 or less are skipped, and so are rows
        // without a 619.
        std::map<int, std::map<int, QString>> rows;
        for (const auto& v : sheets->Engine().Values())
            if (v.Row > 0)
                rows[v.Row][v.Code] = v.Value;
        QStringList out;
        for (auto& [row, fields] : rows)
            if (fields.count(619))
                out << fields[607] + QStringLiteral(" = ") + fields[619];
        return out;
    }
    // The order as a till's first save leaves it: every line sent to the kitchen.
    long sentOrder()
    {
        enterTypicalOrder();
        EXPECT_TRUE(editor->Save_Order().ok());
        const long order = editor->Current_Order();
        // Goes straight to the work list without drawing, so `printers` still has no file
        // afterwards. The delete then clears what the order owes, which lets a later test count
        // only the sheet its own save leaves behind.
        EXPECT_TRUE(sheets->Work_List().Prepare_Work_Orders(qint32(order), false));
        // The till printed that sheet.
        db().execute(QStringLiteral("DELETE FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ?"), {qlonglong(order)});
        return order;
    }

    AppContext ctx;
    QTemporaryDir files;
    Pdf_Printers* printers = nullptr;
    // Declared after `ctx` and `files`, so it is destroyed before them.
    std::unique_ptr<OrderKitchenSheets> sheets;
    QStringList messages;
    int kitchenCalls = 0;
};

TEST_P(OrderKitchenSheetsTest, AnOrderTheKitchenNeverGotPrintsNothing)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    // One save asks for the kitchen sheet exactly once, even when there is nothing to print.
    EXPECT_EQ(kitchenCalls, 1);
    editor->Lines.Set_Quantity(0, 0, 5);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_TRUE(printers->files.isEmpty());
    EXPECT_EQ(rows("WORKSHOPLIST"), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// Each save in turn on one sent order: what its sheet lists, or that nothing is printed. The
// count is the second quantity of the style "Q=1*2" (S11 was entered as 2 × 1).
TEST_P(OrderKitchenSheetsTest, EachSavedChangeIsPrintedOnceAsTheChangeItIs)
{
    const long order = sentOrder();
    ASSERT_TRUE(printers->files.isEmpty());
    struct Step {
        const char* name;
        std::function<void(OrderEditLogic&)> change;
        QStringList marks; // empty: no sheet
    };
    // The steps build on each other and cannot be reordered. The count of S11 goes from 1 to 3
    // (+2), then from 3 to 2 (-1); S12 is new in the last step only because the step before it
    // deleted and saved it.
    const Step steps[] = {
        {"a line raised", [](OrderEditLogic& e) { e.Lines.Set_Quantity(0, 1, 3); },
         {QStringLiteral("S11-Ürün 11 (1) = MIK: +2")}},
        {"saved unchanged", [](OrderEditLogic&) {}, {}},
        {"a line lowered", [](OrderEditLogic& e) { e.Lines.Set_Quantity(0, 1, 2); },
         {QStringLiteral("S11-Ürün 11 (2) = MIK: -1")}},
        {"a line deleted", [](OrderEditLogic& e) { e.Lines.Remove_Line(1); }, {QStringLiteral("S12-Ürün 12 (1) = IPTAL")}},
        {"a line added",
         [](OrderEditLogic& e) { e.Lines.Enter_Item(e.Lines.Count(), QStringLiteral("S12")); },
         {QStringLiteral("S12-Ürün 12 = YENI")}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(editor->Load_Order(order));
        const qsizetype printed = printers->files.size();
        s.change(*editor);
        // The unchanged step is marked as changed too, so its silence has to come from comparing
        // the lines and not from an untouched editor.
        editor->Mark_Changed();
        ASSERT_TRUE(editor->Save_Order().ok());
        // marks() describes the last sheet drawn, so it says nothing about a step that draws none;
        // only the file count is checked.
        if (s.marks.isEmpty()) {
            EXPECT_EQ(printers->files.size(), printed);
            continue;
        }
        ASSERT_EQ(printers->files.size(), printed + 1);
        EXPECT_EQ(printers->opened.back(), QStringLiteral("Mutfak"));
        EXPECT_EQ(marks(), s.marks);
    }
    // A till's next save finds nothing the kitchen was not sent: no stale difference.
    const auto next = sheets->Work_List().Prepare_Work_Orders(qint32(order), false);
    // Has to hold before `next` is dereferenced below.
    ASSERT_TRUE(next);
    EXPECT_FALSE(sheets->Work_List().Fill_Work_Order(*next, KitchenWorkList::kNoCategoryFilter));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(OrderKitchenSheetsTest, ACancelledOrderTellsTheKitchenToStopEveryLine)
{
    const long order = sentOrder();
    ASSERT_TRUE(editor->Load_Order(order));
    // The status is the only change; the lines stay as they were, yet each one is expected as
    // IPTAL.
    editor->Header.Status = 9;
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    ASSERT_EQ(printers->files.size(), 1);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(marks(), (QStringList{QStringLiteral("S11-Ürün 11 = IPTAL"), QStringLiteral("S12-Ürün 12 = IPTAL")}));
}

TEST_P(OrderKitchenSheetsTest, NoWorkOrderStylePrintsNothingAndStoresNothing)
{
    const long order = sentOrder();
    // sentOrder() may already have stored rows, so the test compares with this count and not with
    // zero.
    const int before = rows("WORKSHOPLIST");
    // Changed after `sheets` was built, so the test passes only if the setting is read at save
    // time and not copied in SetUp.
    ctx.Decoded.Work_Order_Printing_Style = 0;
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Lines.Set_Quantity(0, 0, 7);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_TRUE(printers->files.isEmpty());
    EXPECT_EQ(rows("WORKSHOPLIST"), before);
}

TEST_P(OrderKitchenSheetsTest, AMissingPrinterIsToldAndTheSaveStands)
{
    const long order = sentOrder();
    // Emptied after the order was sent, so only the save below meets the missing printer.
    printers->installed.clear();
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Lines.Set_Quantity(0, 1, 3);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_TRUE(printers->files.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Sipariş kaydedildi; iş emri aşağıdaki yazıcılara basılamadı.")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Mutfak")));
    // Owed: once the printer is there, the sweep prints it and nothing else.
    EXPECT_EQ(rows("WORKSHOPOWED"), 1);
    printers->installed = QStringList{QStringLiteral("Mutfak")};
    EXPECT_EQ(sheets->Work_List().Print_Owed(), 1);
    EXPECT_EQ(marks(), QStringList{QStringLiteral("S11-Ürün 11 (1) = MIK: +2")});
    EXPECT_EQ(rows("WORKSHOPOWED"), 0);
    // Still the one message from the save: the late print adds none.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace

// TEST_P bodies run only once their suite is instantiated with parameters.
ORDOLIN_ENGINE_TESTS(OrderKitchenSheetsTest);
