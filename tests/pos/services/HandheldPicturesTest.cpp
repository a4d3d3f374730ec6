/*
 * Builds the handheld pages directly from fixed sample data and inspects the HTML text they
 * return, without a server or a browser. One test collects the picture names out of the basket,
 * login and order edit pages and looks each one up in a freshly extracted icon archive. The other
 * searches the basket page for exact fragments of markup and style, so a change of quoting,
 * spacing or class names in the page builders fails it even when the page looks the same.
 */
#include "HandheldPages.h"
#include "ModuleTavlo.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HandheldPages;

namespace {

// The pictures a page names, but the items' own (written from the item cards).
QSet<QString> picturesOf(const QString& page)
{
    QSet<QString> names;
    // Takes the name from src='...' or url('...'), so src='TvtRes-Delete.png' yields
    // TvtRes-Delete.png. Only single-quoted references match; the case-insensitive option also
    // admits endings such as .Png.
    static const QRegularExpression named(QStringLiteral("(?:src='|url\\(')([^'()]+\\.png)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = named.globalMatch(page); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!name.startsWith(QLatin1String("TvtRes-Item-")))
            names << name;
    }
    return names;
}

Footer_Data footer()
{
    Footer_Data f;
    f.Table_Description = QStringLiteral("Bahçe 12");
    f.Active_Order = 4711;
    f.Customer_Record_Type = 0;
    f.Customer_Code = QStringLiteral("C001");
    f.Customer_Name = QStringLiteral("Ayşe Çınar");
    f.Basket_Total = Money::fromInt(180);
    f.User_Name = QStringLiteral("Garson Mehmet");
    return f;
}

std::vector<Basket_Row> rows()
{
    Basket_Row half;
    half.Sub_Sequence = 1;
    half.Item_Sequence = 12;
    half.Item_Code = QStringLiteral("ADN");
    half.Item_Description = QStringLiteral("Adana Kebap");
    half.Quantity_1 = 1.5;
    half.Quantity_2 = 2;
    half.Total_Price = Money::fromInt(180);
    // Copied from the first row, so both share item and total and differ in sub-sequence,
    // quantities and format.
    Basket_Row weighed = half;
    weighed.Sub_Sequence = 2;
    weighed.Quantity_1 = 1;
    weighed.Quantity_2 = 0.25;
    weighed.Quantity_Format = QStringLiteral("#0.000");
    return {half, weighed};
}

} // namespace

TEST(HandheldPictures, EveryPictureThePagesAndTheLogNameIsInTheArchive)
{
    // Must outlive the loop below, since its destructor removes the folder the pictures are read
    // from.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const ModuleTavlo::Extract_Result r =
        ModuleTavlo::Extract_Icon_Archive(QStringLiteral(ICON_ARCHIVE), temp.path() + QLatin1Char('/'));
    EXPECT_TRUE(r.refused.isEmpty());
    QSet<QString> names = picturesOf(Basket_Page(QStringLiteral("1"), QStringLiteral("000.001"), true, rows(), footer(), {}));
    names += picturesOf(Login_Page(true, {}));
    names += picturesOf(Order_Edit_Head(QStringLiteral("1"), QStringLiteral("000.001"), true, true, {}));
    names += picturesOf(Order_Edit_Tail(footer()));
    // Proves the pattern still finds names; with an empty set the loop would check just the two
    // log pictures and pass.
    ASSERT_TRUE(names.contains(QStringLiteral("TvtRes-Delete.png")));
    // The point of sale's log control.
    names += {QStringLiteral("Clock.Png"), QStringLiteral("Worker.Png")};
    for (const QString& name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        const QString path = ModuleTavlo::Icon_Path(r.folder, name);
        EXPECT_TRUE(QFile::exists(path));
        // A file can exist and still not decode, in which case QImage is null.
        EXPECT_FALSE(QImage(path).isNull());
    }
}

TEST(HandheldBasketPage, NumbersInTurkishEachInItsOwnColumn)
{
    const QString page = Basket_Page(QStringLiteral("1"), QStringLiteral("000.001"), false, rows(), footer(), {});
    // Portions and quantities with the decimal comma, by the unit's format when it has one.
    EXPECT_TRUE(page.contains(QStringLiteral("<div class='tqty1'>1,5</div>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<div class='tqty1'>1</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("id='QTY-001'>2</div>")));
    // The format "#0.000" forces three decimals, so 0.25 reads 0,250, while the row without a
    // format shows 2 bare.
    EXPECT_TRUE(page.contains(QStringLiteral("id='QTY-002'>0,250</div>")));
    EXPECT_FALSE(page.contains(QStringLiteral(">1.5<")));
    // The columns are laid out as rows of their own widths, the numbers never narrower than
    // their texts, and the fixed total row stays above the two footers.
    EXPECT_TRUE(page.contains(QStringLiteral(".hheader,.tnode,.ffooter{display:flex;")));
    EXPECT_TRUE(page.contains(QStringLiteral("flex:0 0 56px")));
    EXPECT_TRUE(page.contains(QStringLiteral(".ffooter{position:fixed;bottom:80px;")));
    EXPECT_TRUE(page.contains(QStringLiteral(".footer1 img,.footer2 img{width:28px;height:28px;")));
}
