#include "GzipTemplate.h"
#include "Gunzip.h"

#include <gtest/gtest.h>
#include <map>

namespace {

QByteArray Joined(const QByteArrayList& parts)
{
    QByteArray all;
    for (const QByteArray& part : parts)
        all += part;
    return all;
}

// Tiles like the order page's: a chunk, the user key, a short chunk, the table key, and so on.
struct Middle {
    QByteArrayList chunks;
    std::vector<int> kinds;
};

Middle Tiles(int count)
{
    Middle m;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
        m.chunks.append((i == 0 ? QByteArray("<div class=category>")
                                : QByteArray("\");'>   <div style='background-image :url(\"TvtRes-Item-000") + n
                                      + ".PNG\"); background-repeat:no-repeat; background-position:center; "
                                        "background-size:90px; height:110px; width:110px;'><span>\xDE\xFE\xF0 "
                                      + n + "</span></div></div>")
                        + "<div class='items' id='I.000." + n + "' onclick='OpenItemPage(\"000." + n + "\",\"");
        m.kinds.push_back(0);
        m.chunks.append("\",\"");
        m.kinds.push_back(1);
    }
    m.chunks.append("\");'>son</div>");
    return m;
}

QByteArray Filled(const Middle& m, const QByteArrayList& holes)
{
    QByteArray all;
    for (qsizetype i = 0; i < m.chunks.size(); ++i) {
        all += m.chunks.at(i);
        if (i + 1 < m.chunks.size())
            all += holes.at(m.kinds[size_t(i)]);
    }
    return all;
}

struct FillCase {
    const char* name;
    int tiles;
    QByteArray head;
    QByteArray tail;
};

class GzipTemplateFills : public ::testing::TestWithParam<FillCase> {};

// Every reply decodes to the page with its own keys, whatever keys the replies before it had.
TEST_P(GzipTemplateFills, DecodeToTheFilledPage)
{
    const FillCase& c = GetParam();
    const Middle m = Tiles(c.tiles);
    const std::unique_ptr<GzipTemplate> t = GzipTemplate::Make(m.chunks, m.kinds, {3, 7});
    ASSERT_TRUE(t);
    const QByteArrayList keys[] = {{"001", "000.002"}, {"999", "127.127"}, {"000", "000.000"}, {"001", "000.002"}};
    for (const QByteArrayList& holes : keys) {
        const QByteArray want = c.head + Filled(m, holes) + c.tail;
        QByteArray got;
        int members = 0;
        ASSERT_TRUE(Gunzip(Joined(t->Reply(c.head, holes, c.tail)), &got, &members)) << holes.join(' ').constData();
        EXPECT_EQ(members, 1);
        EXPECT_EQ(got, want) << holes.join(' ').constData();
    }
    EXPECT_EQ(t->Middle_Size(), Filled(m, keys[0]).size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GzipTemplateFills,
    ::testing::Values(FillCase{"OneTile", 1, "<html>", "</html>"}, FillCase{"ManyTiles", 900, "<html><head>x</head>", "</html>"},
                      FillCase{"NoHeadNorTail", 40, {}, {}},
                      FillCase{"LongEnds", 300, QByteArray(70000, 'h'), QByteArray(40000, 't')}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Heads come back (a waiter's pages of one table) and more of them than are kept at once: each
// reply decodes to its own head, and a head seen before gives the bytes it gave then.
TEST(GzipTemplate, HeadsSeenBeforeGiveTheSameReply)
{
    const Middle m = Tiles(30);
    const std::unique_ptr<GzipTemplate> t = GzipTemplate::Make(m.chunks, m.kinds, {3, 7});
    ASSERT_TRUE(t);
    const QByteArrayList holes{"001", "000.002"};
    std::map<int, QByteArray> first;
    for (int pass = 0; pass < 2; ++pass) {
        for (int h = 0; h < 150; ++h) {
            // Heads of one length that differ in a few bytes, each with a tail of its own.
            const QByteArray head = "<html><title>" + QByteArray::number(1000 + h) + "</title>" + QByteArray(500, 'x');
            const QByteArray tail = "</html>" + QByteArray::number(h);
            const QByteArray reply = Joined(t->Reply(head, holes, tail));
            QByteArray got;
            ASSERT_TRUE(Gunzip(reply, &got)) << pass << " " << h;
            EXPECT_EQ(got, head + Filled(m, holes) + tail) << pass << " " << h;
            if (pass == 0)
                first[h] = reply;
            else
                EXPECT_EQ(reply, first[h]) << h;
        }
    }
}

TEST(GzipTemplate, TheSharedPartIsASmallShareOfThePage)
{
    const Middle m = Tiles(900);
    const std::unique_ptr<GzipTemplate> t = GzipTemplate::Make(m.chunks, m.kinds, {3, 7});
    ASSERT_TRUE(t);
    EXPECT_LT(t->Compressed_Size() * 5, t->Middle_Size());
    EXPECT_LT(Joined(t->Reply("<h>", {"001", "000.002"}, "</h>")).size() * 5, t->Middle_Size());
}

// Keys the shared codes cannot spell give no reply: the caller sends the page plain.
TEST(GzipTemplate, KeysOfAnotherShapeGiveNoReply)
{
    const Middle m = Tiles(20);
    const std::unique_ptr<GzipTemplate> t = GzipTemplate::Make(m.chunks, m.kinds, {3, 7});
    ASSERT_TRUE(t);
    const QByteArrayList refused[] = {{"01", "000.002"}, {"001", "000.0021"}, {"001"}, {"\xFE" "01", "000.002"}};
    for (const QByteArrayList& holes : refused)
        EXPECT_TRUE(t->Reply("a", holes, "b").isEmpty()) << holes.join(' ').constData();
}

TEST(GzipTemplate, IsNotMadeWithoutBytesToStandForTheKeys)
{
    QByteArray every;
    for (int v = 1; v < 144; ++v)
        every.append(char(v));
    EXPECT_FALSE(GzipTemplate::Make({every, "x", "y"}, {0, 1}, {3, 7}));
    EXPECT_FALSE(GzipTemplate::Make({"a", "b"}, {0, 1}, {3, 7})); // a kind for a hole that is not there
    EXPECT_FALSE(GzipTemplate::Make({"a", "b"}, {2}, {3, 7}));
    EXPECT_TRUE(GzipTemplate::Make({"a", "b"}, {1}, {3, 7}));
}

} // namespace
