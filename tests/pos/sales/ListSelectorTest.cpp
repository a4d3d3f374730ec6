/*
 * Checks the drop-down list in two layers: first the plain state, geometry and glide arithmetic
 * without any widget, then the widget driven by simulated mouse and keys. The widget tests replace
 * the touch clock with a counter that moves only when a test adds to it, so swipe speed and the
 * glide limit do not depend on the machine. Glides run on the event loop, and a test has to let
 * them finish before it looks at the resting position.
 */
#include "ListSelectorLogic.h"
#include "TouchGlide.h"
#include "UCListSelector.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ListSelectorLogic;

namespace {

// Nothing is selected after adding options; the arrow table counts on this for its rows that start
// at -1.
State Three()
{
    State s;
    s.Add_Option(QStringLiteral("A"), QStringLiteral("Yazıcı A"));
    s.Add_Option(QStringLiteral("B"), QStringLiteral("Yazıcı B"));
    s.Add_Option(QStringLiteral("C"), QStringLiteral("Yazıcı C"));
    return s;
}

TEST(ListSelectorLogic, SetSelected)
{
    // An unknown key falls back to the first option, and keys are case-sensitive: "b" does not
    // find "B" and ends on "A". The call reports a changed value in each row, and for an empty
    // list too.
    struct Case {
        const char* key;
        int index;
        const char* value;
    } cases[] = {{"B", 1, "B"}, {"C", 2, "C"}, {"Z", 0, "A"}, {"", 0, "A"}, {"b", 0, "A"}};
    for (const Case& c : cases) {
        State s = Three();
        EXPECT_EQ(s.Set_Selected(QString::fromUtf8(c.key)), Change::Value_Changed) << c.key;
        EXPECT_EQ(s.Selected(), c.index) << c.key;
        EXPECT_EQ(s.Value().toStdString(), c.value) << c.key;
    }
    State empty;
    EXPECT_EQ(empty.Set_Selected(QStringLiteral("A")), Change::Value_Changed);
    EXPECT_EQ(empty.Selected(), -1);
    EXPECT_EQ(empty.Value(), QString());
    // The first of two equal keys.
    State twice = Three();
    twice.Add_Option(QStringLiteral("B"), QStringLiteral("Yine B"));
    twice.Set_Selected(QStringLiteral("B"));
    EXPECT_EQ(twice.Selected(), 1);
}

TEST(ListSelectorLogic, ArrowKeys)
{
    struct Case {
        int from; // -1 none
        int step;
        int to;
        bool changed;
    } cases[] = {
        {-1, +1, 0, true}, {0, +1, 1, true}, {2, +1, 2, false}, // Down on the last changes nothing
        {2, -1, 1, true},  {0, -1, 0, false}, {-1, -1, -1, false},
    };
    for (const Case& c : cases) {
        State s = Three();
        if (c.from >= 0)
            s.Take(c.from);
        // Opened after Take, because taking an option closes the list.
        s.Set_Open(true);
        const Change change = s.Arrow(c.step);
        EXPECT_EQ(change == Change::Value_Changed, c.changed) << c.from << " " << c.step;
        EXPECT_EQ(s.Selected(), c.to) << c.from << " " << c.step;
        EXPECT_EQ(s.Open(), !c.changed) << c.from << " " << c.step; // a change closes the list
        if (c.to >= 0) {
            EXPECT_EQ(s.Value(), s.Options()[size_t(c.to)].Key);
        }
    }
}

TEST(ListSelectorLogic, FaceAndTaps)
{
    State s = Three();
    EXPECT_EQ(s.Face_Released(), Change::None); // opens; nothing highlighted
    EXPECT_TRUE(s.Open());
    // Valid indices are 0 to 2. One outside them is ignored and must not close the list either.
    EXPECT_EQ(s.Take(3), Change::None);
    EXPECT_EQ(s.Take(-1), Change::None);
    EXPECT_TRUE(s.Open());
    EXPECT_EQ(s.Take(1), Change::Value_Changed);
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(s.Face_Released(), Change::None); // opening
    EXPECT_EQ(s.Face_Released(), Change::Value_Changed); // closing takes the highlighted one
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(s.Value(), QStringLiteral("B"));
}

TEST(ListSelectorLogic, Geometry)
{
    // A short list gets one row more than it has options, so 3 options open 4 rows; a long one is
    // cut to maxRows, so 10 open 5. The open height is rows * 40 + 16, for instance 4 * 40 + 16 =
    // 176.
    struct Case {
        int maxRows, count, rows, openHeight;
    } cases[] = {
        {5, 3, 4, 4 * 40 + 16}, {5, 10, 5, 5 * 40 + 16}, {5, 7, 5, 216},
        {5, 6, 7, 296}, // the row rule as it stands: six options open seven rows
        {5, 5, 6, 256}, {5, 0, 1, 56}, {2, 10, 2, 96},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open_Rows(c.maxRows, c.count), c.rows) << c.maxRows << " " << c.count;
        EXPECT_EQ(Control_Height(true, c.maxRows, c.count), c.openHeight) << c.maxRows << " " << c.count;
        EXPECT_EQ(Control_Height(false, c.maxRows, c.count), 40);
    }
    EXPECT_EQ(Surface_Height(3), 3 * 44 + 16);
    EXPECT_EQ(Option_Top(2), 92);
    // Options are hit in bands of 44 pixels: 43 is still option 0, 44 is option 1, and 3 * 44 =
    // 132 is just past the last of three.
    struct Hit {
        int y, count, index;
    } hits[] = {{0, 3, 0}, {43, 3, 0}, {44, 3, 1}, {131, 3, 2}, {132, 3, -1}, {-1, 3, -1}};
    for (const Hit& h : hits)
        EXPECT_EQ(Option_At(h.y, h.count), h.index) << h.y;
}

TEST(ListSelectorLogic, GlideStaysInTheFrame)
{
    // The speed is moved * 200 / ms, held within 2000 either way: -100 in 50 ms gives -400, while
    // -1000 in 10 ms would give -20000 and is cut to -2000. Zero milliseconds give 0 instead of a
    // division.
    struct Speed {
        int moved;
        qint64 ms;
        int speed;
    } speeds[] = {{-100, 50, -400}, {100, 0, 0}, {-1000, 10, -2000}, {3000, 10, 2000}, {7, 100, 14}};
    for (const Speed& s : speeds)
        EXPECT_EQ(Glide_Speed(s.moved, s.ms), s.speed) << s.moved << " " << s.ms;

    // 20 * 44 + 16 = 896, so in a frame of 200 the surface rests between 0 and -696.
    const int surface = Surface_Height(20), frame = 200;
    struct Case {
        int speed, top;
    } cases[] = {{-2000, -10}, {2000, -500}, {-400, -100}, {400, 30}, {-2000, -(surface - frame) + 5}};
    for (const Case& c : cases) {
        int speed = c.speed, top = c.top, steps = 0;
        while (Glide_Step(speed, top, surface, frame))
            ++steps;
        EXPECT_LE(top, 0) << c.speed << " " << c.top;
        // The bound leaves room for one speed's length past the bottom, since a step that begins
        // inside the frame may end outside it.
        EXPECT_GE(top, frame - surface - std::abs(c.speed)) << c.speed << " " << c.top;
        EXPECT_LT(steps, 100);
    }
    // Past the bottom: laid on the frame's bottom; past the top: back to 0.
    int speed = -50, top = frame - surface + 20;
    // The step starts at -676, still inside, and moves nine tenths of the speed, 45, to -721. The
    // limit of -696 is not applied until a step starts beyond it, as the next call shows.
    Glide_Step(speed, top, surface, frame);
    EXPECT_EQ(top, frame - surface + 20 - 45);
    top = -(surface - frame) - 3;
    speed = 50;
    Glide_Step(speed, top, surface, frame);
    EXPECT_EQ(top, frame - surface);
    top = 12;
    Glide_Step(speed, top, surface, frame);
    EXPECT_EQ(top, 0);
}

class ListSelectorWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TouchGlide::Set_Interval_For_Tests(0);
        TouchClock::Set_For_Tests([this] { return m_now; });
        list.resize(300, 40);
        for (int i = 0; i < 10; ++i)
            list.Add_Option(QString::number(i), QStringLiteral("Seçenek %1").arg(i));
        list.show();
    }
    void TearDown() override
    {
        // The clock function reads m_now through this, so it has to be removed before the fixture
        // is destroyed.
        TouchClock::Set_For_Tests({});
        TouchGlide::Set_Interval_For_Tests(-1);
    }
    void tapFace() { QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(150, 20)); }
    QPoint optionCentre(int i) const
    {
        // Built from the current surfaceTop, so the point follows a scrolled list. Ask for it only
        // when the list is open and at rest.
        return list.listFrame().topLeft() + QPoint(100, list.surfaceTop() + Option_Top(i) + 20);
    }

    qint64 m_now = 5000;
    UCListSelector list{QString()};
};

TEST_F(ListSelectorWidget, OpensTakesAndCloses)
{
    QSignalSpy changed(&list, &UCListSelector::ValueChanged);
    QSignalSpy opened(&list, &UCListSelector::ListOpened);
    EXPECT_EQ(list.height(), 40);
    tapFace();
    EXPECT_TRUE(list.isOpen());
    // Ten options are cut to five visible rows, which gives 216 pixels.
    EXPECT_EQ(list.height(), 5 * 40 + 16);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseClick(&list, Qt::LeftButton, {}, optionCentre(2));
    EXPECT_EQ(list.Value(), QStringLiteral("2"));
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.height(), 40);
    EXPECT_EQ(changed.count(), 1);
    // Open again and tap the face: the highlighted option is taken again, then it closes.
    tapFace();
    tapFace();
    EXPECT_EQ(changed.count(), 2);
    // The list opened only twice here, so the number of ListOpened signals cannot be read as the
    // number of openings.
    EXPECT_EQ(opened.count(), 3);
    EXPECT_FALSE(list.isOpen());

    // An unknown key selects the first option here as well and counts as a change.
    list.Set_Selected(QStringLiteral("yok"));
    EXPECT_EQ(list.Value(), QStringLiteral("0"));
    EXPECT_EQ(changed.count(), 3);
    QTest::keyClick(&list, Qt::Key_Up); // at the first: nothing
    EXPECT_EQ(changed.count(), 3);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.Value(), QStringLiteral("1"));
    EXPECT_EQ(changed.count(), 4);

    list.Disable();
    tapFace();
    EXPECT_FALSE(list.isOpen());
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(changed.count(), 4);
    list.Enable();
    tapFace();
    EXPECT_TRUE(list.isOpen());
    list.Collapse();
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.height(), 40);
}

TEST_F(ListSelectorWidget, FlingGlidesWithinBoundsAndLetsTimersRun)
{
    QSignalSpy changed(&list, &UCListSelector::ValueChanged);
    tapFace();
    const QPoint from = optionCentre(3);
    QTest::mousePress(&list, Qt::LeftButton, {}, from);
    QTest::mouseMove(&list, from - QPoint(0, 60));
    // The clock must advance between press and release, or the swipe has no duration and its speed
    // is 0. It then stands still, so this glide ends by itself and not by the time limit.
    m_now += 40;
    QTest::mouseRelease(&list, Qt::LeftButton, {}, from - QPoint(0, 60));
    EXPECT_EQ(changed.count(), 0); // a drag takes nothing
    EXPECT_TRUE(list.gliding());
    EXPECT_FALSE(list.isEnabled());
    bool fired = false, stillGliding = false;
    // The lambda writes to locals of the test, so the event loop has to run it before the test
    // returns.
    QTimer::singleShot(0, [&] {
        fired = true;
        stillGliding = list.gliding();
    });
    // One turn of the event loop: the posted timer has its turn in the middle of the glide.
    QCoreApplication::processEvents();
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !list.gliding(); }));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(stillGliding);
    EXPECT_TRUE(list.isEnabled());
    // Flung up past its end: the list lies on the frame's bottom.
    EXPECT_EQ(list.surfaceTop(), list.listFrame().height() - Surface_Height(10));
}

TEST_F(ListSelectorWidget, GlideEndsAfterASecond)
{
    tapFace();
    const QPoint from = optionCentre(3);
    QTest::mousePress(&list, Qt::LeftButton, {}, from);
    QTest::mouseMove(&list, from - QPoint(0, 60));
    m_now += 10;
    QTest::mouseRelease(&list, Qt::LeftButton, {}, from - QPoint(0, 60));
    ASSERT_TRUE(list.gliding());
    // Jumps the clock to the limit before the glide has run its course, so that the next steps
    // find the time used up.
    m_now += kGlideLimitMs;
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !list.gliding(); }));
    EXPECT_TRUE(list.isEnabled());
    // Cut short far past the end, it is still left inside the frame.
    EXPECT_EQ(list.surfaceTop(), list.listFrame().height() - Surface_Height(10));
}

} // namespace
