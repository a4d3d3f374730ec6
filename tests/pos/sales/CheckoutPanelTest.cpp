/*
 * Drives the real checkout panel with key presses, clicks and focus events, over an order stored
 * in the test database. Input goes through the panel into its CheckoutLogic, and the tests read
 * the outcome back from the labels, from the Complated signal and from Close_Result. Pressing
 * accept also makes the panel look at the stored order and payments again, so some tests change
 * the database behind its back first. The panel itself writes no payments; that is left to its
 * host. The fixture rebuilds order, shell and panel for each test.
 */
#include "CheckoutStore.h"
#include "Database.h"
#include "FormDialog.h"
#include "MoneyOf.h"
#include "TouchMessageAnswer.h"
#include "ModuleTavloRecords.h"
#include "SalesFixture.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCCloseOrder.h"
#include "UCWButton.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::pair<int, Money>>;

// A fixed moment for creating the order, so that the tests do not depend on the clock.
const QDateTime kNow(QDate(2024, 3, 4), QTime(18, 25));

// The checkout panel offscreen, as an order window hosts it, over a table bill of 87.50.
class CheckoutPanelTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip raised in the base class only leaves the base's SetUp, not this one. Without the
        // return, the lines below would go on to use a context that may not be there.
        if (IsSkipped())
            return;
        // The position in the list is the pay type. Only the first three have a box with a name;
        // the single blank at position 4 has to count as no name, just like the empty strings.
        // Position 8 is the discount, which is chosen as an option and not typed into a box.
        const char* names[] = {"Nakit", "Kredi Kartı", "Yemek Çeki", "", " ", "", "", "", "Dip İskonto*"};
        for (int i = 0; i < 9; ++i)
            ctx->POS.Pay_Type_List[size_t(i)].Name = QString::fromUtf8(names[i]);
        ctx->Profile.Currency_Symbol_2 = QStringLiteral("Kr");
        order = ModuleTavlo::Create_Manual_Order(*ctx, 1, 0, QStringLiteral("M3"), kNow).Order;
        ASSERT_GT(order, 0);
        shell = std::make_unique<TavloShell>(*ctx);
        panel = std::make_unique<UCCloseOrder>(*shell);
        panel->show();
        ASSERT_TRUE(panel->Set_Order(order, M("87.50"), 0, 0, M("-15")));
    }
    // Takes down in reverse order of building: the panel refers to the shell, and the shell to the
    // context. Left to the destructors, both would outlive the base's TearDown. A SetUp that
    // stopped early is no problem, as reset on an empty pointer does nothing.
    void TearDown() override
    {
        panel.reset();
        shell.reset();
        SalesTest::TearDown();
    }

    // Types into a box as the operator does: all its text replaced, then the focus leaves it.
    void type(int box, const char* text)
    {
        // Only the text is replaced here; the focus event is sent by leave, so a test can check
        // the totals while the typed text still stands. The selection is overwritten by the first
        // key, which means that an empty text would change nothing.
        QLineEdit* edit = panel->amountBox(box);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    void leave(int box)
    {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the rewritten text can be read right after the call.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(panel->amountBox(box), &out);
    }
    void touchOption(CheckoutLogic::Option option)
    {
        // The point is given in the panel's coordinates, starting from the corner of the
        // information area. Any option other than the first two ends up at 197, the customer's
        // debt.
        const QPoint at = panel->infoArea().topLeft() + QPoint(37, 0) +
                          QPoint(0, option == CheckoutLogic::Option::Partial_Payment ? 77
                                    : option == CheckoutLogic::Option::Discount      ? 137
                                                                                     : 197);
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, at);
    }
    // Presses a button of the panel; a touch message that it opens is read and closed with
    // "Tamam". Returns the message's text, empty when none was shown.
    QString press(UCWButton* button)
    {
        return Answer_Touch_Message([&] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    QString total(int i) { return panel->totalLabel(i)->text(); }
    int storedRows()
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order}).toInt();
    }

    qint32 order = 0;
    std::unique_ptr<TavloShell> shell;
    std::unique_ptr<UCCloseOrder> panel;
};

TEST_P(CheckoutPanelTest, CashWithChangeIsAccepted)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    // The four labels are, in order, the balance given to Set_Order, the amount still to pay, the
    // amount entered and the rest. Typing 100 changes the last two only.
    EXPECT_EQ(panel->amountBox(0)->text(), QStringLiteral("87,50"));
    EXPECT_EQ(total(0), QStringLiteral("-15,00"));
    EXPECT_EQ(total(1), QStringLiteral("87,50"));
    // Pay types without a name have no box.
    for (int box = 0; box < CheckoutLogic::kBoxes; ++box)
        EXPECT_EQ(panel->amountBox(box)->isHidden(), box >= 3) << box;
    type(0, "100");
    EXPECT_EQ(total(2), QStringLiteral("100,00"));
    EXPECT_EQ(total(3), QStringLiteral("-12,50"));
    EXPECT_EQ(panel->logic().Info_View(), CheckoutLogic::View::Change);
    // 12.50 is one 10, two 1s and one 0.5, hence three lines.
    EXPECT_EQ(panel->logic().Change_Lines().size(), 3u);
    EXPECT_FALSE(panel->acceptButton()->isDisabledFlag());
    EXPECT_EQ(press(panel->acceptButton()), QString());
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(panel->Close_Result().Closes_Bill);
    EXPECT_EQ(CheckoutLogic::Payment_Rows(panel->Close_Result()), (Rows{{0, M("87.50")}}));
    // The host writes them, in its save's transaction.
    EXPECT_EQ(storedRows(), 0);
}

TEST_P(CheckoutPanelTest, OpenAmountWaitsForAnOption)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    type(0, "50");
    EXPECT_EQ(total(3), QStringLiteral("37,50"));
    EXPECT_TRUE(panel->acceptButton()->isDisabledFlag());
    EXPECT_EQ(press(panel->acceptButton()), QString());
    EXPECT_EQ(done.count(), 0);
    // A touch beside the boxes chooses nothing.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->infoArea().topLeft() + QPoint(200, 137));
    EXPECT_TRUE(panel->acceptButton()->isDisabledFlag());
    touchOption(CheckoutLogic::Option::Discount);
    EXPECT_EQ(panel->logic().Chosen(), CheckoutLogic::Option::Discount);
    EXPECT_FALSE(panel->acceptButton()->isDisabledFlag());
    press(panel->acceptButton());
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(panel->Close_Result().Closes_Bill);
    EXPECT_EQ(CheckoutLogic::Payment_Rows(panel->Close_Result()), (Rows{{0, M("50")}, {8, M("37.50")}}));

    // Partial payment after a fresh start.
    ASSERT_TRUE(panel->Set_Order(order, M("87.50"), 0, 0, Money()));
    type(0, "50");
    touchOption(CheckoutLogic::Option::Partial_Payment);
    press(panel->acceptButton());
    ASSERT_EQ(done.count(), 2);
    EXPECT_TRUE(panel->Close_Result().Closed);
    EXPECT_FALSE(panel->Close_Result().Closes_Bill);
}

TEST_P(CheckoutPanelTest, CardOverTheBillIsRefused)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    // The cash box starts with 87,50 and has to be emptied, so that the 12.50 of change has no
    // cash at all to come from.
    type(0, "0");
    type(1, "100");
    const QString shown = press(panel->acceptButton());
    EXPECT_EQ(shown, QString::fromUtf8(UCCloseOrder::kCashBelowChangeText));
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(panel->Close_Result().Closed);
}

TEST_P(CheckoutPanelTest, BadAmountsCountAsNothing)
{
    struct Case {
        const char* typed;
        const char* shown; // after the focus left the box
        const char* entered;
    };
    const Case cases[] = {{"12,5", "12,50", "100,00"}, {"abc", "0,00", "87,50"}, {"1.005", "0,00", "87,50"}};
    for (const Case& c : cases) {
        type(1, c.typed);
        // Read before the focus leaves, which shows that the total follows each key. Box 0 keeps
        // its 87,50, so 12,5 gives 100,00 and a refused text gives 87,50.
        EXPECT_EQ(total(2).toStdString(), c.entered) << c.typed;
        leave(1);
        EXPECT_EQ(panel->amountBox(1)->text().toStdString(), c.shown) << c.typed;
    }
}

TEST_P(CheckoutPanelTest, AnotherTerminalCollectingMeanwhileRestartsThePanel)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    type(0, "100");
    // Another terminal takes 20 by card while this panel is open.
    db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, 1, ?)"),
                 {order, M("20").toVariant()});
    const QString shown = press(panel->acceptButton());
    EXPECT_EQ(shown, QString::fromUtf8(UCCloseOrder::kCollectedElsewhereText));
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(panel->Close_Result().Closed);
    EXPECT_EQ(storedRows(), 1);
    // Started again from the stored payments.
    EXPECT_EQ(total(1), QStringLiteral("67,50"));
    EXPECT_EQ(panel->amountBox(0)->text(), QStringLiteral("67,50"));
    // The typed 100 is gone; the box now proposes 87.50 - 20 = 67.50, so a second press is enough.
    // The other terminal's 20 is part of the new result and is not lost.
    EXPECT_EQ(press(panel->acceptButton()), QString());
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(CheckoutLogic::Payment_Rows(panel->Close_Result()), (Rows{{0, M("67.50")}, {1, M("20")}}));
}

TEST_P(CheckoutPanelTest, TickedLinesAndCancel)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    panel->Update_Grand_Total(M("87.50"), M("30"));
    EXPECT_EQ(panel->amountBox(0)->text(), QStringLiteral("30,00"));
    type(0, "25");
    EXPECT_TRUE(panel->acceptButton()->isDisabledFlag());
    EXPECT_TRUE(panel->logic().Selection_Mismatch());
    type(0, "30");
    EXPECT_FALSE(panel->acceptButton()->isDisabledFlag());
    // Cancelling is tried while accept is enabled, to show that a valid entry is not taken over:
    // the signal carries false and no row appears.
    press(panel->cancelButton());
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(panel->Close_Result().Closed);
    EXPECT_EQ(storedRows(), 0);
}

TEST_P(CheckoutPanelTest, VanishedOrderEndsTheCheckout)
{
    QSignalSpy done(panel.get(), &UCCloseOrder::Complated);
    // Unlike payments collected elsewhere, a missing order leaves nothing to start again from, so
    // after the message the panel finishes with false.
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    EXPECT_EQ(press(panel->acceptButton()), QString::fromUtf8(UCCloseOrder::kOrderMissingText));
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(panel->Close_Result().Closed);
}

} // namespace

// Tests written with TEST_P run only once their fixture is instantiated. The fixture can still be
// named here, since an unnamed namespace is visible in the rest of its file.
ORDOLIN_ENGINE_TESTS(CheckoutPanelTest);
