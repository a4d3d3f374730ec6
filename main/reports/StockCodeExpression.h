#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The item-code expression of the report centre's item boxes: a single code, a range
// ("123-130") or a list ("1,2,3"). Pure.
namespace StockCodeExpression {

enum class Mode { Multi, Single };

struct Result {
    int type = 0;              // 0 single, 1 range, 2 list (multi-code mode only)
    QStringList nodes{QString()}; // at least one; range and list nodes keep the closing blank
    bool error = true;
    QString message;
    QString boxText;           // single-code mode: what the box shows after the check
};

// The state of a box nobody has typed into.
Result Initial();

// Checks a multi-code expression: characters first ("Kodlama içinde geçersiz karakter"), then
// the shape ("Karmaşık liste kullanılamaz. Sadece aralık veya liste"). The nodes are built
// even when the check fails.
Result Parse_Multi(const QString& text);

// Single-code mode: the code is the text up to its first "-"; `describe` gives the item's
// description or nothing when no item has that code. `previous` keeps its message when found.
Result Parse_Single(const QString& text, const std::function<std::optional<QString>(const QString&)>& describe,
                    const Result& previous = Initial());

// The node at an index, or "OUTOFRANGE" past the last one.
QString Node(const Result& r, int index);
inline int List_Bound(const Result& r) { return int(r.nodes.size()) - 1; }

} // namespace StockCodeExpression
