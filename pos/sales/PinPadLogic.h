#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

// The digit keys of the lock screen's PIN panel, without the window: where each key stands on
// the pad and what a touch on it does to the PIN box. A touched key edits the box as the same
// key typed on a keyboard would: a digit replaces the selected text (after a wrong PIN the
// whole PIN is selected), the erasing key removes the selection or the character before the
// cursor, the clearing key empties the box, and the confirming key logs on with the box's
// text. Pure functions; used on the UI thread.
class PinPadLogic
{
public:
    enum class Action { Digit, Erase, Clear, Confirm };
    struct Key {
        Action action = Action::Digit;
        QString caption; // a digit key's caption is its digit
        QRect rect;      // on the pad, edges included
    };
    // The keys: 1 to 9 in three rows, the erasing and clearing keys right of the first two
    // rows, the confirming key right of the last two, 0 wide along the bottom.
    static const std::vector<Key>& Keys();
    static QSize Pad_Size();
    // The key under a point of the pad; -1 in a gap or outside.
    static int Key_At(QPoint point);

    // The PIN box as it stands: its text, cursor and selection (start -1: none).
    struct Box {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    struct Outcome {
        Box box;              // the box after the key (no selection)
        bool confirm = false; // log on with box.text
    };
    // What touching key `index` does to the box; an index that names no key leaves it alone.
    // A digit is not added once the box holds `maxLength` characters.
    static Outcome Press(int index, const Box& box, int maxLength);
};
