/*
 * Checks the report menu from its catalogue up to the tree widget, and the application-wide
 * handling of the mouse wheel. The catalogue fixes the groups, codes and order; the tree shows
 * them under one root and hands a chosen report on through the Report_Selected signal, which a
 * signal spy records. The wheel tests first check the step arithmetic by itself, then send wheel
 * events to a hooked window and follow the value of a registered scroll bar. That bar's value
 * carries over from step to step, so those checks depend on their order.
 */
#include "ModuleWinProc.h"
#include "ReportCatalogue.h"
#include "ReportTree.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QListWidget>
#include <gtest/gtest.h>
#include <set>

namespace {

// ---- Report catalogue -------------------------------------------------------------------

TEST(ReportCatalogue, SevenGroupsAndTwentyTwoReportsInMenuOrder)
{
    const auto& groups = ReportCatalogue::Groups();
    ASSERT_EQ(groups.size(), 7u);
    QStringList groupTitles;
    QList<int> codes;
    std::set<int> distinct;
    for (const auto& g : groups) {
        groupTitles << g.title;
        for (const auto& r : g.reports) {
            codes << r.code;
            distinct.insert(r.code);
            EXPECT_TRUE(ReportCatalogue::Is_Report_Code(r.code));
        }
    }
    EXPECT_EQ(groupTitles, (QStringList{QStringLiteral("Cari Hesap Raporları"), QStringLiteral("Sipariş Listeleri"),
                                        QStringLiteral("Sipariş Analizleri"), QStringLiteral("Teslimat Planları"),
                                        QStringLiteral("Stok Raporları"), QStringLiteral("Kasa Raporları"),
                                        QStringLiteral("KDV Raporları")}));
    // The codes run through the groups in display order and are not sorted, so 107 stands before
    // 106. The size of the set then shows that no code is used twice.
    EXPECT_EQ(codes, (QList<int>{201, 202, 203, 111, 112, 113, 107, 106, 301, 302, 150, 151, 504, 503, 501, 502, 401,
                                 402, 403, 410, 411, 412}));
    EXPECT_EQ(distinct.size(), 22u);
    EXPECT_FALSE(ReportCatalogue::Is_Report_Code(0));
    EXPECT_FALSE(ReportCatalogue::Is_Report_Code(99));
}

// ---- The tree, offscreen ----------------------------------------------------------------

TEST(ReportTree, ReportsHandTheirCodeAndTitleOnAndRootAndGroupsDoNothing)
{
    ReportTree tree;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Raporlar ve Analizler"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 7);
    QTreeWidgetItem* analyses = root->child(2);
    EXPECT_FALSE(analyses->isExpanded());
    EXPECT_TRUE(analyses->font(0).bold());
    ASSERT_EQ(analyses->childCount(), 4);

    // Report_Selected carries the code as its first argument and the title as its second, which is
    // how the recorded calls are indexed below.
    QSignalSpy spy(&tree, &ReportTree::Report_Selected);
    tree.Node_Click(root);
    tree.Node_Click(analyses);
    EXPECT_EQ(spy.count(), 0);

    QTreeWidgetItem* totals = analyses->child(0);
    tree.Node_Click(totals);
    tree.Node_Click(totals); // the same report again sets it up again
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 107);
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("Sipariş/Satış Toplam Raporları"));

    QTreeWidgetItem* vat = root->child(6)->child(0);
    tree.Node_Click(vat);
    EXPECT_EQ(spy[2][0].toInt(), 410);
    EXPECT_EQ(spy[2][1].toString(), QStringLiteral("KDV Raporu (Hesaplanan KDV/İndirilecek KDV)"));
    EXPECT_EQ(root->child(5)->child(2)->text(0), QStringLiteral("Gün İcmali"));

    // The keyboard: the report the highlight moves to is the one handed on.
    tree.show();
    tree.setFocus();
    tree.setCurrentItem(totals);
    // Cleared after the current item is set, so that a signal from that selection is not counted
    // as the key press.
    spy.clear();
    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), ReportTree::Node_Code(analyses->child(1)));
    EXPECT_EQ(tree.currentItem(), analyses->child(1));
}

// ---- The wheel --------------------------------------------------------------------------

TEST(ModuleWinProc, AWheelStepThatWouldPassABoundIsNotMade)
{
    // A step is made whole or not at all, never shortened to the bound: from 95 a step of 10
    // towards a maximum of 100 stays at 95, while from 90 it lands exactly on 100. Turning away
    // lowers the value.
    const struct {
        int value, small, min, max;
        bool away;
        int after;
    } cases[] = {
        {5, 10, 0, 100, true, 5},    // would pass Min
        {10, 10, 0, 100, true, 0},
        {95, 10, 0, 100, false, 95}, // would pass Max
        {90, 10, 0, 100, false, 100},
        {50, 10, 0, 100, false, 60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleWinProc::Wheel_Step(c.value, c.small, c.min, c.max, c.away), c.after) << c.value;
}

// Sends one wheel event straight to the widget, with the position in that widget's own
// coordinates. Delivery is synchronous, so the bar can be checked right after the call. A delta of
// 120 is one notch, positive when turned away from the user.
void turnWheel(QWidget* over, int delta, QPointF at = QPointF(5, 5))
{
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

TEST(ModuleWinProc, TheWheelOverTheMainWindowMovesTheRegisteredScrollBarEvenWhenHidden)
{
    QWidget window;
    window.resize(200, 200);
    auto* child = new QWidget(&window);
    child->setGeometry(0, 0, 50, 50);
    auto* list = new QListWidget(&window); // scrolls by itself
    list->setGeometry(60, 0, 50, 50);
    const QPointF bare(5, 150); // no child there
    auto* page = new QWidget(&window);
    auto* bar = new QScrollBar(Qt::Vertical, page);
    bar->setRange(0, 100);
    bar->setSingleStep(10);
    bar->setValue(50);
    ModuleWinProc::Hook_Main_Window(&window);
    // Has to come after the hook, because hooking clears the target.
    ModuleWinProc::Set_Wheel_Scroll_Target(bar);
    window.show();
    // The bar goes out of sight with its page but stays the target, so the steps below still move
    // it.
    page->hide();

    turnWheel(child, -120); // towards the user
    EXPECT_EQ(bar->value(), 60);
    // The list has its own scrolling, so a turn over it must not move the registered bar as well.
    turnWheel(list->viewport(), -120);
    EXPECT_EQ(bar->value(), 60);
    turnWheel(&window, -120, bare);
    EXPECT_EQ(bar->value(), 70);
    // This point lies over the child, which gets the same turn itself; counting it here too would
    // move the bar twice for one notch.
    turnWheel(&window, 120, QPointF(5, 5)); // the window passing on the child's turn
    EXPECT_EQ(bar->value(), 70);
    // One notch over the bare window and two over the child, 10 each, take the bar from 70 to 40.
    turnWheel(&window, 120, bare);
    turnWheel(child, 120);
    turnWheel(child, 120);
    EXPECT_EQ(bar->value(), 40);

    bar->setEnabled(false);
    // A disabled bar keeps its value although it is still the target.
    turnWheel(child, 120);
    EXPECT_EQ(bar->value(), 40);
    bar->setEnabled(true);

    // A context menu of the window itself is swallowed.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1), window.mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(QApplication::sendEvent(&window, &menu));

    // After unhooking, the same turn that moved the bar before has no effect, even with the bar
    // enabled again.
    ModuleWinProc::Unhook_Main_Window(&window);
    turnWheel(child, 120);
    EXPECT_EQ(bar->value(), 40);

    ModuleWinProc::Hook_Main_Window(&window); // clears the target
    EXPECT_EQ(ModuleWinProc::Wheel_Scroll_Target(), nullptr);
    ModuleWinProc::Set_Wheel_Scroll_Target(bar);
    // The page owns the bar, so deleting it destroys the target too. The registration must drop to
    // null by itself, or the next turn would reach a dead object.
    delete page;
    EXPECT_EQ(ModuleWinProc::Wheel_Scroll_Target(), nullptr);
    turnWheel(child, 120); // nothing to move
    ModuleWinProc::Unhook_Main_Window(&window);
}

} // namespace
