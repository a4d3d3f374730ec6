/*
 * Moves an open bill to a free table, or folds one table's bill into another's, and lists lounges
 * and tables for a picker. Both changing operations take the same path: open a transaction under
 * the floor lock, read both tables' active orders, test the preconditions, write, commit. Every
 * early return comes before the first write. The hook runs ahead of each statement of these two
 * operations, so a test can break them at any step.
 */
#include "TableOperations.h"

#include "CountedOrders.h"
#include "Database.h"
#include "LineIdentifiers.h"
#include "Money.h"
#include "SchemaCatalogue.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSet>
#include <algorithm>
#include <QSqlQuery>
#include <vector>

namespace TableOperations {

namespace {

// An order is open while its status is below this, so 8 and 9 are both refused for moving and
// merging.
constexpr int kClosedStatus = 8;
constexpr int kCancelledStatus = 9;

void step(const Statement_Hook& hook)
{
    if (hook)
        hook();
}

bool openOrder(Database& db, qint32 order, const Statement_Hook& hook)
{
    // A missing order gives -1 and counts as not open, just like a closed one.
    const int status = Order_Status(db, order, hook);
    return status >= 0 && status < kClosedStatus;
}

// "INSERT INTO t (all columns) SELECT ... FROM t WHERE <where>" with the named columns taken
// from bound values instead of the row; identifiers come from the schema catalogue.
QString copyRowStatement(const char* table, const QStringList& replaced, const QString& where)
{
    const Schema::TableDef* def = Schema::findTable(QLatin1StringView(table));
    QStringList columns, values;
    for (const Schema::ColumnDef& c : def->columns) {
        const QString name = QLatin1StringView(c.name);
        columns << name;
        // The placeholders stand in the catalogue's column order, whatever the order in
        // `replaced`. Callers must bind the new values in that order and the values of the WHERE
        // after them.
        values << (replaced.contains(name, Qt::CaseInsensitive) ? QStringLiteral("CAST(? AS INTEGER)") : name);
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
        .arg(QLatin1StringView(table), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), where);
}

void setActiveOrder(Database& db, const QString& table, qint32 order, const Statement_Hook& hook)
{
    step(hook);
    db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = ?"), {qlonglong(order), table});
}

} // namespace

qint32 Stored_Active_Order(Database& db, const QString& tableCode, const Statement_Hook& hook)
{
    step(hook);
    // 0 is a table without a bill and -1 a table that does not exist; the callers tell the two
    // apart.
    const QVariant v = db.scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?")
                                     + db.dialect().rowLockClause(),
                                 {tableCode});
    return v.isValid() ? v.toInt() : -1;
}

int Order_Status(Database& db, qint32 order, const Statement_Hook& hook)
{
    step(hook);
    const QVariant v = db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)});
    return v.isValid() ? v.toInt() : -1;
}

Outcome Move_Table_Bill(Database& db, const QString& source, const QString& target, const Statement_Hook& hook,
                        qint32 targetTableCustomer)
{
    // Taken before the first read: another writer that holds to the same lock cannot change either
    // table between the checks and the commit.
    TransactionScope tx(db, QLatin1StringView(kFloorLock));
    const qint32 a = Stored_Active_Order(db, source, hook);
    const qint32 b = Stored_Active_Order(db, target, hook);
    // Only the target's absence is told here. A missing source reads as -1 and comes out as
    // Source_Gone below.
    if (b < 0 || source == target)
        return Outcome::Not_Possible;
    // A bill closed elsewhere is no longer the table's to move.
    if (a <= 0 || !openOrder(db, a, hook))
        return Outcome::Source_Gone;
    if (b != 0)
        return Outcome::Target_Taken;
    step(hook);
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Table_Code = ? WHERE ORH_Sequence = ?"), {target, qlonglong(a)});
    if (targetTableCustomer > 0) {
        // The kitchen and the fiche know a table bill by its table's name.
        step(hook);
        // The test on the present customer is part of the UPDATE, so a bill that was given to some
        // other customer matches no row and keeps it. Changing no row is a normal result here.
        db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Customer = ? WHERE ORH_Sequence = ? AND ORH_Customer IN "
                                  "(SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Record_Type = 1 AND CST_Table_Code = ?)"),
                   {qlonglong(targetTableCustomer), qlonglong(a), source});
    }
    // Both links change in the one transaction: the target takes the order and the source goes
    // back to 0. Without the second write two tables would point to the same bill.
    setActiveOrder(db, target, a, hook);
    setActiveOrder(db, source, 0, hook);
    tx.commit();
    return Outcome::Done;
}

Outcome Merge_Table_Bills(Database& db, const QString& source, const QString& chosen, const Statement_Hook& hook)
{
    TransactionScope tx(db, QLatin1StringView(kFloorLock));
    // The source's bill s is the one that survives and grows; the chosen table's bill c is
    // cancelled.
    const qint32 s = Stored_Active_Order(db, source, hook);
    const qint32 c = Stored_Active_Order(db, chosen, hook);
    if (c < 0 || source == chosen)
        return Outcome::Not_Possible;
    // Both bills still open: a delivered bill is neither cancelled nor added to.
    if (s <= 0 || !openOrder(db, s, hook))
        return Outcome::Source_Gone;
    // Two tables holding the same order are refused too: going on would cancel the very bill that
    // is to receive the lines.
    if (c == 0 || c == s || !openOrder(db, c, hook))
        return Outcome::Chosen_Gone;
    // The cancelled bill says where its lines went: a terminal that still shows it tells so.
    step(hook);
    // A table with a blank description is named by its code. The name is cut to 200 characters
    // before the reason is built around it.
    const QString into = Texts::rightTrimmed(
        db.scalar(QStringLiteral("SELECT TBL_Description FROM TABLEDEFS WHERE TBL_Code = ?"), {source}).toString());
    step(hook);
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Cancel_Reason = ? WHERE ORH_Sequence = ?"),
               {kCancelledStatus, CountedOrders::Merge_Reason((into.isEmpty() ? source : into).left(200)),
                qlonglong(c)});
    setActiveOrder(db, chosen, 0, hook);

    step(hook);
    const QVariant highest = db.scalar(QStringLiteral("SELECT MAX(ORD_Sub_Sequence) AS MxS FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                       {qlonglong(s)});
    int next = highest.isNull() ? 1 : highest.toInt() + 1;

    // Identifiers already on the bill: the copies must differ from them and from each other.
    QSet<qint32> identifiers;
    std::vector<std::pair<int, qint32>> lines; // sub-sequence and identifier
    step(hook);
    // One pass sorts both bills' rows: identifiers of s go into the set, lines of c into the list
    // in the order they will be appended. The rows are all collected before the inserts below add
    // to the same table.
    db.forEachRow(QStringLiteral("SELECT ORD_Sequence, ORD_Sub_Sequence, ORD_Unique_Identifier FROM ORDERS_D "
                                 "WHERE ORD_Sequence = ? OR ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                  {qlonglong(s), qlonglong(c)}, [&](const QSqlQuery& q) {
                      if (q.value(0).toInt() == s)
                          identifiers.insert(q.value(2).toInt());
                      else
                          lines.emplace_back(q.value(1).toInt(), q.value(2).toInt());
                  });
    // What the kitchen was sent of the merged bill's lines: each row goes with its line, so the
    // kitchen is not sent them again as new.
    struct Sent {
        int slot;
        qint32 identifier;
        // Set once a line has claimed the row, so that lines sharing an identifier each take a
        // different row.
        bool taken;
    };
    std::vector<Sent> sent;
    step(hook);
    db.forEachRow(QStringLiteral("SELECT WSL_Sub_Sequence, WSL_Unique_Identifier, WSL_Item_Canceled FROM WORKSHOPLIST "
                                 "WHERE WSL_Order_Sequence = ? ORDER BY WSL_Sub_Sequence"),
                  {qlonglong(c)}, [&](const QSqlQuery& q) {
                      // Rows marked as cancelled are not collected. They stay with c and go with
                      // the DELETE further down.
                      if (!SqlDialect::readBool(q.value(2)))
                          sent.push_back({q.value(0).toInt(), q.value(1).toInt(), false});
                  });
    step(hook);
    const QVariant lastSlot =
        db.scalar(QStringLiteral("SELECT MAX(WSL_Sub_Sequence) FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {qlonglong(s)});
    // Kitchen rows have a numbering of their own, which starts at 0 here while bill lines start at
    // 1.
    int nextSlot = lastSlot.isNull() ? 0 : lastSlot.toInt() + 1;
    // The lines are copied, not moved: the cancelled order keeps its own rows in ORDERS_D and
    // OPROPERTIES.
    const QString copyLine = copyRowStatement(
        "ORDERS_D", {QStringLiteral("ORD_Sequence"), QStringLiteral("ORD_Sub_Sequence"), QStringLiteral("ORD_Unique_Identifier")},
        QStringLiteral("ORD_Sequence = ? AND ORD_Sub_Sequence = ?"));
    const QString copyOptions = copyRowStatement(
        "OPROPERTIES", {QStringLiteral("OPR_Order_Sequence"), QStringLiteral("OPR_OrdLine_Sequence")},
        QStringLiteral("OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence = ?"));
    for (const auto& [line, oldId] : lines) {
        // Draws until the identifier is new to the bill, then records it at once so that the next
        // copies are checked against it as well.
        qint32 id = LineIdentifiers::Next_Line_Identifier();
        while (identifiers.contains(id))
            id = LineIdentifiers::Next_Line_Identifier();
        identifiers.insert(id);
        step(hook);
        // The first three values fill the replaced columns of the copy; the last two pick the line
        // of c to copy from.
        db.execute(copyLine, {qlonglong(s), next, qlonglong(id), qlonglong(c), line});
        step(hook);
        // The options must carry the same new sub-sequence as their line, or they would belong to
        // another one. A line without options copies no rows.
        db.execute(copyOptions, {qlonglong(s), next, qlonglong(c), line});
        // Matched by the identifier the line had on c, since the kitchen row still bears that one.
        // A line with no matching row was not sent, or its row was cancelled, and gets none here.
        const auto row = std::find_if(sent.begin(), sent.end(),
                                      [&, oldId = oldId](const Sent& e) { return !e.taken && e.identifier == oldId; });
        if (row != sent.end()) {
            row->taken = true;
            step(hook);
            // Order, slot, line number and identifier change together, so the row points to the
            // copied line. The new slot lies above every slot s already had, and the marks for a
            // new or changed item are cleared.
            db.execute(QStringLiteral("UPDATE WORKSHOPLIST SET WSL_Order_Sequence = ?, WSL_Sub_Sequence = ?, "
                                      "WSL_Order_Sub_Sequence = ?, WSL_Unique_Identifier = ?, WSL_Item_New_Added = ?, "
                                      "WSL_Qty_Changed = ?, WSL_Property_Changed = ?, WSL_Qty_Change_Value = 0 "
                                      "WHERE WSL_Order_Sequence = ? AND WSL_Sub_Sequence = ?"),
                       {qlonglong(s), nextSlot++, next, qlonglong(id), SqlDialect::bindBool(false),
                        SqlDialect::bindBool(false), SqlDialect::bindBool(false), qlonglong(c), row->slot});
        }
        ++next;
    }
    // The cancelled bill's other rows: nothing of it is left to send.
    step(hook);
    // Has to follow the loop: the claimed rows bear s by now and are spared. Run earlier, it would
    // delete the rows that are to move.
    db.execute(QStringLiteral("DELETE FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {qlonglong(c)});

    // Summed from the stored lines after the copies, so old and appended lines both count. The
    // line price includes VAT: a gross of 110 with 10 VAT is stored as total 100, VAT 10 and grand
    // total 110.
    Money vat, gross;
    step(hook);
    db.forEachRow(QStringLiteral("SELECT ORD_Total_Price, ORD_Total_VAT FROM ORDERS_D WHERE ORD_Sequence = ?"),
                  {qlonglong(s)}, [&](const QSqlQuery& q) {
                      gross += Money::fromVariant(q.value(0));
                      vat += Money::fromVariant(q.value(1));
                  });
    step(hook);
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ? "
                              "WHERE ORH_Sequence = ?"),
               {(gross - vat).toVariant(), vat.toVariant(), gross.toVariant(), qlonglong(s)});
    tx.commit();
    return Outcome::Done;
}

QList<Picker_Entry> Picker_Lounges(Database& db)
{
    QList<Picker_Entry> out;
    db.forEachRow(QStringLiteral("SELECT TBL_Code, TBL_Description FROM TABLEDEFS WHERE TBL_Level = 1 ORDER BY TBL_Code"),
                  {}, [&](const QSqlQuery& q) {
                      // The lounge query reads no active order, so the entry's third value is a
                      // plain 0.
                      out.push_back({Texts::rightTrimmed(q.value(0).toString()),
                                     Texts::rightTrimmed(q.value(1).toString()), 0});
                  });
    return out;
}

QList<Picker_Entry> Picker_Tables(Database& db, const QString& lounge, bool withBill, const QString& source)
{
    QList<Picker_Entry> out;
    // Read without the floor lock, so a table may have changed by the time it is chosen; the
    // operations check again. A NULL active order meets neither comparison and appears in neither
    // list.
    const QString sql = QStringLiteral("SELECT TBL_Code, TBL_Description, TBL_Active_Order FROM TABLEDEFS "
                                       "WHERE TBL_Level = 2 AND TBL_Owner_Code = ? AND TBL_Active_Order ")
                        + (withBill ? QStringLiteral("<> 0") : QStringLiteral("= 0")) + QStringLiteral(" ORDER BY TBL_Code");
    db.forEachRow(sql, {lounge}, [&](const QSqlQuery& q) {
        const QString code = Texts::rightTrimmed(q.value(0).toString());
        // The code is compared after trimming, so `source` must come without trailing blanks to be
        // left out.
        if (code != source)
            out.push_back({code, Texts::rightTrimmed(q.value(1).toString()), q.value(2).toInt()});
    });
    return out;
}

} // namespace TableOperations
