/*
 * Checks the PIN pad's layout, its hit test and what each kind of key does to the PIN box, as
 * plain calls that need no window. A key is known by its index in Keys(): Key_At turns a point
 * into that index, and Press takes the index with a copy of the box and returns the new box plus a
 * confirm flag. The cases look keys up by caption through keyOf, so they don't depend on the order
 * in which the pad lists them.
 */
#include "PinPadLogic.h"

#include <gtest/gtest.h>

namespace {

// Returns -1 when no key has the caption. Callers must test for that before indexing, since
// size_t(-1) is far outside the list.
int keyOf(const QString& caption)
{
    const auto& keys = PinPadLogic::Keys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].caption == caption)
            return int(i);
    return -1;
}

// The caption must match the pad's erase key exactly; the code point U+232B is the usual "erase to
// the left" sign.
const QString kErase(QChar(0x232B));

TEST(PinPad, EveryDigitAndTheThreeOtherKeysStandApartOnThePad)
{
    const auto& keys = PinPadLogic::Keys();
    // Ten digits plus erase, clear and confirm make 13, so once each of them is found below there
    // is no room for an unexpected key.
    ASSERT_EQ(keys.size(), 13u);
    const QRect pad(QPoint(0, 0), PinPadLogic::Pad_Size());
    for (int d = 0; d <= 9; ++d) {
        const int k = keyOf(QString::number(d));
        ASSERT_GE(k, 0) << d;
        EXPECT_EQ(keys[size_t(k)].action, PinPadLogic::Action::Digit);
    }
    EXPECT_EQ(keys[size_t(keyOf(kErase))].action, PinPadLogic::Action::Erase);
    EXPECT_EQ(keys[size_t(keyOf(QStringLiteral("C")))].action, PinPadLogic::Action::Clear);
    EXPECT_EQ(keys[size_t(keyOf(QStringLiteral("Giriş")))].action, PinPadLogic::Action::Confirm);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(pad.contains(keys[i].rect)) << i;
        EXPECT_GE(keys[i].rect.width(), 48) << i; // a finger's width
        EXPECT_EQ(PinPadLogic::Key_At(keys[i].rect.center()), int(i));
        EXPECT_EQ(PinPadLogic::Key_At(keys[i].rect.topLeft()), int(i));
        // QRect::bottomRight() is the last pixel inside the rectangle, not one past it, so this
        // corner still belongs to the key.
        EXPECT_EQ(PinPadLogic::Key_At(keys[i].rect.bottomRight()), int(i));
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].rect.intersects(keys[j].rect)) << i << " " << j;
    }
    // The gap between 1 and 2, below 1, and outside the pad touch nothing.
    const QRect one = keys[size_t(keyOf(QStringLiteral("1")))].rect;
    // right() is the last column of the key, so +2 is the second column of the gap: spacing
    // narrower than two pixels fails here.
    EXPECT_EQ(PinPadLogic::Key_At(QPoint(one.right() + 2, one.center().y())), -1);
    EXPECT_EQ(PinPadLogic::Key_At(QPoint(one.center().x(), one.bottom() + 2)), -1);
    EXPECT_EQ(PinPadLogic::Key_At(QPoint(-1, 0)), -1);
    // The pad starts at (0, 0), so its last pixel is (width - 1, height - 1) and this point is
    // just outside.
    EXPECT_EQ(PinPadLogic::Key_At(QPoint(pad.width(), pad.height())), -1);
}

TEST(PinPad, KeysEditTheBoxAsTypingWould)
{
    using Box = PinPadLogic::Box;
    // `before` holds text, cursor, selection start and selection length. {"1234", 3, 1, 2} has
    // "23" selected; pressing 5 removes it and inserts at 1, giving "154" with the cursor at 2.
    struct Case {
        const char* name;
        Box before;
        QString key;
        int maxLength;
        QString text;
        int cursor;
        bool confirm;
    };
    const QString clear = QStringLiteral("C");
    const QString ok = QStringLiteral("Giriş");
    // The length limit counts after the selection is gone: with a limit of 4, a 5 is refused by an
    // unselected "1234" but replaces a fully selected one.
    const Case cases[] = {
        {"digit into an empty box", {QString(), 0}, QStringLiteral("7"), 32767, QStringLiteral("7"), 1, false},
        {"digit at the cursor", {QStringLiteral("12"), 1}, QStringLiteral("0"), 32767, QStringLiteral("102"), 2, false},
        {"digit replaces the whole PIN selected after a wrong try", {QStringLiteral("9999"), 4, 0, 4},
         QStringLiteral("1"), 32767, QStringLiteral("1"), 1, false},
        {"digit replaces part of a selection", {QStringLiteral("1234"), 3, 1, 2}, QStringLiteral("5"), 32767,
         QStringLiteral("154"), 2, false},
        {"digit refused at the box's length", {QStringLiteral("1234"), 4}, QStringLiteral("5"), 4,
         QStringLiteral("1234"), 4, false},
        {"digit replacing a selection at the length", {QStringLiteral("1234"), 4, 0, 4}, QStringLiteral("5"), 4,
         QStringLiteral("5"), 1, false},
        {"erase the character before the cursor", {QStringLiteral("123"), 3}, kErase, 32767, QStringLiteral("12"), 2,
         false},
        {"erase in the middle", {QStringLiteral("123"), 1}, kErase, 32767, QStringLiteral("23"), 0, false},
        {"erase at the start does nothing", {QStringLiteral("123"), 0}, kErase, 32767, QStringLiteral("123"), 0, false},
        {"erase an empty box", {QString(), 0}, kErase, 32767, QString(), 0, false},
        {"erase the selection", {QStringLiteral("9999"), 4, 0, 4}, kErase, 32767, QString(), 0, false},
        {"clear", {QStringLiteral("1234"), 2, 1, 1}, clear, 32767, QString(), 0, false},
        {"confirm leaves the box", {QStringLiteral("2468"), 4}, ok, 32767, QStringLiteral("2468"), 4, true},
        {"confirm an empty box", {QString(), 0}, ok, 32767, QString(), 0, true},
        {"a cursor past the end is taken as the end", {QStringLiteral("12"), 9}, QStringLiteral("3"), 32767,
         QStringLiteral("123"), 3, false},
    };
    for (const Case& c : cases) {
        const int key = keyOf(c.key);
        // Must stop the test: Press accepts -1 as "no key", so a misspelt caption would otherwise
        // run as a touch in a gap.
        ASSERT_GE(key, 0) << c.name;
        const PinPadLogic::Outcome out = PinPadLogic::Press(key, c.before, c.maxLength);
        EXPECT_EQ(out.box.text, c.text) << c.name;
        EXPECT_EQ(out.box.cursor, c.cursor) << c.name;
        EXPECT_EQ(out.confirm, c.confirm) << c.name;
    }
    // A touch in a gap (no key) changes nothing.
    const Box box{QStringLiteral("12"), 2};
    // -1 is also what Key_At gives for a gap, so its result can go straight to Press.
    const PinPadLogic::Outcome none = PinPadLogic::Press(-1, box, 32767);
    EXPECT_EQ(none.box.text, box.text);
    EXPECT_FALSE(none.confirm);
}

} // namespace
