#include "KitchenWorkList.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "OrderQuantities.h"
#include "Regional.h"
#include "RowBatch.h"
#include "SqlDialect.h"
#include "TemplatePrinting.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <map>

const QString KitchenWorkList::kNoCategoryFilter = QStringLiteral("NO-CAT-FILTER");

namespace {

constexpr int kWorkOrderOkButton = 4;
constexpr int kWorkOrderCancelledStatus = 9;
// The stored rows of a cancelled line are left out of the next comparison, so the snapshot
// starts with this many slots reserved and grows past them for a longer order.
constexpr size_t kWorkOrderInitialSlots = 512;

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
    m_snapshot.reserve(kWorkOrderInitialSlots);
}

bool KitchenWorkList::No_Printer(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QStringLiteral("Seçilmedi") || n == QLatin1String("Yok")
           || n == QLatin1String("Not Selected");
}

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

QString KitchenWorkList::Property_Mask(const std::vector<int>& indexes)
{
    QString mask(kPropertyCount, QLatin1Char('0'));
    for (int index : indexes)
        if (index >= 1 && index <= kPropertyCount)
            mask[index - 1] = QLatin1Char('1');
    return mask;
}

void KitchenWorkList::Statement()
{
    ++m_statement;
    if (Statement_Hook)
        Statement_Hook(m_statement);
}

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
                e.Property_String = q.value(8).toString().trimmed();
                e.Qty_Changed = SqlDialect::readBool(q.value(9));
                e.Qty_Change_Value = q.value(10).toFloat();
                e.Item_New_Added = SqlDialect::readBool(q.value(12));
                e.Property_Changed = SqlDialect::readBool(q.value(13));
            }
            m_snapshot.push_back(e);
        });
}

QString KitchenWorkList::Porter_Name(Database& db, qint32 order)
{
    return db
        .scalar(QStringLiteral("SELECT EMP_Name FROM ORDERS_H INNER JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = "
                               "ORDERS_H.ORH_Porter_Employee WHERE ORH_Sequence = ? AND ORH_Porter_Employee > 0 AND "
                               "(EMP_Is_Porter <> 0 OR TRIM(COALESCE(ORH_Table_Code, '')) <> '')"),
                {order})
        .toString();
}

std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare_Work_Orders(qint32 order, bool cancelled)
{
    return Prepare(order, cancelled, false);
}

std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare_Sent_Changes(qint32 order, bool cancelled)
{
    return Prepare(order, cancelled, true);
}

std::shared_ptr<const Work_Order_Sheet> KitchenWorkList::Prepare(qint32 order, bool cancelled, bool onlySent)
{
    if (m_settings().Style <= 0)
        return {};
    Database& db = m_ctx.db();
    auto sheet = std::make_shared<Work_Order_Sheet>();
    try {
        db.runTransaction([&] {
            m_statement = 0;
            // The order row first: another workstation preparing the same order waits here until
            // this one has stored, and then compares with what this one stored.
            Statement();
            db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?")
                          + db.dialect().rowLockClause(),
                      {order});
            Load_Snapshot(order);
            // Under the lock: a till's first sheet of the order is stored or not yet.
            if (onlySent && m_snapshot.empty()) {
                sheet.reset();
                return;
            }
            const std::vector<Snapshot_Entry> before = m_snapshot;
            Compare_And_Store(order, cancelled);
            // The sheet of this comparison, read before another workstation can store its own.
            *sheet = Read_Sheet(order, cancelled);
            // A cancelled order's comparison is not stored: nothing to give back.
            sheet->Prepared = !cancelled;
            // The stored rows are the snapshot's slots in use, in order; a slot the snapshot had
            // before holds what the kitchen had of that line.
            size_t row = 0;
            for (size_t i = 0; i < m_snapshot.size() && row < sheet->Rows.size(); ++i) {
                if (m_snapshot[i].Item_Sequence < 0)
                    continue;
                if (i < before.size() && before[i].Item_Sequence >= 0)
                    sheet->Rows[row].Was_Property_String = before[i].Property_String;
                ++row;
            }
        });
    } catch (...) {
        // Memory must not claim a comparison that was not stored: the next print reads again.
        m_snapshot.clear();
        m_snapshotOrder = 0;
        throw;
    }
    return sheet;
}

void KitchenWorkList::Compare_And_Store(qint32 order, bool cancelled)
{
    for (Snapshot_Entry& e : m_snapshot) {
        e.Item_Canceled = true;
        e.Item_New_Added = e.Property_Changed = e.Qty_Changed = false;
        e.Qty_Change_Value = 0;
    }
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
    db.forEachRow(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Property_Index FROM OPROPERTIES WHERE "
                                 "OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                  {order}, [&](const QSqlQuery& o) { options[o.value(0).toInt()].push_back(o.value(1).toInt()); });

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
            e.Item_New_Added = true;
            m_snapshot.push_back(e);
            matched.push_back(true);
            continue;
        }
        matched[slot] = true;
        Snapshot_Entry& e = m_snapshot[slot];
        e.Item_Canceled = false;
        if (line.quantity != e.Quantity) {
            e.Qty_Change_Value = line.quantity - e.Quantity;
            e.Quantity = line.quantity;
            e.Qty_Changed = true;
            ++e.Revision_Index;
        }
        if (mask != e.Property_String) {
            e.Property_String = mask;
            e.Property_Changed = true;
            ++e.Revision_Index;
        }
    }

    Statement();
    db.execute(QStringLiteral("DELETE FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {order});
    RowBatch rows(QStringLiteral("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence, "
                                 "WSL_Order_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, WSL_Item_Sequence, "
                                 "WSL_Portion, WSL_Quantity, WSL_Property_String, WSL_Qty_Changed, "
                                 "WSL_Qty_Change_Value, WSL_Item_Canceled, WSL_Item_New_Added, WSL_Property_Changed)"),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        Snapshot_Entry& e = m_snapshot[i];
        if (e.Item_Sequence < 0)
            continue; // an empty slot
        if (e.Item_Canceled)
            ++e.Revision_Index;
        rows.add({order, int(i), e.Order_Sub_Sequence, e.Unique_Identifier, e.Revision_Index, e.Item_Sequence,
                  double(e.Portion), double(e.Quantity), e.Property_String, SqlDialect::bindBool(e.Qty_Changed),
                  double(e.Qty_Change_Value), SqlDialect::bindBool(e.Item_Canceled),
                  SqlDialect::bindBool(e.Item_New_Added), SqlDialect::bindBool(e.Property_Changed)});
    }
    rows.write(db, [this] { Statement(); });
}

void KitchenWorkList::Collect_Category_Printers(const Work_Order_Sheet& sheet)
{
    m_categoryPrinters.clear();
    Database& db = m_ctx.db();
    for (const Work_Order_Sheet::Row& r : sheet.Rows) {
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
                              l.value(13).toFloat(), {}, l.value(17).toString().trimmed(), {}});
        lines.push_back(l.value(0).isNull() ? QVariant() : l.value(1));
    }
    l.finish();
    // Every option of the order in one read: the sheet is read inside a save, under its lock.
    QHash<int, QStringList> options;
    db.forEachRow(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                 "WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                  {order}, [&](const QSqlQuery& o) { options[o.value(0).toInt()] << o.value(1).toString(); });
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].isNull())
            sheet.Rows[i].Options = options.value(lines[i].toInt());
    return sheet;
}

bool KitchenWorkList::Fill_Work_Order(qint32 order, const QString& filter)
{
    return Fill_Work_Order(Read_Sheet(order, false), filter);
}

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

    QString phone;
    if (h.value(0).toInt() == 0 && !h.value(1).isNull())
        phone = h.value(1).toString();
    else if (!h.value(2).isNull())
        phone = h.value(2).toString();
    QString formatted;
    if (!phone.isNull())
        ModuleGeneral::Format_Phone_Number(phone, formatted, m_ctx.Profile.Phone_Display_Mask,
                                           m_ctx.Profile.Phone_Valid_Masks);

    const bool orderCancelled = h.value(5).toInt() == kWorkOrderCancelledStatus;
    const QDate actionDate = dialect.readDate(h.value(6));
    const int payMethod = h.value(17).toInt();
    const Settings settings = m_settings();
    m_engine.Set_Data(601, 0, Regional::Short_Date(actionDate));
    m_engine.Set_Data(602, 0, Work_Order_Clock_Part(h.value(7).toInt()) + QLatin1Char(':') + Work_Order_Clock_Part(h.value(8).toInt()));
    m_engine.Set_Data(603, 0, h.value(10).toString());
    m_engine.Set_Data(604, 0, formatted);
    m_engine.Set_Data(605, 0, h.value(11).toString());
    m_engine.Set_Data(606, 0, h.value(12).toString());
    m_engine.Set_Data(612, 0,
                      !h.value(17).isNull() && payMethod >= 0 && payMethod <= 7
                          ? settings.Pay_Type_Names[size_t(payMethod)]
                          : QStringLiteral("--"));
    m_engine.Set_Data(613, 0, QString::number(h.value(4).toInt()));
    m_engine.Set_Data(614, 0, QString::number(ModuleGeneral::Daily_Order_Number(db, actionDate, order)));
    m_engine.Set_Data(615, 0, Regional::Short_Date(dialect.readDate(h.value(13))));
    m_engine.Set_Data(616, 0, Work_Order_Clock_Part(h.value(14).toInt()) + QLatin1Char(':') + Work_Order_Clock_Part(h.value(15).toInt()));
    m_engine.Set_Data(617, 0, Porter_Name(db, order));
    m_engine.Set_Data(618, 0, orderCancelled ? QStringLiteral("İPTAL EDİLDİ") : QString());
    h.finish();

    const ModuleLocalization::Localization& profile = m_ctx.Profile;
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

        QString item = r.Description.isEmpty() ? r.User_Code : r.User_Code + QLatin1Char('-') + r.Description;
        if (r.Revision != 0)
            item += QStringLiteral(" (") + QString::number(r.Revision) + QLatin1Char(')');
        m_engine.Set_Data(607, row, item);

        const QString format = ModuleLocalization::Unit_Format(profile, r.Unit);
        const ModuleLocalization::Unit_Record* unit =
            r.Unit >= 0 && r.Unit < int(profile.Units.size()) ? &profile.Units[size_t(r.Unit)] : nullptr;
        const QString whole = QStringLiteral("##0");
        if (unit && unit->Has_Buttons && unit->Range_Low == -999) {
            m_engine.Set_Data(608, row, Regional::Pattern_Number(r.Portion, format));
            m_engine.Set_Data(609, row, Regional::Pattern_Number(r.Quantity, whole));
        } else if (unit && unit->Has_Buttons) {
            m_engine.Set_Data(608, row, QString());
            m_engine.Set_Data(609, row, Regional::Pattern_Number(r.Quantity, format));
        } else {
            m_engine.Set_Data(608, row, Regional::Pattern_Number(r.Quantity, whole));
            m_engine.Set_Data(609, row, Regional::Pattern_Number(r.Portion, format));
        }
        m_engine.Set_Data(610, row, QStringLiteral("0"));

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
        m_engine.Set_Data(619, row, mark);

        for (const QString& option : r.Options) {
            ++row;
            m_engine.Set_Data(607, row, QStringLiteral("     -") + option);
        }
        ++row;
    }
    return listed;
}

void KitchenWorkList::Report(const QString& icon, const QString& text)
{
    // Logged also where a box shows it: a sheet the kitchen missed is looked for afterwards.
    QString line = text.simplified();
    if (m_hooks.Write_Log)
        m_hooks.Write_Log(QStringLiteral("ModuleWorkShopList.Print_Work_Orders"), line);
    if (!m_settings().Server_Mode && m_hooks.Show_Message)
        m_hooks.Show_Message(icon, text, kWorkOrderOkButton);
}

void KitchenWorkList::Give_Back(const Work_Order_Sheet& sheet, const QStringList& missed)
{
    if (!sheet.Prepared)
        return;
    Database& db = m_ctx.db();
    const qint32 order = sheet.Order;
    const QVariant no = SqlDialect::bindBool(false), yes = SqlDialect::bindBool(true);
    const QString line = QStringLiteral(" WHERE WSL_Order_Sequence = ? AND WSL_Unique_Identifier = ? AND "
                                        "WSL_Item_Sequence = ? AND WSL_Item_Canceled = ?");
    db.runTransaction([&] {
        db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?") + db.dialect().rowLockClause(),
                  {order});
        for (const Work_Order_Sheet::Row& r : sheet.Rows) {
            if (!missed.isEmpty() && !missed.contains(r.Category))
                continue;
            const QVariantList key{order, r.Unique_Identifier, r.Item_Sequence};
            if (r.Added) {
                db.execute(QStringLiteral("DELETE FROM WORKSHOPLIST") + line, key + QVariantList{no});
            } else if (r.Canceled) {
                // Another comparison since may have dropped the cancelled row: it comes back.
                if (db.execute(QStringLiteral("UPDATE WORKSHOPLIST SET WSL_Item_Canceled = ?, WSL_Revision_Index = "
                                              "WSL_Revision_Index - 1")
                                   + line,
                               QVariantList{no} + key + QVariantList{yes})
                    == 0) {
                    const int slot = db.scalar(QStringLiteral("SELECT COALESCE(MAX(WSL_Sub_Sequence), -1) + 1 FROM "
                                                              "WORKSHOPLIST WHERE WSL_Order_Sequence = ?"),
                                               {order})
                                         .toInt();
                    db.execute(QStringLiteral("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence, "
                                              "WSL_Order_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, "
                                              "WSL_Item_Sequence, WSL_Portion, WSL_Quantity, WSL_Property_String, "
                                              "WSL_Qty_Changed, WSL_Qty_Change_Value, WSL_Item_Canceled, "
                                              "WSL_Item_New_Added, WSL_Property_Changed) "
                                              "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                               {order, slot, r.Unique_Identifier, qMax(0, r.Revision - 1), r.Item_Sequence,
                                double(r.Portion), double(r.Quantity), r.Property_String, no, no, no, no});
                }
            } else {
                if (r.Qty_Changed)
                    db.execute(QStringLiteral("UPDATE WORKSHOPLIST SET WSL_Quantity = WSL_Quantity - ?, "
                                              "WSL_Qty_Changed = ?, WSL_Qty_Change_Value = 0, "
                                              "WSL_Revision_Index = WSL_Revision_Index - 1")
                                   + line,
                               QVariantList{double(r.Change), no} + key + QVariantList{no});
                if (r.Property_Changed && !r.Was_Property_String.isNull())
                    db.execute(QStringLiteral("UPDATE WORKSHOPLIST SET WSL_Property_String = ?, WSL_Property_Changed = ?, "
                                              "WSL_Revision_Index = WSL_Revision_Index - 1")
                                   + line,
                               QVariantList{r.Was_Property_String, no} + key + QVariantList{no});
            }
        }
    });
    // The next preparation reads what is stored now.
    m_snapshot.clear();
    m_snapshotOrder = 0;
}

KitchenWorkList::Print_Result KitchenWorkList::Print_Work_Orders(qint32 order, bool cancelled, bool showProgress)
{
    if (m_settings().Style <= 0)
        return {};
    return Print_Work_Orders(Read_Sheet(order, cancelled), showProgress);
}

KitchenWorkList::Print_Result KitchenWorkList::Print_Work_Orders(const Work_Order_Sheet& sheet, bool showProgress)
{
    Print_Result result;
    const Settings settings = m_settings();
    const int style = settings.Style;
    if (style <= 0)
        return result;

    // The template is read once for all sheets, so a missing one is reported once.
    if (!m_engine.Load_Template(settings.Template)) {
        result.Template_Failed = true;
        Report(QStringLiteral("Attention.Png"), QStringLiteral("İş Emri (Mutfak/Atölye Listesi) şablonu yüklenemedi.\n"
                                                               "Lütfen varsayılan şablonu belirleyin."));
        // No sheet went out: every line waits for the next.
        if (!No_Printer(settings.Printer) || style == 2)
            Give_Back(sheet, {});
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

    // The categories whose sheet no printer took; empty with every line missed.
    QStringList missed;
    bool missedAll = false;
    auto printOn = [&](const QString& printer, const QString& filter) {
        if (m_engine.Set_Printer(printer)) {
            m_engine.Set_CopyCount(settings.Copies);
            m_engine.Set_Orientation(settings.Orientation);
            // A job the queue refused did not reach the kitchen either.
            if (m_engine.Print_Form()) {
                ++result.Sheets_Printed;
                return;
            }
        }
        result.Failed_Printers << printer;
        if (filter == kNoCategoryFilter)
            missedAll = true;
        else
            missed << filter;
    };

    if (style == 2) {
        Collect_Category_Printers(sheet);
        for (const Category_Printer& c : m_categoryPrinters) {
            if (No_Printer(c.Printer))
                continue;
            if (Fill_Work_Order(sheet, c.Code))
                printOn(c.Printer, c.Code);
        }
    } else if (!No_Printer(settings.Printer)) {
        if (Fill_Work_Order(sheet, kNoCategoryFilter))
            printOn(settings.Printer, kNoCategoryFilter);
        QCoreApplication::processEvents();
    }

    progress.close();
    if (!result.Failed_Printers.isEmpty()) {
        QString list;
        for (const QString& p : result.Failed_Printers)
            list += p + QLatin1Char('\n');
        Report(QStringLiteral("Poor.Png"),
               QStringLiteral("Aşağıdaki yazıcılara İş emri basımı gerçekleştirilemedi! Lütfen yazıcı bağlantılarını, "
                              "yazıcının on-line olduğunu ve ulaşılabilir durumda olduğunu kontrol edin.\n\n")
                   + list);
        Give_Back(sheet, missedAll ? QStringList() : missed);
    }
    return result;
}
