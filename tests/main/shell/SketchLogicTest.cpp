/*
 * Checks the sketch rules in two parts: the arithmetic between a picture's own pixels and the
 * scaled size on screen, and the storage of a lounge's picture with the rectangles of its tables.
 * The arithmetic needs no database, and the zoom that fitting returns feeds the later conversions.
 * The storage test runs on the engines its fixture is instantiated for. It fills TABLEDEFS itself,
 * and its later steps depend on what the earlier ones saved.
 */
#include "SketchLogic.h"
#include "TestDatabase.h"

using namespace SketchLogic;

namespace {

TEST(SketchRules, FitZoomAndCoordinates)
{
    // The zoom is a whole percentage, cut off: 300 px shown at 400 gives 133. The size cannot be
    // derived back from it, since 300 * 133 / 100 is 399, not 400.
    struct Case {
        int pw, ph, aw, ah;
        int width, height, zoom;
    } cases[] = {
        {1200, 800, 600, 600, 600, 400, 50},
        {800, 1200, 600, 600, 400, 600, 50},
        {300, 300, 600, 400, 400, 400, 133},
        {1000, 500, 500, 500, 500, 250, 50},
    };
    for (const Case& c : cases) {
        const Fit f = Fit_Picture(c.pw, c.ph, c.aw, c.ah);
        EXPECT_EQ(f.width, c.width) << c.pw << "x" << c.ph;
        EXPECT_EQ(f.height, c.height) << c.pw << "x" << c.ph;
        EXPECT_EQ(f.zoom, c.zoom) << c.pw << "x" << c.ph;
    }
    // A sketch 1200 px wide shown at 600: the drag (100,50)-(200,150) is stored (200,100)-(400,300).
    const Fit f = Fit_Picture(1200, 800, 600, 600);
    // The end point comes first here, as in a drag up and to the left; the corners still come out
    // sorted.
    const Rect r = Selection(QPoint(200, 150), QPoint(100, 50), f.zoom);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(To_Display(r.right, f.zoom), 200);
    EXPECT_TRUE(Large_Enough(r));
    // 10 picture pixels or less in either direction opens no panel.
    EXPECT_FALSE(Large_Enough(Selection(QPoint(0, 0), QPoint(5, 100), f.zoom)));
    // At zoom 50, 5 screen pixels are 10 picture pixels and too few, while 6 are 12 and enough.
    EXPECT_TRUE(Large_Enough(Selection(QPoint(0, 0), QPoint(6, 100), f.zoom)));
    // A picture without width gives zoom 0 instead of a division by zero.
    EXPECT_EQ(Fit_Picture(0, 10, 10, 10).zoom, 0);
}

class SketchTest : public NewDatabaseTest
{
protected:
    void add(const QString& code, int level, const QString& owner)
    {
        // Four coordinates of -1 mean "not placed", which rect.placed() reports as false.
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                    "TBL_Unique_Identifier, TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                    "TBL_Table_Bottom) VALUES (?, ?, ?, '', ?, 0, 0, -1, -1, -1, -1)"),
                     {code, level, owner, QStringLiteral("Salon ") + code});
    }
};

TEST_P(SketchTest, MenusListEveryLoungeAndSaveIsWhole)
{
    // More lounges and tables than the old fixed menus and lists held.
    for (int i = 1; i <= 20; ++i)
        add(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), 1, QStringLiteral(""));
    for (int i = 1; i <= 130; ++i)
        add(QStringLiteral("020.%1").arg(i, 3, 10, QLatin1Char('0')), 2, QStringLiteral("020"));
    Lounge_Menus m = Load_Menus(db());
    EXPECT_EQ(m.without.size(), 20u);
    EXPECT_TRUE(m.with.empty());
    std::vector<Table_Entry> tables = Load_Tables(db(), QStringLiteral("020"));
    ASSERT_EQ(tables.size(), 130u);
    EXPECT_EQ(tables[129].code, QStringLiteral("020.130"));
    EXPECT_FALSE(tables[0].rect.placed());

    // Zero bytes inside the picture show that it is stored as binary and not cut at the first of
    // them.
    QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    picture += QByteArray(300, '\0');
    picture[20] = '\x01';
    tables[0].rect = {200, 100, 400, 300};
    tables[129].rect = {1, 2, 3, 4};
    ASSERT_TRUE(Save(db(), QStringLiteral("020"), picture, tables));
    EXPECT_EQ(Load_Sketch(db(), QStringLiteral("020")), picture);
    m = Load_Menus(db());
    EXPECT_EQ(m.without.size(), 19u);
    ASSERT_EQ(m.with.size(), 1u);
    EXPECT_EQ(m.with[0].code, QStringLiteral("020"));
    // Save also writes to the lounge's own row, whose bottom was -1 when inserted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TBL_Table_Bottom FROM TABLEDEFS WHERE TBL_Code = '020'")).toInt(), 999);
    tables = Load_Tables(db(), QStringLiteral("020"));
    EXPECT_EQ(tables[0].rect.left, 200);
    EXPECT_EQ(tables[0].rect.top, 100);
    EXPECT_EQ(tables[0].rect.right, 400);
    EXPECT_EQ(tables[0].rect.bottom, 300);
    EXPECT_EQ(tables[129].rect.bottom, 4);
    // Saving again without changes stores the same bytes.
    ASSERT_TRUE(Save(db(), QStringLiteral("020"), Load_Sketch(db(), QStringLiteral("020")), tables));
    EXPECT_EQ(Load_Sketch(db(), QStringLiteral("020")), picture);

    ASSERT_TRUE(Delete_Sketch(db(), QStringLiteral("020")));
    m = Load_Menus(db());
    EXPECT_EQ(m.without.size(), 20u);
    EXPECT_TRUE(m.with.empty());
    EXPECT_FALSE(Load_Tables(db(), QStringLiteral("020"))[0].rect.placed());
    // A lounge deleted meanwhile: nothing is written.
    EXPECT_FALSE(Save(db(), QStringLiteral("077"), picture, {}));
    EXPECT_FALSE(Delete_Sketch(db(), QStringLiteral("077")));
}

ORDOLIN_ENGINE_TESTS(SketchTest);

} // namespace
