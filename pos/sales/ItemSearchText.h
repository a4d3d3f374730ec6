#pragma once

#include <QString>

// What the item grid's search makes of a typed or scanned text: a plain word, or an EAN-8 or
// EAN-13 barcode, plain or carrying a weighed or counted item's code and quantity.
namespace ItemSearchText {

enum Kind { Text = -1, Plain_Barcode = 0, Weighed_Item = 1, Counted_Item = 2 };

struct Parsed {
    int Kind = Text;
    // The word the items are searched for: the first word of a text (empty when the text
    // begins with a blank), the whole barcode, or characters 3 to 7 of a weighed or counted
    // item's barcode.
    QString Word;
    // Characters 8 to 12 of a weighed or counted item's barcode, "1" for a plain barcode.
    QString Quantity_Text;
    // Its numeric value, 0 when it is not a number (grams for a weighed item).
    float Quantity = 0;
};

// A text of 8 or 13 characters whose last one is the EAN check digit of those before it
// (a character that is not a digit counts 0) is a barcode; its first two characters against
// the counted-item flag (preference 502) first, then the weighed-item flag (501), give its kind.
Parsed Parse(const QString& text, const QString& weighedFlag, const QString& countedFlag);

} // namespace ItemSearchText
