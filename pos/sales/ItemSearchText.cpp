/*
 * Splits a search text into the word to look for and a quantity. Is_Barcode decides by length and
 * check digit, and Parse then cuts the text by its two-character flag.
 */
#include "ItemSearchText.h"

namespace ItemSearchText {

namespace {

int Digit_Value(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - u'0' : 0;
}

bool Is_Barcode(const QString& text)
{
    const int n = int(text.size());
    if (n != 8 && n != 13)
        return false;
    int sum = 0;
    for (int p = 1; p < n; ++p) {
        // EAN-8 weighs the odd positions by 3, EAN-13 the even ones.
        const bool heavy = n == 8 ? p % 2 == 1 : p % 2 == 0;
        sum += Digit_Value(text[p - 1]) * (heavy ? 3 : 1);
    }
    // For 12345670 the sum is 3+2+9+4+15+6+21 = 60, and the outer % 10 turns 10 into check digit
    // 0.
    const int check = (10 - sum % 10) % 10;
    return text[n - 1] == QChar(u'0' + check);
}

} // namespace

Parsed Parse(const QString& text, const QString& weighedFlag, const QString& countedFlag)
{
    Parsed p;
    if (!Is_Barcode(text)) {
        p.Word = text.section(QLatin1Char(' '), 0, 0);
        return p;
    }
    const QString flag = text.left(2);
    p.Kind = flag == countedFlag ? Counted_Item : (flag == weighedFlag ? Weighed_Item : Plain_Barcode);
    if (p.Kind == Plain_Barcode) {
        p.Word = text;
        p.Quantity_Text = QStringLiteral("1");
    } else {
        // With weighed flag 27, 2712345015004 gives the word 12345 and the quantity text 01500,
        // read as 1500.
        p.Word = text.mid(2, 5);
        p.Quantity_Text = text.mid(7, 5);
    }
    bool ok = false;
    const float value = p.Quantity_Text.toFloat(&ok);
    p.Quantity = ok ? value : 0;
    return p;
}

} // namespace ItemSearchText
