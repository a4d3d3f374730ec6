#include "PrintFormLogic.h"
#include "PrintLayout.h"
#include "PrintLayoutSupport.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

using namespace PrintForms;
using PrintTemplate::Template;
using PrintTemplate::Template_Field;

namespace {

std::vector<QString> lines(const QString& text, int width, bool wrap = true)
{
    Fixed_Measure m;
    return Break_Lines(textField(101, 0, 0, width, 6, wrap), text, m);
}

// The order slip's default design with three rows in its item column.
std::vector<Field_Value> slipRows(int rows)
{
    std::vector<Field_Value> v;
    for (int r = 1; r <= rows; ++r) {
        v.push_back({407, r, QStringLiteral("Ürün %1").arg(r)});
        v.push_back({408, r, QStringLiteral("1")});
    }
    v.push_back({423, 0, QStringLiteral("30,00")}); // the total the slip shows
    return v;
}

double topOf(const Layout& l, int field)
{
    const auto t = textsOf(l, field);
    return t.empty() ? -1 : t.front().box.top();
}

} // namespace

TEST(PrintLayout, WrapBreaksAtBlanksIntoAtMostSeventeenLines)
{
    using V = std::vector<QString>;
    EXPECT_EQ(lines(QStringLiteral("aaa bbb cc dddddddddddd e"), 10),
              (V{QStringLiteral("aaa bbb "), QStringLiteral("cc "), QStringLiteral("dddddddddddd "), QStringLiteral("e ")}));
    // A first word wider than the box leaves the first line empty.
    EXPECT_EQ(lines(QStringLiteral("xxxxxxxxxxxx y"), 10),
              (V{QString(), QStringLiteral("xxxxxxxxxxxx "), QStringLiteral("y ")}));
    // Control characters are removed before the words are taken.
    EXPECT_EQ(lines(QStringLiteral("a\r\nb\tc"), 10), (V{QStringLiteral("abc ")}));
    // Without wrap: the text and one blank, as it stands.
    EXPECT_EQ(lines(QStringLiteral("a\tb c"), 2, false), (V{QStringLiteral("a\tb c ")}));
    EXPECT_EQ(lines(QString(), 10), (V{QStringLiteral(" ")}));
    QString many;
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral("ab ");
    const V cut = lines(many, 3);
    EXPECT_EQ(cut.size(), 17u);
    EXPECT_EQ(cut.back(), QStringLiteral("ab "));
}

TEST(PrintLayout, TextPlacementByRowAndJustify)
{
    Template t;
    t.Fields[0] = textField(101, 20, 10, 30, 6, true, 0);
    t.Fields[1] = textField(102, 20, 10, 30, 6, false, 2);
    t.Fields[2] = textField(103, 20, 10, 30, 6, false, 1);
    t.Fields[3] = textField(104, 20, 10, 5, 6, true, 7);
    Fixed_Measure m;
    const Layout l = Draw_Form(t,
                               {{101, 0, QStringLiteral("abc")},
                                {101, 1, QStringLiteral("def")},
                                {101, 3, QStringLiteral("ghi")},
                                {102, 0, QStringLiteral("abc")},
                                {103, 0, QStringLiteral("abc")},
                                {104, 0, QStringLiteral("aa bb")}},
                               m);
    const auto a = textsOf(l, 0);
    ASSERT_EQ(a.size(), 3u);
    // Rows 0 and 1 share the first line: 1.1 x (1 + 0 x 4) below the top, 0.3 up and left.
    EXPECT_DOUBLE_EQ(a[0].box.left(), 10.7);
    EXPECT_DOUBLE_EQ(a[0].box.top(), 20.8);
    EXPECT_DOUBLE_EQ(a[1].box.top(), 20.8);
    EXPECT_NEAR(a[2].box.top(), 20 + 1.1 * (1 + 2 * 4) - 0.3, 1e-9);
    EXPECT_EQ(l.lastRowY[0], 30); // 29.9 to the nearest millimetre
    // Right-aligned without wrap: the line is measured with its blank, so the text ends one
    // blank before the box's right edge.
    const auto r = textsOf(l, 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0].box.left(), 10 + 30 - 4 - 0.3);
    EXPECT_DOUBLE_EQ(r[0].box.right(), 40 - 1 - 0.3);
    EXPECT_DOUBLE_EQ(textsOf(l, 2)[0].box.left(), 10 + 13 - 0.3);
    // An unknown justify keeps the offset of the line before: 0 on the first line.
    const auto u = textsOf(l, 3);
    ASSERT_EQ(u.size(), 2u);
    EXPECT_DOUBLE_EQ(u[0].box.left(), 9.7);
    EXPECT_DOUBLE_EQ(u[1].box.left(), 9.7);
    EXPECT_DOUBLE_EQ(u[1].box.top(), u[0].box.top() + 4);
}

TEST(PrintLayout, LastRowYRoundsHalvesToEven)
{
    EXPECT_EQ(Round_Half_Even(20.5), 20);
    EXPECT_EQ(Round_Half_Even(21.5), 22);
    EXPECT_EQ(Round_Half_Even(21.4), 21);
    EXPECT_EQ(Round_Half_Even(-0.5), 0);
}

TEST(PrintLayout, OrderSlipDetailAreaFollowsItsRows)
{
    const Template slip = PrintTemplate::Default_Design(4);
    Fixed_Measure m;
    const Layout l = Draw_Form(slip, slipRows(3), m);
    // Row 3 of the item column: 78 + 1.1 x (1 + 2 x 4) = 87.9, so Last_Row_Y 88 and the
    // detail area ends at 93: the shift is 88 - 78 - 100 + 5 = -85.
    EXPECT_EQ(l.lastRowY[6], 88);
    ASSERT_TRUE(rectOf(l, 6));
    EXPECT_DOUBLE_EQ(rectOf(l, 6)->box.bottom(), 93);
    EXPECT_DOUBLE_EQ(rectOf(l, 7)->box.bottom(), 93); // the other detail columns end there too
    EXPECT_DOUBLE_EQ(rectOf(l, 9)->box.bottom(), 93);
    // The total (designed 101 mm below the box top) and the fields after it move up by 85 mm.
    EXPECT_DOUBLE_EQ(rectOf(l, 10)->box.top(), 179 - 85);
    EXPECT_DOUBLE_EQ(topOf(l, 10), 179 - 85 + 0.8);
    EXPECT_DOUBLE_EQ(topOf(l, 24), 185 - 85 + 0.8);
    EXPECT_DOUBLE_EQ(rectOf(l, 37)->box.top(), 94);
    // Fields at most 5 mm below the anchor's top, or before it, stay.
    EXPECT_DOUBLE_EQ(rectOf(l, 33)->box.top(), 72);
    EXPECT_DOUBLE_EQ(topOf(l, 25), 26.8);
}

TEST(PrintLayout, OrderSlipWithoutRowsKeepsItsDesign)
{
    const Template slip = PrintTemplate::Default_Design(4);
    Fixed_Measure m;
    const Layout l = Draw_Form(slip, {{423, 0, QStringLiteral("0,00")}}, m);
    EXPECT_DOUBLE_EQ(rectOf(l, 6)->box.height(), 100);
    EXPECT_DOUBLE_EQ(rectOf(l, 8)->box.height(), 100);
    EXPECT_DOUBLE_EQ(rectOf(l, 10)->box.top(), 179);
    EXPECT_DOUBLE_EQ(topOf(l, 10), 179.8);
}

TEST(PrintLayout, WrappedRowPushesLaterRowsDownInLaterColumns)
{
    const Template slip = PrintTemplate::Default_Design(4);
    const QString word(30, u'x');
    const std::vector<Field_Value> v = {
        {408, 1, QStringLiteral("1")}, {408, 2, QStringLiteral("2")}, {408, 3, QStringLiteral("3")},
        {407, 1, QStringLiteral("a")}, {407, 2, word + u' ' + word + u' ' + word}, {407, 3, QStringLiteral("c")},
    };
    Fixed_Measure m;
    const Layout l = Draw_Form(slip, v, m);
    const auto item = textsOf(l, 6);
    ASSERT_EQ(item.size(), 5u);
    // Row 2 takes three lines; row 3 is drawn as row 5.
    EXPECT_NEAR(item[1].box.top(), 78 + 1.1 * (1 + 1 * 4) - 0.3, 1e-9);
    EXPECT_NEAR(item[3].box.top(), item[1].box.top() + 8, 1e-9);
    EXPECT_NEAR(item[4].box.top(), 78 + 1.1 * (1 + 4 * 4) - 0.3, 1e-9);
    const auto portions = textsOf(l, 7);
    ASSERT_EQ(portions.size(), 3u);
    EXPECT_NEAR(portions[1].box.top(), item[1].box.top(), 1e-9);
    EXPECT_NEAR(portions[2].box.top(), item[4].box.top(), 1e-9);
    // The same again: each drawing starts from the rows as they were set.
    const Layout again = Draw_Form(slip, v, m);
    EXPECT_NEAR(textsOf(again, 6)[4].box.top(), item[4].box.top(), 1e-9);
}

TEST(PrintLayout, ValuesBeyondTheLimitAreIgnored)
{
    Template t;
    t.Fields[0] = textField(101, 0, 0, 30, 6, false);
    std::vector<Field_Value> v;
    PrintFormLogic logic;
    for (int i = 0; i < 1025; ++i) {
        v.push_back({101, 0, QString::number(i)});
        EXPECT_EQ(logic.Set_Data(101, 0, QString::number(i)), i < 1024);
    }
    EXPECT_EQ(logic.Values().size(), 1024u);
    Fixed_Measure m;
    const auto texts = textsOf(Draw_Form(t, v, m), 0);
    ASSERT_EQ(texts.size(), 1024u);
    EXPECT_EQ(texts.back().text, QStringLiteral("1023"));
}

TEST(PrintLayout, PicturesAreFittedAndCentredUnclipped)
{
    struct Case {
        int pw, ph, w, h;
        QRectF expected; // relative to a box at (10, 20)
    };
    const Case cases[] = {
        {400, 300, 40, 40, QRectF(10, 25, 40, 30)},
        {300, 400, 40, 10, QRectF(10 + 16, 20, 8, 10)},  // 7.5 mm wide rounds to 8
        {400, 100, 10, 40, QRectF(10, 20 + 19, 10, 2)},  // 2.5 mm high rounds to 2
        {400, 300, 40, 10, QRectF(10, 10, 40, 30)},      // reaches 10 mm above the box
        {100, 100, 20, 30, QRectF(5, 20, 30, 30)},       // square: as high as the box, wider than it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pw * 1000 + c.ph);
        Template t;
        Template_Field f = textField(PrintTemplate::kPicture, 20, 10, c.w, c.h, false);
        f.Image_Index = 3;
        f.Border = true;
        t.Fields[5] = f;
        auto pic = std::make_shared<c32bppDIB>();
        pic->InitializeDIB(c.pw, c.ph);
        t.Pictures[3] = pic;
        Fixed_Measure m;
        const Layout l = Draw_Form(t, {}, m);
        ASSERT_EQ(l.commands.size(), 1u); // no border around a picture
        EXPECT_EQ(l.commands[0].kind, Draw_Command::Kind::Picture);
        EXPECT_EQ(l.commands[0].box, c.expected);
    }
    // An empty slot draws nothing.
    Template t;
    t.Fields[0] = textField(PrintTemplate::kPicture, 0, 0, 10, 10, false);
    t.Fields[0].Image_Index = 1;
    Fixed_Measure m;
    EXPECT_TRUE(Draw_Form(t, {}, m).commands.empty());
}

TEST(PrintLayout, UnselectedAndUncaptionedFieldsAreNotDrawn)
{
    Template t;
    t.Fields[0] = textField(101, 0, 0, 30, 6, false);
    t.Fields[0].Selected = false;
    t.Fields[1] = textField(101, 0, 0, 30, 6, false);
    t.Fields[1].Caption.clear();
    t.Fields[1].Border = true;
    Fixed_Measure m;
    EXPECT_TRUE(Draw_Form(t, {{101, 0, QStringLiteral("x")}}, m).commands.empty());
}

TEST(PrintLayout, LabelsStackByTheUsedHeight)
{
    PrintFormLogic logic;
    ASSERT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(PrintTemplate::Default_Design(7))).ok());
    EXPECT_EQ(logic.Used_Height(), 25);
    Fixed_Measure m;
    std::vector<Layout> labels;
    for (int i = 0; i < 3; ++i) {
        logic.Initialize_Values_List();
        logic.Set_Data(710, 0, QStringLiteral("Ürün %1").arg(i));
        labels.push_back(logic.Display_Form_2(m));
    }
    EXPECT_EQ(logic.Label_Offset(), 75);
    ASSERT_EQ(logic.Labels().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto item = textsOf(labels[size_t(i)], 9);
        ASSERT_EQ(item.size(), 1u);
        EXPECT_DOUBLE_EQ(item[0].box.top(), 21 + 25 * i + 0.8);
        EXPECT_EQ(item[0].text, QStringLiteral("Ürün %1").arg(i));
    }
    // Loading a template starts the labels again.
    logic.Load_Template_Bytes(PrintTemplate::Write(PrintTemplate::Default_Design(7)));
    EXPECT_EQ(logic.Label_Offset(), 0);
}

TEST(PrintLayout, OptionsMapLikeThePrintSettings)
{
    PrintFormLogic logic;
    logic.SetPaper(QStringLiteral("A4"));
    EXPECT_EQ(logic.Paper(), kPaperA4);
    logic.SetPaper(QStringLiteral("Letter"));
    EXPECT_EQ(logic.Paper(), kPaperA4);
    logic.SetPaper(QStringLiteral("A5"));
    EXPECT_EQ(logic.Paper(), kPaperA5);
    logic.SetPaper(QStringLiteral("NS"));
    EXPECT_EQ(logic.Paper(), kPaperOwn);
    logic.SetOrientation(QStringLiteral("Dikey"));
    EXPECT_EQ(logic.Orientation(), 1);
    logic.SetOrientation(QStringLiteral("dikey"));
    EXPECT_EQ(logic.Orientation(), 2);
}

TEST(PrintLayout, HalfReadTemplateKeepsItsStatusAndIsNotPrintable)
{
    PrintFormLogic logic;
    QByteArray file = PrintTemplate::Write(PrintTemplate::Default_Design(1));
    file.replace(file.indexOf("<WIDTH>"), 7, "<WIDTX>");
    file.replace(file.indexOf("</WIDTH>"), 8, "</WIDTX>");
    const PrintTemplate::Read_Status st = logic.Load_Template_Bytes(file);
    EXPECT_EQ(st.code, PrintTemplate::Read_Code::Missing_Element);
    EXPECT_FALSE(logic.Printable());
    EXPECT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(PrintTemplate::Default_Design(1))).ok());
    EXPECT_TRUE(logic.Printable());
}

TEST(PrintLayout, WorkOrderColumnSizesItsDetailRectanglesButMovesNoField)
{
    Template work = PrintTemplate::Default_Design(6);
    work.Fields[10].Selected = true; // the total, 179 mm down
    Fixed_Measure m;
    const Layout l = Draw_Form(work, {{607, 1, QStringLiteral("Döner")}, {607, 2, QStringLiteral("Ayran")},
                                      {611, 0, QStringLiteral("80,00")}},
                               m);
    // Row 2: 55 + 1.1 x 5 = 60.5, so Last_Row_Y 60 and the detail area ends at 65.
    EXPECT_EQ(l.lastRowY[6], 60);
    EXPECT_DOUBLE_EQ(rectOf(l, 6)->box.bottom(), 65);
    EXPECT_DOUBLE_EQ(rectOf(l, 7)->box.bottom(), 65);
    EXPECT_DOUBLE_EQ(rectOf(l, 62)->box.bottom(), 65);
    EXPECT_DOUBLE_EQ(rectOf(l, 10)->box.top(), 179);
    EXPECT_DOUBLE_EQ(topOf(l, 10), 179.8);
}
