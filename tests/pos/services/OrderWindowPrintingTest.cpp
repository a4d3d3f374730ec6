// The order window with the point of sale's real printing: saves reach the kitchen and the
// till through a private CUPS server, a missing work-order template is told on the touch
// message box, and the preview window opens from the window's fiche button.
#include "AppSocketPeer.h"
#include "FormDialog.h"
#include "FormOrderManager.h"
#include "FormPrintOrderFiche.h"
#include "FormPrintingMessage.h"
#include "ModuleTerminal.h"
#include "OrderWindowFixture.h"
#include "PrintLayoutSupport.h"
#include "PrintedPdf.h"
#include "PrivateCups.h"
#include "TavloShell.h"
#include "TavloOrderPrinting.h"
#include "UCButton.h"
#include "UCListSelector.h"
#include "UCWButton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `act`; each modal window of type W that opens meanwhile is handed to `answer`, which
// closes it. The check repeats on every pass of the event loop, so loops that run before the
// modal one (the printing notice) do not use it up.
template <typename W>
int Answer_Modal(const std::function<void()>& act, const std::function<void(W*)>& answer)
{
    // The count goes back to the test, so that a window that did not open, or opened twice, is
    // noticed.
    int answered = 0;
    QTimer closer;
    // An interval of 0 fires on each pass of whichever event loop is running, including the nested
    // loop of a modal window, where act() is held until somebody answers.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // The timer keeps firing while the answer is being given or the window is closing, so
            // a window already dealt with must be passed over.
            if (w->property("answered").toBool())
                return;
            // The mark is set before answer() runs: a click may turn the event loop, and the timer
            // would then answer the same window a second time.
            w->setProperty("answered", true);
            ++answered;
            answer(w);
        }
    });
    closer.start();
    act();
    return answered;
}

// Two queues of a private CUPS server stand for the kitchen (Mutfak) and the till (Kasa), each
// sending to its own socket peer. Tests can thus check two stages: the jobs the server accepted,
// through jobs(), and the documents that arrived, through the peers.
class OrderWindowPrintingTest : public OrderWindowTest
{
protected:
    void SetUp() override
    {
        OrderWindowTest::SetUp();
        if (IsSkipped())
            return;
        cups = std::make_unique<PrivateCups>();
        // A failed ASSERT leaves SetUp() at this point, but TearDown() still runs, so it has to
        // cope with a shell and printing that were not made.
        ASSERT_TRUE(cups->started()) << cups->error().toStdString();
        ASSERT_EQ(cups->addQueue(QStringLiteral("Mutfak"), kitchen.deviceUri()), QString());
        ASSERT_EQ(cups->addQueue(QStringLiteral("Kasa"), till.deviceUri()), QString());

        ctx->Data_Folder = files.path();
        ctx->POS.Work_Order_Printing_Style = 1;
        ctx->POS.Work_Order_Printer = QStringLiteral("Mutfak");
        ctx->POS.Print_Document_Settings[7].Copies = 1;
        ctx->POS.Work_Order_Template = writeTemplate(QStringLiteral("IS_EMRI.PVF"), 6, {607, 619});
        ctx->POS.Order_Fiche_Template = writeTemplate(QStringLiteral("SIPARIS.PVF"), 4, {407});
        // One of the three slip printers names a real queue, so one fiche makes one job and
        // jobs("Kasa") can be read as the number of fiches.
        ctx->POS.Order_Slip_Printers = {QStringLiteral("Kasa"), QStringLiteral("Seçilmedi"), QStringLiteral("Seçilmedi")};

        shell = std::make_unique<TavloShell>(*ctx);
        real = std::make_unique<TavloOrderPrinting>(*shell);
        real->Set_Wait_Ms(0);
        // The context holds a plain pointer while the fixture owns the object, so TearDown() must
        // clear it before the object goes.
        ctx->Order_Printing = real.get();
    }
    // Things are taken down against the order of building: the windows first, then the printing
    // they use, then the shell that printing was built on, then the server. The base comes last
    // because the context belongs to it.
    void TearDown() override
    {
        // When the base skipped the test there may be no context to clean up.
        if (ctx) {
            for (auto& slot : ctx->Order_Slots) {
                delete slot.window;
                // The slot must not keep the address of a deleted window for whatever reads the
                // slots next.
                slot.window = nullptr;
            }
            ctx->Order_Printing = nullptr;
        }
        real.reset();
        shell.reset();
        cups.reset();
        OrderWindowTest::TearDown();
    }

    // A template of `formType` with one tall text field per code, side by side.
    QString writeTemplate(const QString& name, int formType, std::initializer_list<int> codes)
    {
        PrintTemplate::Template t;
        t.Form_Type = formType;
        // Every field is made empty first, so the template prints the given codes and nothing
        // else.
        t.Fields.fill(PrintTemplate::Empty_Field());
        int i = 0;
        for (int code : codes) {
            // Each field is 75 wide and starts 80 after the one before: the first covers 5 to 80,
            // the second 85 to 160, so their texts do not run into each other.
            t.Fields[size_t(i)] = textField(code, 10, 5 + 80 * i, 75, 150);
            ++i;
        }
        const QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        // ASSERT cannot be used in a function that returns a value, so a file that does not open
        // is reported and the function goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PrintTemplate::Write(t));
        return path;
    }
    // This counts what the server has accepted, whether or not it has reached the peer yet. Tests
    // that read a document wait on the peer as well.
    int jobs(const char* queue) const { return int(cups->jobIds(QLatin1String(queue)).size()); }
    // A telephone order with one pizza, opened in the window's logic.
    qint32 pizzaOrder(bool autoPrint = true)
    {
        const qint32 order = newOrder(2, 7);
        open(*main.window, order, OrderWindowLogic::Source::Dine_Out, autoPrint);
        add(*main.lines, 10);
        return order;
    }
    // The window opened from the order's slot, as the floor and the call bar open it.
    FormOrderManager* window(qint32 order)
    {
        const int slot = FormOrderManager::Open(*shell, nullptr, OrderWindowLogic::Source::Search, order, -1, false);
        // The sign is checked before the conversion: a negative slot turned into size_t would
        // become a huge index.
        return slot < 0 ? nullptr : qobject_cast<FormOrderManager*>(ctx->Order_Slots[size_t(slot)].window);
    }
    static bool noticeShown()
    {
        // The notice is not reachable from the order window here, so all top-level widgets are
        // searched. One that exists but is hidden does not count.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormPrintingMessage*>(w) && w->isVisible())
                return true;
        return false;
    }
    int storedKitchenRows(qint32 order)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {order})
            .toInt();
    }

    QTemporaryDir files;
    std::unique_ptr<PrivateCups> cups;
    AppSocketPeer kitchen, till;
    std::unique_ptr<TavloShell> shell;
    std::unique_ptr<TavloOrderPrinting> real;
};

TEST_P(OrderWindowPrintingTest, ASaveSendsTheKitchenSheetAndTheFicheAndAnUnchangedSaveNothing)
{
    const qint32 order = pizzaOrder();
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    // The server already has the jobs when the save returns, so they are counted without waiting;
    // the waits further down are for the documents' arrival at the peers.
    EXPECT_EQ(jobs("Mutfak"), 1);
    EXPECT_EQ(jobs("Kasa"), 1);
    ASSERT_TRUE(kitchen.waitForJobs(1)) << cups->log().right(3000).toStdString();
    const QString sheet = PrintedPdf::text(kitchen.jobs().first());
    EXPECT_TRUE(sheet.contains(QStringLiteral("Ürün PIZZA"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("YENI"))) << sheet.toStdString();
    ASSERT_TRUE(till.waitForJobs(1)) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(PrintedPdf::text(till.jobs().first()).contains(QStringLiteral("Ürün PIZZA")));
    EXPECT_EQ(storedKitchenRows(order), 1);
    EXPECT_FALSE(noticeShown());

    // The order is opened and saved again without a change. The counts are totals since SetUp(),
    // so staying at 1 means that this save added no job and no kitchen row.
    open(*main.window, order);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    EXPECT_EQ(jobs("Mutfak"), 1);
    EXPECT_EQ(jobs("Kasa"), 1);
    EXPECT_EQ(storedKitchenRows(order), 1);
}

TEST_P(OrderWindowPrintingTest, AMissingWorkOrderTemplateIsToldAndTheSaveStays)
{
    // No file of this name is written, so loading the work-order template fails while the fiche
    // template stays good.
    ctx->POS.Work_Order_Template = QDir(files.path()).filePath(QStringLiteral("YOK.PVF"));
    const qint32 order = pizzaOrder();
    QStringList shown;
    OrderWindowLogic::Result result;
    // Save_Order() does not return while the box is open; the answer clicks the box away from
    // inside that call, and the result is filled afterwards.
    const int answered = Answer_Modal<FormDialog>([&] { result = main.window->Save_Order(false, false); },
                                                  [&](FormDialog* box) {
                                                      // The text is copied before the click, since the box
                                                      // may be gone once it has closed.
                                                      shown << box->label()->text();
                                                      QTest::mouseClick(box->button(2), Qt::LeftButton);
                                                  });
    EXPECT_EQ(result.Status, OrderWindowLogic::Outcome::Saved);
    EXPECT_EQ(answered, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("İş Emri (Mutfak/Atölye Listesi) şablonu yüklenemedi.")))
        << shown.first().toStdString();
    // Written; the fiche printed, the kitchen got nothing: its sheet stays owed, for the sweep
    // once the template is there.
    EXPECT_EQ(status(order), 2);
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    EXPECT_EQ(storedKitchenRows(order), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ?"), {order}).toInt(),
              1);
    EXPECT_EQ(jobs("Mutfak"), 0);
    EXPECT_EQ(jobs("Kasa"), 1);
}

// A kitchen snapshot that cannot be written rolls the whole save back, and nothing prints.
TEST_P(OrderWindowPrintingTest, AKitchenSnapshotThatCannotBeWrittenKeepsTheOrderUnsaved)
{
    const qint32 order = pizzaOrder();
    // The refused insert strikes in the middle of the save. Finding no stored item afterwards
    // shows that the order lines share one transaction with the kitchen snapshot.
    refuse("WORKSHOPLIST", "INSERT");
    EXPECT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Failed);
    EXPECT_TRUE(storedItems(order).empty());
    EXPECT_EQ(jobs("Mutfak"), 0);
    EXPECT_EQ(jobs("Kasa"), 0);
}

TEST_P(OrderWindowPrintingTest, TheFicheButtonOpensThePreviewWhichPrintsOnTheSlipPrinters)
{
    // Auto-print is off, so the save itself sends no fiche and the one job counted later on the
    // till must come from the preview.
    const qint32 order = pizzaOrder(false);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    ASSERT_EQ(jobs("Kasa"), 0);

    FormOrderManager* w = window(order);
    ASSERT_TRUE(w);
    qint32 previewed = 0;
    QString chosen;
    const int answered = Answer_Modal<FormPrintOrderFiche>(
        [&] { QTest::mouseClick(w->operationButton(6), Qt::LeftButton); },
        [&](FormPrintOrderFiche* preview) {
            // The order and the chosen printer are copied here because the preview can be relied
            // on only while it is open.
            previewed = preview->order();
            chosen = preview->printerList()->Value();
            QTest::mouseClick(preview->printButton(), Qt::LeftButton);
        });
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(previewed, order);
    // The preview starts on the predefined choice, which sends the fiche to the configured slip
    // printers, here Kasa.
    EXPECT_EQ(chosen, QLatin1String(clsOrderPrinting::kPredefined));
    EXPECT_EQ(jobs("Kasa"), 1);
    EXPECT_EQ(jobs("Mutfak"), 1); // the save's sheet only
    ASSERT_TRUE(till.waitForJobs(1)) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(PrintedPdf::text(till.jobs().first()).contains(QStringLiteral("Ürün PIZZA")));
}

TEST_P(OrderWindowPrintingTest, TheLabelButtonPrintsALabelPerPieceOnTheLabelPrinter)
{
    AppSocketPeer labels;
    ASSERT_EQ(cups->addQueue(QStringLiteral("Etiket"), labels.deviceUri()), QString());
    ctx->Profile.Label_Printer_Name = QStringLiteral("Etiket");
    const qint32 order = newOrder(2, 7);
    open(*main.window, order, OrderWindowLogic::Source::Dine_Out, false);
    // Two pieces of one item: the button must make two jobs, and the last one to arrive is marked
    // 2/2.
    add(*main.lines, 10, 2);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);

    FormOrderManager* w = window(order);
    ASSERT_TRUE(w);
    QTest::mouseClick(w->operationButton(7), Qt::LeftButton);
    EXPECT_EQ(cups->jobIds(QStringLiteral("Etiket")).size(), 2);
    EXPECT_FALSE(noticeShown());
    ASSERT_TRUE(labels.waitForJobs(2)) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(PrintedPdf::text(labels.jobs().last()).contains(QStringLiteral("ETK:2/2")));
}

// A terminal's execute request prints through the same pieces: the order's new lines on the
// kitchen sheet and its fiche on the slip printers.
TEST_P(OrderWindowPrintingTest, ATerminalsExecuteRequestPrintsTheKitchenSheetAndTheFiche)
{
    // The style is 0 during the save and 1 for the poll, so the save sends no kitchen sheet and
    // the single job on Mutfak is the poll's. The sheet marks the line as new (YENI).
    ctx->POS.Work_Order_Printing_Style = 0;
    const qint32 order = pizzaOrder(false);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    ctx->POS.Work_Order_Printing_Style = 1;
    ctx->POS.AutoPrint_Terminal = true;
    // 136 is the live status that a poll carries out at once, without the extra round of a "next
    // poll" request.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = 136, ORH_Terminal = 'EL-1' WHERE ORH_Sequence = ?"),
                 {order});
    EXPECT_TRUE(ModuleTerminal::Poll_Terminal_Orders(*ctx, real->Terminal_Printing()).endsWith(QStringLiteral("ExecuteOrder ")));
    EXPECT_EQ(jobs("Mutfak"), 1);
    EXPECT_EQ(jobs("Kasa"), 1);
    ASSERT_TRUE(kitchen.waitForJobs(1)) << cups->log().right(3000).toStdString();
    const QString sheet = PrintedPdf::text(kitchen.jobs().first());
    EXPECT_TRUE(sheet.contains(QStringLiteral("YENI"))) << sheet.toStdString();
    EXPECT_EQ(storedKitchenRows(order), 1);
}

ORDOLIN_ENGINE_TESTS(OrderWindowPrintingTest);

} // namespace
