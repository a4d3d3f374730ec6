/*
 * Works out what changed in an order since the kitchen was last told, stores that as a sheet, and
 * prints it on one printer or one per category. A prepare call locks the order, compares its lines
 * with the stored snapshot and records the sheet as owed, all in one transaction. Printing comes
 * afterwards: the owed row is claimed, the form filled and printed for each filter, and the row
 * then deleted or released with the filters that failed. A timed sweep goes through the same
 * claim, print and settle steps for rows still owed, so a sheet outlives a printer or database
 * failure.
 */
#include "KitchenWorkList.h"

#include "AppContext.h"
#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "OrderQuantities.h"
#include "Regional.h"
#include "RowBatch.h"
#include "SqlDialect.h"
#include "TemplatePrinting.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTimer>
#include <QHash>
#include <QSqlQuery>
#include <cerrno>
#include <map>
#include <signal.h>

// Given as the filter, this makes Fill_Work_Order take rows of every category.
const QString KitchenWorkList::kNoCategoryFilter = QStringLiteral("NO-CAT-FILTER");
// Begins a stored filter that names a printer instead of a category: "=Bar" means the printer Bar,
// while "Bar" means the category with that code.
const QString KitchenWorkList::kPrinterMark = QStringLiteral("=");

namespace {

constexpr int kWorkOrderOkButton = 4;
constexpr int kWorkOrderCancelledStatus = 9;
// The stored rows of a cancelled line are left out of the next comparison, so the snapshot
// starts with this many slots reserved and grows past them for a longer order.
constexpr size_t kWorkOrderInitialSlots = 512;

// Pads to two digits, so hour 9 and minute 5 are shown as "09:05".
QString Work_Order_Clock_Part(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString Work_Order_Change_Text(double value)
{
    return Regional::Pattern_Number(value, QStringLiteral("#0.###"));
}

} // namespace

KitchenWorkList::KitchenWorkList(AppContext& ctx, TemplatePrinting& engine, std::function<Settings()> settings,
                                 Hooks hooks)
    : m_ctx(ctx), m_engine(engine), m_settings(std::move(settings)), m_hooks(std::move(hooks))
{
    // Reserving changes only the capacity; the snapshot stays empty until Load_Snapshot fills it.
    m_snapshot.reserve(kWorkOrderInitialSlots);
    // Taken once for the life of this object: Claim writes it into the rows it takes, and
    // Holder_Gone and Print_Owed compare held rows with it.
    Identity = This_Process();
}

KitchenWorkList::~KitchenWorkList() = default;

// An empty name and the placeholder texts a settings list may have stored all mean that no printer
// was picked. Blanks around the name are ignored, but upper and lower case must match.
bool KitchenWorkList::No_Printer(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QStringLiteral("Seçilmedi") || n == QLatin1String("Yok")
           || n == QLatin1String("Not Selected");
}

// Tells whether anything could be printed under the given style. Style 2 takes its printers from
// the categories and ignores the `printer` argument; any other positive style depends on that
// argument alone.
bool KitchenWorkList::Printer_Chosen(Database& db, int style, const QString& printer)
{
    if (style <= 0)
        return false;
    if (style != 2)
        return !No_Printer(printer);
    bool chosen = false;
    db.forEachRow(QStringLiteral("SELECT DISTINCT CAT_WOPrinter FROM CATEGORIES"), {}, [&chosen](const QSqlQuery& q) {
        chosen = chosen || !No_Printer(q.value(0).toString());
    });
    return chosen;
}

// Turns option numbers, counted from 1, into a text of fixed length that can be compared as a
// whole. Options 1 and 3 give "101" followed by zeros. The order of the numbers and repeats make
// no difference, and numbers outside 1 to kPropertyCount are left out.
QString KitchenWorkList::Property_Mask(const std::vector<int>& indexes)
{
    QString mask(kPropertyCount, QLatin1Char('0'));
    for (int index : indexes)
        if (index >= 1 && index <= kPropertyCount)
            mask[index - 1] = QLatin1Char('1');
    return mask;
}

// Counts the steps of one preparation and tells the hook the number before the step runs. Prepare
// starts the count again at zero, so a step added or moved there shifts the numbers the hook sees.
void KitchenWorkList::Statement()
{
    ++m_statement;
    if (Statement_Hook)
        Statement_Hook(m_statement);
}

// Replaces the snapshot in memory with the stored rows of the order. One slot is added for each
// stored row, including cancelled ones, and Compare_And_Store later tells an empty slot by its
// negative item number.
void KitchenWorkList::Load_Snapshot(qint32 order)
{
    Database& db = m_ctx.db();
    m_snapshot.clear();
    m_snapshotOrder = order;
    Statement();
    db.forEachRow(
        QStringLiteral("SELECT WSL_Sub_Sequence, WSL_Order_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, "
                       "WSL_Item_Sequence, ITM_Category_Code, WSL_Portion, WSL_Quantity, WSL_Property_String, "
                       "WSL_Qty_Changed, WSL_Qty_Change_Value, WSL_Item_Canceled, WSL_Item_New_Added, "
                       "WSL_Property_Changed FROM WORKSHOPLIST LEFT JOIN ITEMS ON WORKSHOPLIST.WSL_Item_Sequence = "
                       "ITEMS.ITM_Sequence WHERE WSL_Order_Sequence = ? ORDER BY WSL_Sub_Sequence"),
        {order}, [&](const QSqlQuery& q) {
            Snapshot_Entry e;
            e.Order_Sequence = order;
            // Slots are numbered by position and not by the stored number: rows stored as 0, 2 and
            // 3 come back as slots 0, 1 and 2.
            e.Sub_Sequence = int(m_snapshot.size());
            // A line stored as cancelled was sent once; its slot stays empty.
            if (!SqlDialect::readBool(q.value(11))) {
                e.Order_Sub_Sequence = q.value(1).toInt();
                e.Unique_Identifier = q.value(2).toInt();
                e.Revision_Index = q.value(3).toInt();
                e.Item_Sequence = q.value(4).toInt();
                e.Category_Code = q.value(5).toString();
                e.Portion = q.value(6).toFloat();
                e.Quantity = q.value(7).toFloat();
                // Trimmed so that padding added by a fixed-width column does not make the mask
                // differ from a freshly built one, which would report an option change.
                e.Property_String = q.value(8).toString().trimmed();
                e.Qty_Changed = SqlDialect::readBool(q.value(9));
                e.Qty_Change_Value = q.value(10).toFloat();
                e.Item_New_Added = SqlDialect::readBool(q.value(12));
                e.Property_Changed = SqlDialect::readBool(q.value(13));
            }
            m_snapshot.push_back(e);
        });
}

// Gives an empty text when the order has no porter, or when the employee is not marked as a porter
// and the order has no table code either.
QString KitchenWorkList::Porter_Name(Database& db, qint32 order)
{
    return db
        .scalar(QStringLiteral("SELECT EMP_Name FROM ORDERS_H INNER JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = "
                               "ORDERS_H.ORH_Porter_Employee WHERE ORH_Sequence = ? AND ORH_Porter_Employee > 0 AND "
                               "(EMP_Is_Porter <> 0 OR TRIM(COALESCE(ORH_Table_Code, '')) <> '')"),
                {order})
        .toString();
}

// Gives a null pointer when the style setting turns work orders off, so callers must test the
// result before they print it.
std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare_Work_Orders(qint32 order, bool cancelled)
{
    return Prepare(order, cancelled, false);
}

// Like Prepare_Work_Orders, but also gives null, and stores nothing, for an order that has no
// stored kitchen rows yet.
std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare_Sent_Changes(qint32 order, bool cancelled)
{
    return Prepare(order, cancelled, true);
}

// Runs lock, load, compare, read back and owe in that order inside one transaction, so the new
// snapshot and the owed row are committed together. Were they separate, a failure between them
// could store a change as told that no printer was ever asked to print. Printing is left to the
// caller, after the commit, so the lock is not held while a printer is slow.
std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare(qint32 order, bool cancelled, bool onlySent)
{
    if (m_settings().Style <= 0)
        return {};
    Database& db = m_ctx.db();
    auto sheet = std::make_shared<Work_Order_Sheet>();
    try {
        db.runTransaction([&] {
            // Reset inside the transaction body, so the numbering starts at 1 each time the body
            // runs.
            m_statement = 0;
            // The order row first: another workstation preparing the same order waits here until
            // this one has stored, and then compares with what this one stored.
            Statement();
            // Called for the row lock that the clause takes; whether the order exists is not
            // looked at here.
            db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?")
                          + db.dialect().rowLockClause(),
                      {order});
            Load_Snapshot(order);
            // Under the lock: a till's first sheet of the order is stored or not yet.
            if (onlySent && m_snapshot.empty()) {
                // The null result tells the caller that there is nothing to print. The transaction
                // still ends normally, having changed nothing.
                sheet.reset();
                return;
            }
            Compare_And_Store(order, cancelled);
            // The sheet of this comparison, read before another workstation can store its own,
            // and owed until a printer took it.
            *sheet = Read_Sheet(order, cancelled);
            Store_Owed(*sheet);
        });
    } catch (...) {
        // Memory must not claim a comparison that was not stored: the next print reads again.
        m_snapshot.clear();
        m_snapshotOrder = 0;
        throw;
    }
    return sheet;
}

// Starts by assuming that every known line was cancelled, then takes that back for each line still
// found in the order. What remains marked has left the order, and a line without a slot is new.
// Expects Load_Snapshot to have run for the same order under the same lock, because the stored
// rows are replaced by the result.
void KitchenWorkList::Compare_And_Store(qint32 order, bool cancelled)
{
    for (Snapshot_Entry& e : m_snapshot) {
        e.Item_Canceled = true;
        e.Item_New_Added = e.Property_Changed = e.Qty_Changed = false;
        e.Qty_Change_Value = 0;
    }
    // A cancelled order is not compared line by line. Its stored rows stay as they are, and
    // Read_Sheet still finds what the kitchen was sent.
    if (cancelled)
        return;

    Database& db = m_ctx.db();
    struct Line {
        qint32 unique, item;
        int sub;
        float portion, quantity;
        QString category;
    };
    std::vector<Line> lines;
    Statement();
    // Every stored line, also one whose item is gone (a platform line without its item): the
    // kitchen makes what the bill charges. Free-text lines of the main program (item -1) are no
    // dish.
    db.forEachRow(QStringLiteral("SELECT ORD_Unique_Identifier, ORD_Item_Sequence, ORD_Sub_Sequence, ORD_Qty_1, "
                                 "ORD_Qty_2, ITM_Category_Code, ORD_Qty_6, ITM_Unit FROM ORDERS_D LEFT JOIN ITEMS ON "
                                 "ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence WHERE ORD_Sequence = ? "
                                 "AND ORD_Item_Sequence >= 0 ORDER BY ORD_Sub_Sequence"),
                  {order}, [&](const QSqlQuery& q) {
                      // The portion and count that give what the line was charged for, also for a
                      // line the main program wrote; a line without its item has no unit.
                      const float qty1 = q.value(3).toFloat(), qty2 = q.value(4).toFloat();
                      const OrderQuantities::Point_Of_Sale_Entry shown = OrderQuantities::Point_Of_Sale_Reading(
                          m_ctx.Profile, q.value(7).isNull() ? -1 : q.value(7).toInt(), qty1, qty2, q.value(6));
                      lines.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), shown.Qty_1,
                                       shown.Qty_2, q.value(5).toString()});
                  });

    // Every line's options in one read.
    std::map<int, std::vector<int>> options;
    Statement();
    // Keyed by the line's number within the order, the same value that ORD_Sub_Sequence gives each
    // line above.
    db.forEachRow(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Property_Index FROM OPROPERTIES WHERE "
                                 "OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                  {order}, [&](const QSqlQuery& o) { options[o.value(0).toInt()].push_back(o.value(1).toInt()); });

    // Kept as long as m_snapshot. A slot added for a new line is marked as taken at once, so a
    // later line with the same identifier gets a slot of its own.
    std::vector<bool> matched(m_snapshot.size(), false);
    for (const Line& line : lines) {
        const auto found = options.find(line.sub);
        const QString mask = Property_Mask(found == options.end() ? std::vector<int>{} : found->second);
        // Only a slot in use that no earlier line took: two lines that share an identifier
        // (or have none) must not fold into one kitchen line.
        size_t slot = m_snapshot.size();
        for (size_t i = 0; i < m_snapshot.size(); ++i)
            if (!matched[i] && m_snapshot[i].Item_Sequence != -1 && m_snapshot[i].Unique_Identifier == line.unique) {
                slot = i;
                break;
            }
        if (slot == m_snapshot.size()) {
            Snapshot_Entry e;
            e.Order_Sequence = order;
            e.Sub_Sequence = int(m_snapshot.size());
            e.Order_Sub_Sequence = line.sub;
            e.Unique_Identifier = line.unique;
            e.Item_Sequence = line.item;
            e.Category_Code = line.category;
            e.Portion = line.portion;
            e.Quantity = line.quantity;
            e.Property_String = mask;
            // A new line also leaves the cancelled flag alone and is not compared further: it is
            // told as added, with its full quantity and options.
            e.Item_New_Added = true;
            m_snapshot.push_back(e);
            matched.push_back(true);
            continue;
        }
        matched[slot] = true;
        Snapshot_Entry& e = m_snapshot[slot];
        e.Item_Canceled = false;
        // The difference is taken before the stored quantity is replaced. From 2 to 3 gives a
        // change of +1, from 3 to 1 a change of -2.
        if (line.quantity != e.Quantity) {
            e.Qty_Change_Value = line.quantity - e.Quantity;
            e.Quantity = line.quantity;
            e.Qty_Changed = true;
            ++e.Revision_Index;
        }
        // Checked apart from the quantity, so a line that changed in both ways carries both flags
        // and its revision rises by two.
        if (mask != e.Property_String) {
            e.Property_String = mask;
            e.Property_Changed = true;
            ++e.Revision_Index;
        }
    }

    Statement();
    // The rows are replaced as a whole. Inside the caller's transaction, a failure in the insert
    // below also undoes this delete.
    db.execute(QStringLiteral("DELETE FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {order});
    RowBatch rows(QStringLiteral("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence, "
                                 "WSL_Order_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, WSL_Item_Sequence, "
                                 "WSL_Portion, WSL_Quantity, WSL_Property_String, WSL_Qty_Changed, "
                                 "WSL_Qty_Change_Value, WSL_Item_Canceled, WSL_Item_New_Added, WSL_Property_Changed)"),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        Snapshot_Entry& e = m_snapshot[i];
        // Leaving the empty slot out here is what drops a line cancelled earlier: it was written
        // once with its flag, loaded as an empty slot, and is now gone from the table.
        if (e.Item_Sequence < 0)
            continue; // an empty slot
        // The cancellation counts as a revision of its own. A line sent at revision 1 and then
        // removed is stored and printed at revision 2.
        if (e.Item_Canceled)
            ++e.Revision_Index;
        // The slot index becomes the stored number, so numbers may have gaps where empty slots
        // were skipped; Load_Snapshot closes them on the next read.
        rows.add({order, int(i), e.Order_Sub_Sequence, e.Unique_Identifier, e.Revision_Index, e.Item_Sequence,
                  double(e.Portion), double(e.Quantity), e.Property_String, SqlDialect::bindBool(e.Qty_Changed),
                  double(e.Qty_Change_Value), SqlDialect::bindBool(e.Item_Canceled),
                  SqlDialect::bindBool(e.Item_New_Added), SqlDialect::bindBool(e.Property_Changed)});
    }
    rows.write(db, [this] { Statement(); });
}

// Fills m_categoryPrinters with one entry for each category that has something to tell, in the
// order in which the rows first name it. A category code without a row in CATEGORIES adds no
// entry. The list is shared state: Store_Owed and Print_Sheet each fill it again for their own
// sheet before using it.
void KitchenWorkList::Collect_Category_Printers(const Work_Order_Sheet& sheet)
{
    m_categoryPrinters.clear();
    Database& db = m_ctx.db();
    for (const Work_Order_Sheet::Row& r : sheet.Rows) {
        // On a cancelled order every row matters, since the kitchen must stop them all; otherwise
        // unchanged rows bring in no category.
        if (!(sheet.Cancelled || r.Added || r.Canceled || r.Qty_Changed || r.Property_Changed))
            continue;
        bool listed = false;
        for (const Category_Printer& c : m_categoryPrinters)
            listed = listed || c.Code == r.Category;
        if (listed)
            continue;
        QSqlQuery q = db.query(QStringLiteral("SELECT CAT_Code, CAT_WOPrinter FROM CATEGORIES WHERE CAT_Code = ?"),
                               {r.Category});
        if (q.next())
            m_categoryPrinters.push_back({q.value(0).toString(), q.value(1).toString().trimmed()});
    }
}

// Builds the sheet from the stored snapshot rows, joined with the order lines and items as they
// are now. It compares nothing: the change flags are those of the last comparison, so a second
// call gives the same flags until the next one is stored. `cancelled` is merely noted in the
// sheet.
Work_Order_Sheet KitchenWorkList::Read_Sheet(qint32 order, bool cancelled)
{
    Database& db = m_ctx.db();
    Work_Order_Sheet sheet;
    sheet.Order = order;
    sheet.Cancelled = cancelled;
    std::vector<QVariant> lines; // each row's order line number, null when the line is gone
    QSqlQuery l = db.query(
        QStringLiteral("SELECT ORD_Sequence, ORD_Sub_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                       "ITM_Unit, WSL_Revision_Index, WSL_Quantity, WSL_Portion, WSL_Item_New_Added, "
                       "WSL_Item_Canceled, WSL_Property_Changed, WSL_Qty_Changed, WSL_Qty_Change_Value, "
                       "WSL_Unique_Identifier, WSL_Item_Sequence, ORD_Item_Code, WSL_Property_String "
                       "FROM ((WORKSHOPLIST LEFT JOIN ORDERS_D ON WORKSHOPLIST.WSL_Order_Sequence = ORDERS_D.ORD_Sequence "
                       "AND WORKSHOPLIST.WSL_Order_Sub_Sequence = ORDERS_D.ORD_Sub_Sequence) "
                       "LEFT JOIN ITEMS ON WORKSHOPLIST.WSL_Item_Sequence = ITEMS.ITM_Sequence) "
                       "WHERE WSL_Order_Sequence = ? ORDER BY WSL_Sub_Sequence"),
        {order});
    while (l.next()) {
        // A line whose item is gone goes by the code it was stored with, and has no unit.
        const bool gone = l.value(2).isNull();
        sheet.Rows.push_back({l.value(14).toInt(), l.value(15).toInt(),
                              gone ? l.value(16).toString() : l.value(2).toString(), l.value(3).toString(),
                              l.value(4).toString(), gone ? -1 : l.value(5).toInt(), l.value(6).toInt(), l.value(7).toFloat(),
                              l.value(8).toFloat(), SqlDialect::readBool(l.value(9)), SqlDialect::readBool(l.value(10)),
                              SqlDialect::readBool(l.value(11)), SqlDialect::readBool(l.value(12)),
                              l.value(13).toFloat(), {}, l.value(17).toString().trimmed()});
        // Pushed for every row, so that `lines` and sheet.Rows share their indexes. A line removed
        // from the order has no ORDERS_D row and gets a null here.
        lines.push_back(l.value(0).isNull() ? QVariant() : l.value(1));
    }
    // Ends the first query before the next one runs on the same database.
    l.finish();
    // Every option of the order in one read: the sheet is read inside a save, under its lock.
    QHash<int, QStringList> options;
    db.forEachRow(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                 "WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                  {order}, [&](const QSqlQuery& o) { options[o.value(0).toInt()] << o.value(1).toString(); });
    // Rows whose line is gone keep an empty option list, because without a line number their
    // options cannot be looked up.
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].isNull())
            sheet.Rows[i].Options = options.value(lines[i].toInt());
    return sheet;
}

// Reads the sheet with its cancelled flag off. The printed cancel marks do not depend on that
// flag, as the filling reads the order's own status.
bool KitchenWorkList::Fill_Work_Order(qint32 order, const QString& filter)
{
    return Fill_Work_Order(Read_Sheet(order, false), filter);
}

// Hands the form engine the values of one sheet: the order's header at row 0, then the rows that
// pass the filter. Returns false when the order or its customer is not found, or when no row is
// left to show, and callers then print nothing. Values may already have been set by that time, so
// a false result must not be followed by a print.
bool KitchenWorkList::Fill_Work_Order(const Work_Order_Sheet& sheet, const QString& filter)
{
    const qint32 order = sheet.Order;
    Database& db = m_ctx.db();
    const SqlDialect& dialect = db.dialect();
    m_engine.Initialize_Values_List();

    // Of several calls and numbers the first of each, so every sheet shows the same one.
    QSqlQuery h = db.query(
        QStringLiteral("SELECT CAL_Call_Type, CAL_Telekom_ID, CLI_Phone_Number, EMP_Name, ORH_Sequence, ORH_Status, "
                       "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, CST_Subscriber_Code, CST_Name, "
                       "ORH_Delivery_Address, ORH_Address_Description, ORH_Target_Date, ORH_Target_Hour, "
                       "ORH_Target_Minute, ORH_Note, ORH_PayMethod FROM "
                       "((((ORDERS_H INNER JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence) "
                       "LEFT JOIN CALLS ON CALLS.CAL_Order_Sequence = ORDERS_H.ORH_Sequence) "
                       "LEFT JOIN CLIDATA ON CLIDATA.CLI_Customer_Sequence = CUSTOMERS.CST_Sequence) "
                       "LEFT JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = ORDERS_H.ORH_Porter_Employee) "
                       "WHERE ORH_Sequence = ? ORDER BY CAL_Sequence, CLI_Sub_Sequence"),
        {order});
    if (!h.next())
        return false;

    // The number noted with the call comes first, but only for call type 0. Otherwise the
    // customer's first stored number is used, and with neither the field stays empty. The null
    // test matters because a missing call also reads as type 0.
    QString phone;
    if (h.value(0).toInt() == 0 && !h.value(1).isNull())
        phone = h.value(1).toString();
    else if (!h.value(2).isNull())
        phone = h.value(2).toString();
    QString formatted;
    if (!phone.isNull())
        ModuleGeneral::Format_Phone_Number(phone, formatted, m_ctx.Profile.Phone_Display_Mask,
                                           m_ctx.Profile.Phone_Valid_Masks);

    // Taken from the order row at the time of printing, so an owed sheet printed after the order
    // was cancelled shows the cancellation as well.
    const bool orderCancelled = h.value(5).toInt() == kWorkOrderCancelledStatus;
    const QDate actionDate = dialect.readDate(h.value(6));
    const int payMethod = h.value(17).toInt();
    const Settings settings = m_settings();
    // The first argument picks the field of the form and the second its row. Header fields use row
    // 0; 607 to 610 and 619 are set once per listed line.
    m_engine.Set_Data(601, 0, Regional::Short_Date(actionDate));
    m_engine.Set_Data(602, 0, Work_Order_Clock_Part(h.value(7).toInt()) + QLatin1Char(':') + Work_Order_Clock_Part(h.value(8).toInt()));
    m_engine.Set_Data(603, 0, h.value(10).toString());
    m_engine.Set_Data(604, 0, formatted);
    m_engine.Set_Data(605, 0, h.value(11).toString());
    m_engine.Set_Data(606, 0, h.value(12).toString());
    // A null payment method would read as 0 and show the first name, so it is tested apart. Values
    // 0 to 7 index the name list; anything else shows "--".
    m_engine.Set_Data(612, 0,
                      !h.value(17).isNull() && payMethod >= 0 && payMethod <= 7
                          ? settings.Pay_Type_Names[size_t(payMethod)]
                          : QStringLiteral("--"));
    m_engine.Set_Data(613, 0, QString::number(h.value(4).toInt()));
    m_engine.Set_Data(614, 0, QString::number(ModuleGeneral::Daily_Order_Number(db, actionDate, order)));
    m_engine.Set_Data(615, 0, Regional::Short_Date(dialect.readDate(h.value(13))));
    m_engine.Set_Data(616, 0, Work_Order_Clock_Part(h.value(14).toInt()) + QLatin1Char(':') + Work_Order_Clock_Part(h.value(15).toInt()));
    m_engine.Set_Data(617, 0, Porter_Name(db, order));
    // A repeat says so where the cancellation is told, and on every line.
    QString state = orderCancelled ? QStringLiteral("İPTAL EDİLDİ") : QString();
    if (sheet.Repeat)
        state = state.isEmpty() ? QStringLiteral("TEKRAR") : state + QStringLiteral(" - TEKRAR");
    m_engine.Set_Data(618, 0, state);
    h.finish();

    const ModuleLocalization::Localization& profile = m_ctx.Profile;
    // Counts printed rows, not order lines, because options take rows too. A line with two options
    // fills rows 1 to 3, and the next line starts at row 4.
    int row = 1;
    bool listed = false;
    for (const Work_Order_Sheet::Row& r : sheet.Rows) {
        if (filter != kNoCategoryFilter && filter != r.Category)
            continue;
        const bool changed = r.Qty_Changed || r.Property_Changed || r.Canceled || r.Added;
        // A cancelled order tells the kitchen to stop every line it was sent.
        if (!changed && !orderCancelled)
            continue;
        listed = true;

        // Code, description and revision are put together: code 12, description Soup and revision
        // 2 give "12-Soup (2)". Revision 0 is not shown, and without a description the code stands
        // alone.
        QString item = r.Description.isEmpty() ? r.User_Code : r.User_Code + QLatin1Char('-') + r.Description;
        if (r.Revision != 0)
            item += QStringLiteral(" (") + QString::number(r.Revision) + QLatin1Char(')');
        m_engine.Set_Data(607, row, item);

        const OrderQuantities::Shown_Columns shown =
            OrderQuantities::Shown_Texts(profile, r.Unit, r.Portion, r.Quantity);
        m_engine.Set_Data(608, row, shown.Portion);
        m_engine.Set_Data(609, row, shown.Quantity);
        m_engine.Set_Data(610, row, QStringLiteral("0"));

        // One mark per line, the strongest first: a cancelled order, then added, cancelled,
        // options changed and quantity changed. A line with both new options and a new quantity is
        // thus marked for its options, while its quantity column already shows the new amount. A
        // positive change gets its plus sign here; a negative number brings its own.
        QString mark;
        if (orderCancelled)
            mark = QStringLiteral("IPTAL");
        else if (r.Added)
            mark = QStringLiteral("YENI");
        else if (r.Canceled)
            mark = QStringLiteral("IPTAL");
        else if (r.Property_Changed)
            mark = QStringLiteral("OZL.DEG.");
        else if (r.Change > 0)
            mark = QStringLiteral("MIK: +") + Work_Order_Change_Text(r.Change);
        else if (r.Change < 0)
            mark = QStringLiteral("MIK: ") + Work_Order_Change_Text(r.Change);
        if (sheet.Repeat)
            mark = QStringLiteral("TEKRAR ") + mark;
        m_engine.Set_Data(619, row, mark);

        // Options go into the item column of the rows below their line, set in by blanks; the
        // other columns of those rows are left unset.
        for (const QString& option : r.Options) {
            ++row;
            m_engine.Set_Data(607, row, QStringLiteral("     -") + option);
        }
        ++row;
    }
    return listed;
}

// Prints the stored state of the order again without comparing. The sheet read here is given no
// owed number, so a failed printer is reported but not retried by the sweep.
KitchenWorkList::Print_Result KitchenWorkList::Print_Work_Orders(qint32 order, bool cancelled, bool showProgress)
{
    if (m_settings().Style <= 0)
        return {};
    return Print_Work_Orders(Read_Sheet(order, cancelled), showProgress);
}

namespace {

// One program at a time prints an owed sheet here: a print waits for its form with a local
// loop, and the sweep of another list of this program must not take what is being printed.
bool g_printing = false;

// Marks printing for as long as it lives, also when an exception leaves the scope. Prints may
// nest: an inner one finds the flag set, puts it back to true and leaves `after` to the outer one.
struct Printing_Now {
    bool was;
    std::function<void()> after; // run when the outermost print ends
    explicit Printing_Now(std::function<void()> then = {}) : was(g_printing), after(std::move(then))
    {
        g_printing = true;
    }
    ~Printing_Now()
    {
        // The flag goes back first, so that `after` runs with printing over. The kept boxes can
        // then be shown, and a sweep may print while one of them waits.
        g_printing = was;
        if (!was && after)
            after();
    }
};

// What was printed while its row could not be settled: settled first at the next sweep.
struct Kept_Settle {
    qint32 order;
    int sub;
    // The filters still owed, in the form Settle takes them: empty means everything was printed
    // and the row can go.
    QStringList missed;
};
// One list for the whole program, so any work list's sweep can settle what another one left
// behind. It lives in memory and ends with the process.
std::vector<Kept_Settle>& Kept()
{
    static std::vector<Kept_Settle> kept;
    return kept;
}

// Freezes the rows as they were compared, because an owed sheet may print after the order has
// changed again. Each key must match the one in Rows_From_Json. Rows already waiting in the table
// carry these names, so renaming a key would make their values read as empty.
QJsonArray Rows_To_Json(const Work_Order_Sheet& sheet)
{
    QJsonArray rows;
    for (const Work_Order_Sheet::Row& r : sheet.Rows) {
        QJsonObject o;
        o[QLatin1String("id")] = r.Unique_Identifier;
        o[QLatin1String("item")] = r.Item_Sequence;
        o[QLatin1String("code")] = r.User_Code;
        o[QLatin1String("text")] = r.Description;
        o[QLatin1String("cat")] = r.Category;
        o[QLatin1String("unit")] = r.Unit;
        o[QLatin1String("rev")] = r.Revision;
        o[QLatin1String("qty")] = double(r.Quantity);
        o[QLatin1String("por")] = double(r.Portion);
        o[QLatin1String("new")] = r.Added;
        o[QLatin1String("cancel")] = r.Canceled;
        o[QLatin1String("prop")] = r.Property_Changed;
        o[QLatin1String("qtych")] = r.Qty_Changed;
        o[QLatin1String("change")] = double(r.Change);
        o[QLatin1String("options")] = QJsonArray::fromStringList(r.Options);
        o[QLatin1String("mask")] = r.Property_String;
        rows.append(o);
    }
    return rows;
}

// The reverse of Rows_To_Json. A key that is missing gives zero, false or an empty text, and text
// that is not a JSON array gives no rows.
std::vector<Work_Order_Sheet::Row> Rows_From_Json(const QString& text)
{
    std::vector<Work_Order_Sheet::Row> out;
    const QJsonArray rows = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        Work_Order_Sheet::Row r;
        r.Unique_Identifier = o[QLatin1String("id")].toInt();
        r.Item_Sequence = o[QLatin1String("item")].toInt();
        r.User_Code = o[QLatin1String("code")].toString();
        r.Description = o[QLatin1String("text")].toString();
        r.Category = o[QLatin1String("cat")].toString();
        r.Unit = o[QLatin1String("unit")].toInt();
        r.Revision = o[QLatin1String("rev")].toInt();
        r.Quantity = float(o[QLatin1String("qty")].toDouble());
        r.Portion = float(o[QLatin1String("por")].toDouble());
        r.Added = o[QLatin1String("new")].toBool();
        r.Canceled = o[QLatin1String("cancel")].toBool();
        r.Property_Changed = o[QLatin1String("prop")].toBool();
        r.Qty_Changed = o[QLatin1String("qtych")].toBool();
        r.Change = float(o[QLatin1String("change")].toDouble());
        for (const QJsonValue& option : o[QLatin1String("options")].toArray())
            r.Options << option.toString();
        r.Property_String = o[QLatin1String("mask")].toString();
        out.push_back(std::move(r));
    }
    return out;
}

// A file that cannot be opened gives an empty text, which callers treat as "not known".
QString Read_Line(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

} // namespace

// Writes the log line first, then decides about the box: none in server mode or without a hook,
// kept for later during a print, and otherwise shown at once.
void KitchenWorkList::Report(const QString& icon, const QString& text)
{
    // Logged also where a box shows it: a sheet the kitchen missed is looked for afterwards.
    QString line = text.simplified();
    if (m_hooks.Write_Log)
        m_hooks.Write_Log(QStringLiteral("ModuleWorkShopList.Print_Work_Orders"), line);
    if (m_settings().Server_Mode || !m_hooks.Show_Message)
        return;
    // A box waits for a person: shown only after the print ends, so that the sweep, which
    // never runs inside a print, does not wait on the cashier to print what is owed.
    if (g_printing) {
        m_boxes.push_back({icon, text});
        return;
    }
    m_hooks.Show_Message(icon, text, kWorkOrderOkButton);
}

void KitchenWorkList::Show_Kept_Boxes()
{
    // The list is emptied before the first box opens. A box may let other work run that reports
    // again, and adding to the list being walked would break the loop. Report keeps a box only
    // when the message hook is set, so it is not tested again.
    std::vector<std::pair<QString, QString>> boxes;
    boxes.swap(m_boxes);
    for (const auto& [icon, text] : boxes)
        m_hooks.Show_Message(icon, text, kWorkOrderOkButton);
}

QString KitchenWorkList::Process_Start(qint64 pid)
{
    // Field 22 of the process's stat line, after the name in parentheses (which may hold blanks).
    const QString stat = Read_Line(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last ")" is looked for, as the process name may contain one itself.
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return {};
    // Skipping ") " leaves field 3 as fields[0], so field 22 is fields[19].
    const QStringList fields = stat.mid(close + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() > 19 ? fields[19] : QString();
}

KitchenWorkList::Claimant KitchenWorkList::This_Process()
{
    // The process namespace too: a number seen from another container names another process.
    const QString ns = QFileInfo(QStringLiteral("/proc/self/ns/pid")).symLinkTarget();
    Claimant c;
    // The boot id changes with each start of the machine. A hold from before a restart therefore
    // does not match this host, and Holder_Gone judges it by age, not by a process number that may
    // now belong to something else.
    c.Host = (QSysInfo::machineHostName() + QLatin1Char(' ')
              + Read_Line(QStringLiteral("/proc/sys/kernel/random/boot_id")) + QLatin1Char(' ')
              + QFileInfo(ns).fileName())
                 .left(255);
    c.Pid = QCoreApplication::applicationPid();
    // Process numbers are used again, so the start time is kept beside the number to tell two
    // processes apart.
    c.Start = Process_Start(c.Pid);
    return c;
}

QString KitchenWorkList::Owed_Text(const QStringList& printers)
{
    QString list;
    for (const QString& p : printers)
        list += p + QLatin1Char('\n');
    return QStringLiteral("Sipariş kaydedildi; iş emri aşağıdaki yazıcılara basılamadı. Yazıcı ve veri tabanı yeniden "
                          "cevap verdiğinde kendiliğinden basılacak.\n\n")
        + list;
}

// Records the sheet as owed, to be called inside the transaction that stored the comparison. It
// also fills the sheet's filters, printers and owed number, which the print afterwards works from.
// A sheet without a changed row, or without any printer, gets no row and no number.
void KitchenWorkList::Store_Owed(Work_Order_Sheet& sheet)
{
    const Settings settings = m_settings();
    bool listed = false;
    for (const Work_Order_Sheet::Row& r : sheet.Rows)
        listed = listed || sheet.Cancelled || r.Added || r.Canceled || r.Qty_Changed || r.Property_Changed;
    if (!listed)
        return;
    // The two lists run in parallel: Printers[i] is where the rows of Filters[i] go.
    sheet.Filters.clear();
    sheet.Printers.clear();
    if (settings.Style == 2) {
        Collect_Category_Printers(sheet);
        for (const Category_Printer& c : m_categoryPrinters)
            if (!No_Printer(c.Printer)) {
                sheet.Filters << c.Code;
                sheet.Printers << c.Printer;
            }
    } else if (!No_Printer(settings.Printer)) {
        // The printer itself: another program's one-printer setting may name another.
        sheet.Filters << kPrinterMark + settings.Printer.trimmed();
        sheet.Printers << settings.Printer.trimmed();
    }
    // Nowhere to print: nothing is owed (a new database sends to no kitchen).
    if (sheet.Filters.isEmpty())
        return;
    Database& db = m_ctx.db();
    Statement();
    // The first sheet of an order gets 1, so 0 is free to mean "not owed". The order lock held by
    // Prepare keeps two workstations from working out the same next number.
    sheet.Owed = db.scalar(QStringLiteral("SELECT COALESCE(MAX(WSO_Sub_Sequence), 0) + 1 FROM WORKSHOPOWED "
                                          "WHERE WSO_Order_Sequence = ?"),
                           {sheet.Order})
                     .toInt();
    Statement();
    // State 0 is a row free to be claimed and 1 one that a program holds. The filters are stored
    // one per line; the printer names are not, and Printers_Of finds them again before a later
    // print.
    db.execute(QStringLiteral("INSERT INTO WORKSHOPOWED (WSO_Order_Sequence, WSO_Sub_Sequence, WSO_Cancelled, "
                              "WSO_Sheet, WSO_Categories, WSO_State, WSO_Repeat, WSO_Told) VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
               {sheet.Order, sheet.Owed, SqlDialect::bindBool(sheet.Cancelled),
                QString::fromUtf8(QJsonDocument(Rows_To_Json(sheet)).toJson(QJsonDocument::Compact)),
                sheet.Filters.join(QLatin1Char('\n')), SqlDialect::bindBool(false), SqlDialect::bindBool(false)});
}

// Reads the owed sheets of one order, or of all orders when `order` is 0. Nothing is locked, so a
// row may be taken by another program before it is used; Claim settles that.
std::vector<KitchenWorkList::Owed_Sheet> KitchenWorkList::Read_Owed(qint32 order)
{
    Database& db = m_ctx.db();
    std::vector<Owed_Sheet> out;
    QString sql = QStringLiteral("SELECT WSO_Order_Sequence, WSO_Sub_Sequence, WSO_Cancelled, WSO_Sheet, WSO_Categories, "
                                 "WSO_State, WSO_Claim_Host, WSO_Claim_Pid, WSO_Claim_Start, WSO_Claim_Time, "
                                 "WSO_Repeat, WSO_Told FROM WORKSHOPOWED");
    QVariantList binds;
    if (order != 0) {
        sql += QStringLiteral(" WHERE WSO_Order_Sequence = ?");
        binds << order;
    }
    // Sheets of one order come in the order they were compared, so the kitchen is not told a later
    // change before an earlier one.
    sql += QStringLiteral(" ORDER BY WSO_Order_Sequence, WSO_Sub_Sequence");
    db.forEachRow(sql, binds, [&](const QSqlQuery& q) {
        Owed_Sheet o;
        o.Sheet.Order = q.value(0).toInt();
        o.Sheet.Owed = q.value(1).toInt();
        o.Sheet.Cancelled = SqlDialect::readBool(q.value(2));
        o.Sheet.Rows = Rows_From_Json(q.value(3).toString());
        o.Sheet.Filters = q.value(4).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        o.State = q.value(5).toInt();
        o.Held_By = {q.value(6).toString(), q.value(7).toLongLong(), q.value(8).toString()};
        o.Claimed = db.dialect().readDateTime(q.value(9));
        o.Sheet.Repeat = SqlDialect::readBool(q.value(10));
        o.Told = SqlDialect::readBool(q.value(11));
        out.push_back(std::move(o));
    });
    return out;
}

// Tells whether a held row may be taken over. The process table decides for a hold made on this
// machine since its last start, and the age of the hold decides for others. A row that is not held
// has no holder to be gone.
bool KitchenWorkList::Holder_Gone(const Owed_Sheet& owed) const
{
    if (owed.State != 1)
        return false;
    if (owed.Held_By.Host == Identity.Host && !Identity.Start.isEmpty()) {
        // On this machine the process table tells; a number taken over by another process is
        // another program.
        // A process that the table hides from this one still answers kill(0) with EPERM.
        if (::kill(pid_t(owed.Held_By.Pid), 0) != 0 && errno == ESRCH)
            return true;
        // The number is in use, but perhaps by a newer process: a different start time means the
        // holder ended. If the start time cannot be read, the holder counts as still running,
        // since taking over too early would print the sheet twice.
        const QString start = Process_Start(owed.Held_By.Pid);
        return !start.isEmpty() && start != owed.Held_By.Start;
    }
    // Another machine, or one whose process table cannot be read: the hold's age alone.
    return !owed.Claimed.isValid()
        || owed.Claimed.secsTo(QDateTime::currentDateTime()) > Foreign_Claim_Seconds;
}

// Takes the row with a single conditional update, so no lock is needed between reading and taking
// it. The condition repeats the state that was read; if another program was faster, no row matches
// and the result is false.
bool KitchenWorkList::Claim(const Owed_Sheet& owed, bool stale)
{
    Database& db = m_ctx.db();
    QString sql = QStringLiteral("UPDATE WORKSHOPOWED SET WSO_State = 1, WSO_Claim_Host = ?, WSO_Claim_Pid = ?, "
                                 "WSO_Claim_Start = ?, WSO_Claim_Time = ?, WSO_Repeat = ? "
                                 "WHERE WSO_Order_Sequence = ? AND WSO_Sub_Sequence = ? AND WSO_State = ?");
    // The repeat flag is stored together with the hold and is not cleared later: once a sheet may
    // have been printed before, further attempts say so too.
    QVariantList binds{Identity.Host, Identity.Pid, Identity.Start,
                       db.dialect().bindDateTime(QDateTime::currentDateTime()),
                       SqlDialect::bindBool(owed.Sheet.Repeat || stale), owed.Sheet.Order, owed.Sheet.Owed, owed.State};
    if (owed.State == 1) {
        // Only from the holder this program found: two programs finding it gone take turns.
        sql += QStringLiteral(" AND WSO_Claim_Host = ? AND WSO_Claim_Pid = ? AND WSO_Claim_Start = ?");
        binds << owed.Held_By.Host << owed.Held_By.Pid << owed.Held_By.Start;
    }
    // Exactly one changed row means that this program now holds the sheet.
    return db.execute(sql, binds) == 1;
}

// Ends a hold. With nothing missed the row is deleted; otherwise it becomes free again with just
// the missed filters, so printers that already have their sheet are left out next time.
void KitchenWorkList::Settle(qint32 order, int sub, const QStringList& missed)
{
    Database& db = m_ctx.db();
    if (missed.isEmpty()) {
        db.execute(QStringLiteral("DELETE FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ? AND WSO_Sub_Sequence = ?"),
                   {order, sub});
        return;
    }
    // Told is set along with the release, so later sweeps stay quiet about a refusal that is
    // reported at the first attempt.
    db.execute(QStringLiteral("UPDATE WORKSHOPOWED SET WSO_State = 0, WSO_Categories = ?, WSO_Told = ?, "
                              "WSO_Claim_Host = NULL, WSO_Claim_Pid = NULL, WSO_Claim_Start = NULL, "
                              "WSO_Claim_Time = NULL WHERE WSO_Order_Sequence = ? AND WSO_Sub_Sequence = ?"),
               {missed.join(QLatin1Char('\n')), SqlDialect::bindBool(true), order, sub});
}

// Gives one name for each filter, in the same order. A category that has no printer now is named
// by its code, so the list keeps its length and messages still have something to show.
QStringList KitchenWorkList::Printers_Of(const QStringList& filters)
{
    QStringList out;
    for (const QString& f : filters) {
        if (f.startsWith(kPrinterMark)) {
            // Drops the one-character mark: "=Bar" gives "Bar".
            out << f.mid(1);
            continue;
        }
        const QString printer = m_ctx.db()
                                    .scalar(QStringLiteral("SELECT CAT_WOPrinter FROM CATEGORIES WHERE CAT_Code = ?"), {f})
                                    .toString()
                                    .trimmed();
        out << (printer.isEmpty() ? f : printer);
    }
    return out;
}

void KitchenWorkList::Settle_Kept()
{
    std::vector<Kept_Settle>& kept = Kept();
    while (!kept.empty()) {
        // The entry is erased only after Settle returned. If the database still fails, the error
        // passes to the sweep and the entry stays first in the list for the next attempt.
        Settle(kept.front().order, kept.front().sub, kept.front().missed);
        kept.erase(kept.begin());
    }
}

// Prints a prepared sheet. One without an owed number is printed directly and reports its own
// failures; an owed one must be claimed first, as a sweep here or elsewhere may already have taken
// it after the commit.
KitchenWorkList::Print_Result KitchenWorkList::Print_Work_Orders(const Work_Order_Sheet& sheet, bool showProgress)
{
    if (m_settings().Style <= 0)
        return {};
    if (sheet.Owed == 0)
        return Print_Sheet(sheet, showProgress, {}, nullptr);
    // Set before the claim, so that a message from here on, including a failed claim, is kept
    // until the print is over.
    Printing_Now now([this] { Show_Kept_Boxes(); });
    Print_Result result;
    try {
        Owed_Sheet owed;
        owed.Sheet.Order = sheet.Order;
        owed.Sheet.Owed = sheet.Owed;
        owed.Sheet.Repeat = sheet.Repeat;
        if (!Claim(owed, false)) {
            // Someone else holds the row and will print it; printing here as well would give the
            // kitchen the sheet twice.
            result.Taken_Elsewhere = true;
            return result;
        }
    } catch (const DbError& e) {
        // Stored, and owed: the sweep prints it once the database answers.
        result.Owed = result.Database_Failed = true;
        result.Owed_Printers = sheet.Printers;
        Report(QStringLiteral("Poor.Png"), Owed_Text(sheet.Printers) + QLatin1Char('\n') + e.message());
        return result;
    }
    return Print_Taken(sheet, showProgress, false);
}

// Prints a sheet whose row the caller has already claimed, then settles the row. Database errors
// do not leave this method: they become result flags, and an entry in Kept() says what is still to
// be settled. `told` keeps a refusal that was reported earlier from being reported again.
KitchenWorkList::Print_Result KitchenWorkList::Print_Taken(const Work_Order_Sheet& sheet, bool showProgress, bool told)
{
    QStringList missed;
    Print_Result result;
    // Puts the old m_quiet back on every way out, including the early return after a database
    // error.
    struct Quiet {
        bool& flag;
        bool was;
        ~Quiet() { flag = was; }
    } quiet{m_quiet, m_quiet};
    m_quiet = told;
    try {
        result = Print_Sheet(sheet, showProgress, sheet.Filters, &missed);
    } catch (const DbError& e) {
        // What went out before the failure is not owed any more; the rest is, for the next sweep.
        QStringList rest = sheet.Filters;
        for (const QString& f : std::as_const(m_taken))
            rest.removeAll(f);
        Kept().push_back({sheet.Order, sheet.Owed, rest});
        result.Owed = result.Database_Failed = true;
        result.Owed_Printers = sheet.Printers;
        if (!told)
            Report(QStringLiteral("Poor.Png"), Owed_Text(sheet.Printers) + QLatin1Char('\n') + e.message());
        return result;
    }
    // A printer's refusal names that printer. A template that could not be loaded names none, as
    // no printer was tried.
    if (!missed.isEmpty()) {
        result.Owed = true;
        result.Owed_Printers = result.Failed_Printers;
        if (result.Owed_Printers.isEmpty()) // the template: every printer of the sheet
            result.Owed_Printers = sheet.Printers;
    }
    try {
        Settle(sheet.Order, sheet.Owed, missed);
    } catch (const DbError&) {
        // The paper is out but the row still shows this program's hold. Remembering the outcome
        // lets the next sweep settle the row before it looks for work.
        Kept().push_back({sheet.Order, sheet.Owed, missed});
        result.Database_Failed = true;
    }
    // A refusal is said once per sheet, not at every sweep.
    if (!missed.isEmpty() && !told && !result.Template_Failed)
        Report(QStringLiteral("Poor.Png"),
               Owed_Text(result.Owed_Printers)
                   + QStringLiteral("\nLütfen yazıcı bağlantılarını, yazıcının on-line olduğunu ve ulaşılabilir "
                                    "durumda olduğunu kontrol edin."));
    return result;
}

// Prints what is still owed, for one order or for all of them with 0, and returns the number of
// sheets printed. It does nothing while a print is running in this program, so the timer may call
// it at any moment.
int KitchenWorkList::Print_Owed(qint32 order)
{
    if (m_settings().Style <= 0 || g_printing)
        return 0;
    Printing_Now now([this] { Show_Kept_Boxes(); });
    int printed = 0;
    try {
        // Must come before the rows are read. A row held by this program counts below as not
        // printed, so one that was printed but not yet settled would be printed again.
        Settle_Kept();
        for (const Owed_Sheet& owed : Read_Owed(order)) {
            bool stale = false;
            if (owed.State == 1) {
                // This program's own hold with nothing printing: its taking was answered too
                // late, and nothing went out.
                if (!(owed.Held_By == Identity)) {
                    if (!Holder_Gone(owed))
                        continue;
                    // The former holder may have ended after its paper came out, so the sheet is
                    // taken over as a repeat and marked as such in print.
                    stale = true;
                }
            }
            // Another program took the row after it was read; that one prints it.
            if (!Claim(owed, stale))
                continue;
            Work_Order_Sheet sheet = owed.Sheet;
            // Repeats in memory what Claim has just written to the row, because `owed` still holds
            // the values from before.
            sheet.Repeat = sheet.Repeat || stale;
            // Looked up now and not stored with the sheet, so a category given another printer
            // since then is named with the new one.
            sheet.Printers = Printers_Of(sheet.Filters);
            const Print_Result r = Print_Taken(sheet, false, owed.Told);
            printed += r.Sheets_Printed;
            // The database has just failed, so the remaining rows wait for the next sweep.
            if (r.Database_Failed)
                break;
        }
    } catch (const DbError&) {
        // The next sweep tries again.
    }
    return printed;
}

// Starts the regular sweep or changes its interval; zero or less stops it and destroys the timer.
// The timer is created and connected once, so a second call does not make each tick run twice. It
// needs a running event loop to fire.
void KitchenWorkList::Start_Sweep(int ms)
{
    if (ms <= 0) {
        m_sweep.reset();
        return;
    }
    if (!m_sweep) {
        m_sweep = std::make_unique<QTimer>();
        QObject::connect(m_sweep.get(), &QTimer::timeout, [this] { Print_Owed(); });
    }
    m_sweep->start(ms);
}

// Prints one form per category or one for the whole sheet. Empty `filters` means everything,
// otherwise just those named. With `missedOut` the failed filters go back to the caller, who
// settles and reports them; without it, refused printers are reported here.
KitchenWorkList::Print_Result KitchenWorkList::Print_Sheet(const Work_Order_Sheet& sheet, bool showProgress,
                                                           const QStringList& filters, QStringList* missedOut)
{
    // Emptied before anything can fail, so after an error the caller does not count filters of an
    // earlier sheet as printed.
    m_taken.clear();
    Print_Result result;
    const Settings settings = m_settings();
    const int style = settings.Style;
    if (style <= 0)
        return result;
    const auto owed = [&](const QString& filter) { return filters.isEmpty() || filters.contains(filter); };

    // The template is read once for all sheets, so a missing one is reported once.
    if (!m_engine.Load_Template(settings.Template)) {
        result.Template_Failed = true;
        if (!m_quiet)
            Report(QStringLiteral("Attention.Png"), QStringLiteral("İş Emri (Mutfak/Atölye Listesi) şablonu yüklenemedi.\n"
                                                               "Lütfen varsayılan şablonu belirleyin."));
        // No sheet went out: all of it stays owed.
        if (missedOut)
            *missedOut = filters;
        return result;
    }

    if (showProgress && m_hooks.Show_Progress)
        m_hooks.Show_Progress();
    // Closed before a failure is shown, and when a database error passes through.
    struct Progress {
        const Hooks& hooks;
        bool shown;
        void close()
        {
            if (shown && hooks.Hide_Progress)
                hooks.Hide_Progress();
            shown = false;
        }
        ~Progress() { close(); }
    } progress{m_hooks, showProgress};

    QStringList missed;
    // Sends the form filled last to one printer. The filter is then noted either in m_taken or in
    // `missed`, the two lists from which Print_Taken works out what is still owed.
    auto printOn = [&](const QString& printer, const QString& filter) {
        if (m_engine.Set_Printer(printer)) {
            m_engine.Set_CopyCount(settings.Copies);
            m_engine.Set_Orientation(settings.Orientation);
            // A job the queue refused did not reach the kitchen either.
            if (m_engine.Print_Form()) {
                ++result.Sheets_Printed;
                m_taken << filter;
                return;
            }
        }
        result.Failed_Printers << printer;
        missed << filter;
    };

    // An owed sheet keeps the style it was owed under.
    const bool byCategory = filters.isEmpty() ? style == 2 : !filters.first().startsWith(kPrinterMark);
    if (byCategory) {
        Collect_Category_Printers(sheet);
        for (const Category_Printer& c : m_categoryPrinters) {
            if (No_Printer(c.Printer) || !owed(c.Code))
                continue;
            // Each category fills the form anew with just its own rows, so filling and printing
            // must stay paired inside the loop.
            if (Fill_Work_Order(sheet, c.Code))
                printOn(c.Printer, c.Code);
        }
    } else if (!No_Printer(settings.Printer) || !filters.isEmpty()) {
        // An owed sheet goes to the printer it was owed to.
        QString printer = settings.Printer.trimmed(), token = kNoCategoryFilter;
        for (const QString& f : filters)
            if (f.startsWith(kPrinterMark)) {
                printer = f.mid(1);
                token = f;
            }
        if (Fill_Work_Order(sheet, kNoCategoryFilter))
            printOn(printer, token);
        QCoreApplication::processEvents();
    }

    // The window is closed before a message can open, so it does not stay up behind a box that
    // waits for an answer.
    progress.close();
    if (missedOut) {
        *missedOut = missed;
    } else if (!result.Failed_Printers.isEmpty()) {
        QString list;
        for (const QString& p : result.Failed_Printers)
            list += p + QLatin1Char('\n');
        Report(QStringLiteral("Poor.Png"),
               QStringLiteral("Aşağıdaki yazıcılara İş emri basımı gerçekleştirilemedi! Lütfen yazıcı bağlantılarını, "
                              "yazıcının on-line olduğunu ve ulaşılabilir durumda olduğunu kontrol edin.\n\n")
                   + list);
    }
    return result;
}
