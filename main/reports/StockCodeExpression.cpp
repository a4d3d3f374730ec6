/*
 * Turns the text of an item-code box into nodes that the reports look up one by one. A multi-code
 * text is checked and cut at its separator, while a single code is looked up through the caller's
 * function. Problems come back in `error` and `message`, not as exceptions.
 */
#include "StockCodeExpression.h"

namespace StockCodeExpression {

Result Initial()
{
    Result r;
    r.error = true;
    r.message = QStringLiteral("Stok aralığını kontrol ediniz.");
    return r;
}

namespace {

bool allowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == ','
        || u == '.';
}

} // namespace

// The first "-" makes a range and a comma makes a list; a second "-" or a mix of both is an error.
// `error` is never cleared again in the loop. Empty text passes as a single code with one empty
// node.
Result Parse_Multi(const QString& text)
{
    Result r;
    r.error = false;
    r.message.clear();
    r.type = 0;
    bool badCharacter = false;
    for (QChar c : text)
        if (!allowed(c))
            badCharacter = true;
    if (badCharacter) {
        r.error = true;
        r.message = QStringLiteral("Kodlama içinde geçersiz karakter");
    } else {
        for (QChar c : text) {
            if (c == QLatin1Char('-')) {
                if (r.type == 1 || r.type == 2) {
                    r.error = true;
                    r.message = QStringLiteral("Karmaşık liste kullanılamaz. Sadece aralık veya liste");
                    r.type = 0;
                } else {
                    r.type = 1;
                }
            } else if (c == QLatin1Char(',')) {
                if (r.type == 1) {
                    r.error = true;
                    r.message = QStringLiteral("Karmaşık liste kullanılamaz. Sadece aralık veya liste");
                    r.type = 0;
                } else {
                    r.type = 2;
                }
            }
        }
    }
    // "123-130" becomes "123" and "130 ": the added blank stays on the last node, so readers must
    // trim.
    if (r.type == 0)
        r.nodes = QStringList{text};
    else
        r.nodes = (text + QLatin1Char(' ')).split(r.type == 1 ? QLatin1Char('-') : QLatin1Char(','));
    return r;
}

Result Parse_Single(const QString& text, const std::function<std::optional<QString>(const QString&)>& describe,
                    const Result& previous)
{
    // Starting from `previous` keeps its type and message; an unknown code leaves one empty node.
    Result r = previous;
    r.nodes = QStringList{QString()};
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString code = dash < 0 ? text : text.left(dash);
    const std::optional<QString> description = describe ? describe(code) : std::nullopt;
    if (description) {
        r.boxText = code + QLatin1Char('-') + *description;
        r.nodes = QStringList{code};
        r.error = false;
    } else {
        r.boxText = code;
        r.error = true;
        r.message = QStringLiteral("Tanımsız ürün kodu");
    }
    return r;
}

QString Node(const Result& r, int index)
{
    return index >= 0 && index < r.nodes.size() ? r.nodes[index] : QStringLiteral("OUTOFRANGE");
}

} // namespace StockCodeExpression
