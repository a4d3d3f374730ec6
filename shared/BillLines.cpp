/*
 * Merges a bill edited in a window with what others have stored since it was loaded. Plan_Save
 * compares three lists, the rows as loaded, as stored now and as shown in the window, and sorts
 * them into rows to keep, rows to write, stored rows to drop and conflicts. Write_Anew can still
 * turn a kept row into a written one, and Apply_Plan then issues the deletes and the renumbering.
 * Rows to be written get no SQL here. The message functions word a refusal for the user.
 */
#include "BillLines.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace BillLines {

namespace {

// Each identifier with its rank among the rows of that identifier before it.
std::vector<std::pair<qint32, int>> Keys_Of(const std::vector<qint32>& ids)
{
    // Ranks let equal identifiers pair up one to one: {7, 7, 9} becomes (7,0), (7,1), (9,0), so
    // the second 7 loaded meets the second 7 stored.
    std::vector<std::pair<qint32, int>> out;
    out.reserve(ids.size());
    std::unordered_map<qint32, int> seen;
    for (qint32 id : ids)
        out.emplace_back(id, seen[id]++);
    return out;
}

// What every refused save says after its reason.
QString Refusal_Tail()
{
    return QStringLiteral("\n\nHiçbir şey kaydedilmedi; adisyonun son hali gösteriliyor. Lütfen değişikliklerinizi "
                          "yeniden yapın.");
}

} // namespace

// Three passes fill the plan: the window's lines, the loaded rows the window no longer shows, and
// the stored rows that were not there at loading. Stored_Is_Loaded must be set, as it is called
// unchecked; May_Replace may be empty.
Plan Plan_Save(const Input& in)
{
    Plan plan;
    const std::vector<std::pair<qint32, int>> loadedKeys = Keys_Of(in.Loaded);
    const std::vector<std::pair<qint32, int>> storedKeys = Keys_Of(in.Stored);
    std::map<std::pair<qint32, int>, int> storedAt;
    for (size_t j = 0; j < storedKeys.size(); ++j)
        storedAt.emplace(storedKeys[j], int(j));
    // -1 marks a loaded row that is no longer stored.
    std::vector<int> storedOfLoaded(in.Loaded.size(), -1);
    // Indexed by stored row: true when a loaded row pairs with it.
    std::vector<bool> loadedKnown(in.Stored.size(), false);
    for (size_t li = 0; li < loadedKeys.size(); ++li) {
        const auto at = storedAt.find(loadedKeys[li]);
        if (at != storedAt.end()) {
            storedOfLoaded[li] = at->second;
            loadedKnown[size_t(at->second)] = true;
        }
    }

    std::vector<bool> shown(in.Loaded.size(), false);
    for (size_t i = 0; i < in.Window.size(); ++i) {
        const Window_Line& w = in.Window[i];
        const int line = int(i);
        // A loaded row claimed twice is a copy made here.
        if (w.Loaded < 0 || w.Loaded >= int(in.Loaded.size()) || shown[size_t(w.Loaded)]) {
            plan.Rows.push_back({false, -1, line});
            continue;
        }
        const size_t li = size_t(w.Loaded);
        shown[li] = true;
        const int j = storedOfLoaded[li];
        // An unchanged line takes the stored version, even where another writer altered it;
        // Others_Met then records that the result differs from what the window showed.
        if (!w.Changed) {
            if (j >= 0) {
                plan.Rows.push_back({true, j, line});
                plan.Others_Met = plan.Others_Met || !in.Stored_Is_Loaded(size_t(j), li);
            } else {
                plan.Others_Met = true; // removed elsewhere, and stays gone
            }
        } else if (j < 0) {
            plan.Conflicts.push_back({Conflict_Kind::Removed_Elsewhere, line, int(li)});
        } else if (in.Stored_Is_Loaded(size_t(j), li)) {
            // Nobody else touched the row: the old one is dropped and the line written anew. The
            // stored index stays in the entry so that the row still marks a place in the ordering
            // below.
            plan.Rows.push_back({false, j, line});
            plan.Dropped.push_back(j);
        } else {
            plan.Conflicts.push_back({Conflict_Kind::Changed_Both, line, int(li)});
        }
    }
    // A loaded row that no window line claims was deleted here. The deletion holds only if the
    // stored row is still as loaded.
    for (size_t li = 0; li < in.Loaded.size(); ++li) {
        if (shown[li])
            continue;
        const int j = storedOfLoaded[li];
        if (j < 0) {
            // Removed here and elsewhere, unless another workstation put a row in its place.
            bool replaced = false;
            // Looks for a stored row unknown at loading that may stand in for the deleted one; if
            // there is one, the deletion is a conflict rather than already done.
            for (size_t k = 0; k < in.Stored.size() && in.May_Replace && !replaced; ++k)
                replaced = !loadedKnown[k] && in.May_Replace(k, li);
            if (replaced)
                plan.Conflicts.push_back({Conflict_Kind::Changed_Elsewhere, -1, int(li)});
            continue;
        }
        if (in.Stored_Is_Loaded(size_t(j), li))
            plan.Dropped.push_back(j);
        else
            plan.Conflicts.push_back({Conflict_Kind::Changed_Elsewhere, -1, int(li)});
    }
    for (size_t j = 0; j < in.Stored.size(); ++j)
        if (!loadedKnown[j]) {
            // Line -1 means the window has no line for this row; its place is worked out below.
            plan.Rows.push_back({true, int(j), -1});
            plan.Others_Met = true;
        }
    // The window's order, with each row stored elsewhere right after the stored row before it
    // (a line another till merged into stays where that line stood).
    std::vector<double> place(plan.Rows.size(), 0);
    std::vector<int> entryOfStored(in.Stored.size(), -1);
    for (size_t e = 0; e < plan.Rows.size(); ++e) {
        place[e] = plan.Rows[e].Line;
        if (plan.Rows[e].Stored >= 0)
            entryOfStored[size_t(plan.Rows[e].Stored)] = int(e);
    }
    // Example: loaded 7, 9, stored 7, 4, 9, both lines unchanged. Row 7 has place 0 and 9 has
    // place 1, so 4, stored after 7, gets 0.5 and the order is 7, 4, 9. Starting at -1 puts a new
    // row ahead of all the window's lines, at -0.5.
    double before = -1;
    for (size_t j = 0; j < in.Stored.size(); ++j) {
        const int e = entryOfStored[j];
        if (e < 0)
            continue;
        if (plan.Rows[size_t(e)].Line >= 0)
            before = place[size_t(e)];
        else
            place[size_t(e)] = before + 0.5;
    }
    std::vector<size_t> order(plan.Rows.size());
    for (size_t e = 0; e < order.size(); ++e)
        order[e] = e;
    // Stable, because several rows added after the same line share one place and must keep their
    // stored order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
    std::vector<Entry> rows;
    for (size_t e : order)
        rows.push_back(plan.Rows[e]);
    plan.Rows = std::move(rows);
    // One conflict refuses the whole save, so no part of the plan is left to apply; the conflicts
    // stay for the message.
    if (plan.Refused()) {
        plan.Rows.clear();
        plan.Dropped.clear();
    }
    return plan;
}

QString Writer_Words(const Writer& by)
{
    switch (by.Kind) {
    case Header_Writer::Web_Order:
        return QStringLiteral("web siparişinden");
    case Header_Writer::Other_Terminal:
        // A blank terminal name would leave a gap in the sentence, so the general wording is used.
        return by.Terminal.trimmed().isEmpty() ? QStringLiteral("başka bir terminalde")
                                               : QStringLiteral("%1 terminalinde").arg(by.Terminal.trimmed());
    case Header_Writer::Unknown:
        break;
    }
    return QStringLiteral("başka bir yerde");
}

QString Conflict_Message(const Conflict& c, const QString& lineName, const Writer& by)
{
    QString what;
    switch (c.Kind) {
    case Conflict_Kind::Changed_Both:
        what = QStringLiteral("\"%1\" satırı, adisyon açıldıktan sonra %2 değiştirildi.");
        break;
    case Conflict_Kind::Removed_Elsewhere:
        what = QStringLiteral("\"%1\" satırı, adisyon açıldıktan sonra %2 silindi.");
        break;
    case Conflict_Kind::Changed_Elsewhere:
        what = QStringLiteral("\"%1\" satırı, adisyon açıldıktan sonra %2 değiştirildi; silinemedi.");
        break;
    }
    // Both texts go in with one arg() call, so a "%2" inside a line name is not taken for a
    // placeholder.
    return what.arg(lineName.trimmed(), Writer_Words(by)) + Refusal_Tail();
}

QString Header_Conflict_Message(const QString& fieldName, const Writer& by)
{
    return QStringLiteral("\"%1\" alanı, adisyon açıldıktan sonra %2 değiştirildi.").arg(fieldName, Writer_Words(by))
           + Refusal_Tail();
}

// For use between Plan_Save and Apply_Plan. The stored row joins the dropped ones, so Apply_Plan
// deletes it before its replacement is written. A row already marked for writing is left alone,
// which keeps a second call from dropping it twice.
void Write_Anew(Plan& plan, size_t row, int line)
{
    Entry& e = plan.Rows.at(row);
    if (!e.Keep)
        return;
    e.Keep = false;
    e.Line = line;
    plan.Dropped.push_back(e.Stored);
    plan.Others_Met = true;
}

// storedSubs gives the sub-sequence of each stored row, by the same index as Entry::Stored. Each
// statement on ORDERS_D has its twin on OPROPERTIES, so that a line's properties follow it.
void Apply_Plan(const Plan& plan, const std::vector<int>& storedSubs, qint64 order,
                const std::function<void(const QString& sql, const QVariantList& binds)>& run)
{
    const QVariant key = order;
    for (int j : plan.Dropped) {
        run(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = ?"),
            {key, storedSubs[size_t(j)]});
        run(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence = ?"),
            {key, storedSubs[size_t(j)]});
    }
    // Rows are numbered from 1 in plan order, by way of negative numbers. With stored numbers 1,
    // 2, 3 and the first dropped, 2 becomes -1 and 3 becomes -2, then both signs are flipped.
    // Going straight to the new number could land on one that another row still holds, and a later
    // update would then catch both.
    bool moved = false;
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        const Entry& e = plan.Rows[i];
        const int number = int(i) + 1;
        // A row to be written is skipped, but its number is used up and so stays free for it.
        if (!e.Keep || storedSubs[size_t(e.Stored)] == number)
            continue;
        run(QStringLiteral("UPDATE ORDERS_D SET ORD_Sub_Sequence = ? WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = ?"),
            {-number, key, storedSubs[size_t(e.Stored)]});
        run(QStringLiteral("UPDATE OPROPERTIES SET OPR_OrdLine_Sequence = ? WHERE OPR_Order_Sequence = ? "
                           "AND OPR_OrdLine_Sequence = ?"),
            {-number, key, storedSubs[size_t(e.Stored)]});
        moved = true;
    }
    if (moved) {
        run(QStringLiteral("UPDATE ORDERS_D SET ORD_Sub_Sequence = -ORD_Sub_Sequence WHERE ORD_Sequence = ? "
                           "AND ORD_Sub_Sequence < 0"),
            {key});
        run(QStringLiteral("UPDATE OPROPERTIES SET OPR_OrdLine_Sequence = -OPR_OrdLine_Sequence "
                           "WHERE OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence < 0"),
            {key});
    }
}

} // namespace BillLines
