// The fiche preview window and the printing notice, with the printers of a private CUPS server.
#include "FormPrintOrderFiche.h"
#include "FormPrintingMessage.h"
#include "ListSelectorLogic.h"
#include "OrderPrintingFixture.h"
#include "PrintedPdf.h"
#include "UCButton.h"
#include "UCListSelector.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Sets up two print queues, each with its own receiving peer, and one order, number 40, with a
// customer and a single line. The tests can therefore tell which printer a job went to and whether
// its content arrived.
class FicheWindowTest : public OrderPrintingCupsTest
{
protected:
    void SetUp() override
    {
        OrderPrintingCupsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // addQueue returns an empty string on success; otherwise the comparison prints the text it
        // returned.
        ASSERT_EQ(cups->addQueue(QStringLiteral("Kasa"), kasa.deviceUri()), QString());
        ASSERT_EQ(cups->addQueue(QStringLiteral("Bar"), bar.deviceUri()), QString());
        // Only the first entry names a queue. The other two are texts for an unselected printer
        // and must produce no job.
        ctx->POS.Order_Slip_Printers = {QStringLiteral("Kasa"), QStringLiteral("Seçilmedi"), QStringLiteral("Not Selected")};
        item({.sequence = 11, .code = QStringLiteral("A")});
        customer(1, QStringLiteral("Ayşe Çınar"));
        header({.sequence = 40});
        line(40, {1, 11, 0, 2, 30, 2.22});
    }
    // Each call gives a new window on the same context, with the printing wait set to 0 so that
    // the tests are not held up.
    std::unique_ptr<FormPrintOrderFiche> window()
    {
        auto w = std::make_unique<FormPrintOrderFiche>(*ctx);
        w->printing().Set_Wait_Ms(0);
        return w;
    }
    AppSocketPeer kasa, bar;
};

TEST_P(FicheWindowTest, OpensOnTheSlipPrintersWithTheFicheOnAnA4Page)
{
    auto w = window();
    w->show();
    w->Prepare_Fiche(40);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sipariş Fişi Dökümü"));
    EXPECT_EQ(w->printerList()->Value(), QLatin1String(clsOrderPrinting::kPredefined));
    QStringList keys, captions;
    for (const ListSelectorLogic::Option& o : w->printerList()->state().Options())
        keys << o.Key, captions << o.Caption;
    EXPECT_EQ(keys.first(), QLatin1String(clsOrderPrinting::kPredefined));
    EXPECT_EQ(captions.first(), QStringLiteral("Seçilmiş Fiş Yazıcılarına"));
    // Without the first entry the list must be exactly the installed queues. It is sorted first,
    // because their order is not part of the check.
    QStringList installed = keys.mid(1);
    installed.sort();
    EXPECT_EQ(installed, QStringList({QStringLiteral("Bar"), QStringLiteral("Kasa")}));
    EXPECT_EQ(captions.mid(1), keys.mid(1));

    // A4 is 210 x 297 mm and an inch is 25.4 mm: at 96 dpi that is about 794 x 1123 pixels. The
    // tolerance of 1 covers rounding.
    EXPECT_NEAR(w->page()->width(), 210 * w->logicalDpiX() / 25.4, 1);
    EXPECT_NEAR(w->page()->height(), 297 * w->logicalDpiY() / 25.4, 1);
    EXPECT_EQ(w->page()->pos(), QPoint(0, 0));
    // The fiche is drawn: ink on the page.
    const QImage drawn = w->page()->grab().toImage();
    bool ink = false;
    // Looks at every second pixel in both directions and stops at the first dark one; an empty
    // white page leaves `ink` false.
    for (int y = 0; y < drawn.height() && !ink; y += 2)
        for (int x = 0; x < drawn.width() && !ink; x += 2)
            ink = qGray(drawn.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
    // Every part lies inside the window.
    for (QWidget* part : {static_cast<QWidget*>(w->printerList()), static_cast<QWidget*>(w->printButton()),
                          static_cast<QWidget*>(w->cancelButton()), w->viewport()})
        EXPECT_TRUE(w->rect().contains(part->geometry())) << part->metaObject()->className();
}

TEST_P(FicheWindowTest, PrintGoesToTheChosenKeyAndCancelPrintsNothing)
{
    // The job counts are totals, since all cases share one print server. In the last case Kasa
    // still shows the job from the case before, and only Bar gains one.
    struct Case {
        const char* name;
        const char* key; // empty: stays on the slip printers
        bool print;
        int kasaJobs, barJobs;
    };
    const Case cases[] = {
        {"Yazdırma", "", false, 0, 0},
        {"the slip printers", "", true, 1, 0},
        {"one printer", "Bar", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window();
        w->show();
        w->Prepare_Fiche(40);
        if (*c.key)
            w->printerList()->Set_Selected(QString::fromUtf8(c.key));
        QTest::mouseClick(c.print ? w->printButton() : w->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), c.print ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(cups->jobIds(QStringLiteral("Kasa")).size(), c.kasaJobs);
        EXPECT_EQ(cups->jobIds(QStringLiteral("Bar")).size(), c.barJobs);
    }
    // The server listing a job does not mean the printer has received it, so the peer is waited
    // for before its data is read.
    ASSERT_TRUE(bar.waitForJobs(1)) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(PrintedPdf::text(bar.jobs().first()).contains(QStringLiteral("Ayşe Çınar")));
}

TEST_P(FicheWindowTest, ThePageFollowsTheDragAndNeverLeavesAGapAtTopOrLeft)
{
    auto w = window();
    w->show();
    w->Prepare_Fiche(40);
    QWidget* page = w->page();
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(50, 50));
    // Built by hand so that the move carries the held left button, which marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 20), page->mapToGlobal(QPointF(80, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &move);
    // From 50, 50 to 80, 20 is 30 right and 30 up, and the page follows even though this opens a
    // gap at the left.
    EXPECT_EQ(page->pos(), QPoint(30, -30));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(20, 20));
    // Letting go takes the left edge back from 30 to 0. The top stays at -30, as a page moved up
    // leaves no gap there.
    EXPECT_EQ(page->pos(), QPoint(0, -30));
}

TEST(FormPrintingMessage, ABorderlessNoticeCentredWithItsWhiteSeeThrough)
{
    // The folder is empty, so the notice has to build its shape without any picture file.
    QTemporaryDir icons;
    FormPrintingMessage notice(icons.path());
    EXPECT_TRUE(notice.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(notice.windowFlags() & Qt::Tool);
    // Odd and even sizes cannot share an exact centre pixel, so a distance of 1 is allowed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        EXPECT_LE((notice.geometry().center() - screen->geometry().center()).manhattanLength(), 1);
    const QRegion mask = notice.mask();
    // In Qt an empty mask means that no mask is set, so this comes before the checks that the
    // corner is cut away and the middle kept.
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(notice.width() / 2, notice.height() / 2)));
}

ORDOLIN_ENGINE_TESTS(FicheWindowTest);
