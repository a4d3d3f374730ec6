/*
 * Turns a touch on an on-screen pad into an edited copy of a text box. Key_At looks a point up in
 * the key table and gives its position there, and Press takes that position, so both depend on the
 * table's order staying the same. Press never changes the box it is given; it hands back a new one
 * and a flag for the confirming key.
 */
#include "PinPadLogic.h"

#include <algorithm>

namespace {

constexpr int kKey = 54;     // width of a key
constexpr int kRow = 48;     // height of a key
constexpr int kStepX = 58;   // 4 pixels between keys, as on the keyboard
constexpr int kStepY = 52;

QRect cell(int column, int row, int columns = 1, int rows = 1)
{
    const int left = column * kStepX;
    const int top = row * kStepY;
    // QRect's two-point form includes both corners, hence the - 1. The wide 0, cell(0, 3, 3), runs
    // from x 0 to 2 * 58 + 54 - 1 = 169, so the gaps it spans belong to the key.
    return QRect(QPoint(left, top), QPoint(left + (columns - 1) * kStepX + kKey - 1, top + (rows - 1) * kStepY + kRow - 1));
}

std::vector<PinPadLogic::Key> makeKeys()
{
    using A = PinPadLogic::Action;
    std::vector<PinPadLogic::Key> keys;
    for (int d = 1; d <= 9; ++d)
        keys.push_back({A::Digit, QString::number(d), cell((d - 1) % 3, (d - 1) / 3)});
    keys.push_back({A::Digit, QStringLiteral("0"), cell(0, 3, 3)});
    keys.push_back({A::Erase, QString(QChar(0x232B)), cell(3, 0)});
    keys.push_back({A::Clear, QStringLiteral("C"), cell(3, 1)});
    keys.push_back({A::Confirm, QStringLiteral("Giriş"), cell(3, 2, 1, 2)});
    return keys;
}

} // namespace

const std::vector<PinPadLogic::Key>& PinPadLogic::Keys()
{
    static const std::vector<Key> keys = makeKeys();
    return keys;
}

QSize PinPadLogic::Pad_Size()
{
    return {3 * kStepX + kKey, 3 * kStepY + kRow};
}

int PinPadLogic::Key_At(QPoint point)
{
    const std::vector<Key>& keys = Keys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].rect.contains(point))
            return int(i);
    return -1;
}

PinPadLogic::Outcome PinPadLogic::Press(int index, const Box& box, int maxLength)
{
    const std::vector<Key>& keys = Keys();
    Outcome out{box, false};
    out.box.selectionStart = -1;
    out.box.selectionLength = 0;
    if (index < 0 || index >= int(keys.size()))
        return {box, false};
    QString& text = out.box.text;
    int& cursor = out.box.cursor;
    cursor = std::clamp(cursor, 0, int(text.size()));
    const bool selected = box.selectionStart >= 0 && box.selectionLength > 0 && box.selectionStart < text.size();
    const int selStart = selected ? box.selectionStart : cursor;
    // A selection reaching past the text is cut: start 2 and length 5 in a text of 4 give 2.
    const int selLength = selected ? std::min<int>(box.selectionLength, int(text.size()) - box.selectionStart) : 0;
    const Key& key = keys[size_t(index)];
    switch (key.action) {
    case Action::Digit:
        // Counts what stays after the selection goes, so a digit can still replace a fully
        // selected PIN of maximum length.
        if (text.size() - selLength >= maxLength)
            return {box, false};
        text.replace(selStart, selLength, key.caption);
        cursor = selStart + 1;
        break;
    case Action::Erase:
        if (selLength > 0) {
            text.remove(selStart, selLength);
            cursor = selStart;
        } else if (cursor > 0) {
            text.remove(cursor - 1, 1);
            --cursor;
        }
        break;
    case Action::Clear:
        text.clear();
        cursor = 0;
        break;
    case Action::Confirm:
        // Hands back the box as it came, with its selection and unclamped cursor.
        out.box = box;
        out.confirm = true;
        break;
    }
    return out;
}
