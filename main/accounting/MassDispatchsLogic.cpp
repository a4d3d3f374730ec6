/*
 * Reads mass dispatches and their orders from the database and turns them into list rows, a detail
 * record and two printable reports. Order counts drive everything about progress: the list and the
 * detail both pass them to State_Of, but the list alone writes a changed status back. The summary
 * report goes through Dispatch_Summary, which reads the order lines, fetches the options of each
 * and merges equal ones. The route list does its own read and depends on the sort order of that
 * query to build blocks by region and customer. The object holds no data between calls, only the
 * connection, so each call shows what the database has at that moment.
 */
#include "MassDispatchsLogic.h"

#include "Database.h"
#include "Money.h"
#include "MoneyText.h"
#include "OrderQuantities.h"
#include "Regional.h"
#include "Texts.h"

#include <QHash>
#include <QSqlQuery>

namespace {

// Option indexes run from 1 to 64 and are used directly as string positions, so the mask needs 65
// characters and position 0 stays "0".
constexpr int kMaskLength = 65;

// Numbers of the route documents: the " n " form, in the regional form the viewer reads.
QString numberField(double value)
{
    return QLatin1Char(' ') + Regional::Pattern_Number(value, QStringLiteral("#0.####")) + QLatin1Char(' ');
}

QString amount(Money value)
{
    return MoneyText::Text(value, MoneyText::Plain());
}

// Characters below the blank would break a record of the report file.
QString cleaned(const QString& text)
{
    // Characters are dropped, not replaced by a blank: an address stored as "A", line break, "B"
    // comes out as "AB".
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20)
            out += c;
    return out;
}

// Six cells, one for each column of the route list; a column added to that report has to be added
// here as well.
QStringList emptyRow()
{
    return QStringList(6, QString());
}

} // namespace

// Delivered and cancelled orders count alike as closed. With 5 orders, 2 delivered and 1
// cancelled, closed is 3 and the state is 1; with 4 delivered and 1 cancelled it is 2.
int MassDispatchsLogic::State_Of(const Counts& c)
{
    // Has to come before the comparison below: without orders closed and Total are both 0, and an
    // empty dispatch would pass as finished.
    if (c.Total == 0)
        return 0;
    const int closed = c.Delivered + c.Cancelled;
    if (closed == c.Total)
        return 2;
    return closed > 0 ? 1 : 0;
}

QString MassDispatchsLogic::Share_Text(const Counts& c)
{
    // The cast makes the division a floating one; as integers, 1 closed order of 3 would give 0
    // instead of 33.33. The test for 0 keeps an empty dispatch from dividing by zero.
    const double share = c.Total == 0 ? 0.0 : double(c.Delivered + c.Cancelled) / c.Total * 100.0;
    return Regional::Percent_Text(share);
}

QString MassDispatchsLogic::Count_Text(int n, int total)
{
    const double share = total > 0 ? double(n) / total * 100.0 : 0.0;
    return QString::number(n) + QStringLiteral(" (") + Regional::Percent_Text(share) + QLatin1Char(')');
}

QString MassDispatchsLogic::Dispatch_Label(long dispatch, const QDateTime& created)
{
    // In the time pattern the case matters: MM is the month, mm after the hour the minute.
    return QLatin1Char('#') + QString::number(dispatch) + QStringLiteral("  (")
           + created.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QLatin1Char(')');
}

// Works in two passes: the read fills the rows and notes which statuses no longer fit the counts,
// then those alone are updated. Calling it can therefore write to the database, although the
// caller just asks for a list.
std::vector<MassDispatchsLogic::Dispatch_Row> MassDispatchsLogic::Prepare_Dispatchs_List(const QDate& min, const QDate& max)
{
    // Each end falls back to today on its own, so a missing `max` with a valid `min` means from
    // that day until today.
    const QDate from = min.isValid() ? min : QDate::currentDate();
    const QDate to = max.isValid() ? max : QDate::currentDate();
    // The upper end is the day after `to`, compared with "<" in the query, so a dispatch made at
    // any hour of the last day is still included.
    const QVariantList range{m_db.dialect().bindDate(from), m_db.dialect().bindDate(to.addDays(1))};

    // The dispatches with the counts of their orders in one read, not one count per dispatch.
    std::vector<Dispatch_Row> out;
    // The left joins keep a dispatch that has no orders or whose creator is not found. The period
    // is tested twice, inside the grouped subquery to count just the orders needed and outside to
    // choose the dispatches, so the binds must stay in this order: delivered, cancelled, period,
    // period.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDP_Sequence, MDP_Status, MDP_Creation_Time, MDP_Stock_Fiche, "
                                            "MDP_Target_Porter, MDP_Outlet_WareHouse, MDP_Inlet_WareHouse, EMP_Name, "
                                            "k.Total_Orders, k.Delivered_Orders, k.Cancelled_Orders FROM MASSDISPATCHS LEFT JOIN EMPLOYEES "
                                            "ON MASSDISPATCHS.MDP_Creator_Operator = EMPLOYEES.EMP_Sequence "
                                            "LEFT JOIN (SELECT ORH_MDP_Sequence AS Dispatch, COUNT(*) AS Total_Orders, "
                                            "SUM(CASE WHEN ORH_Status = ? THEN 1 ELSE 0 END) AS Delivered_Orders, "
                                            "SUM(CASE WHEN ORH_Status = ? THEN 1 ELSE 0 END) AS Cancelled_Orders FROM ORDERS_H "
                                            "WHERE ORH_MDP_Sequence IN (SELECT MDP_Sequence FROM MASSDISPATCHS "
                                            "WHERE MDP_Creation_Time >= ? AND MDP_Creation_Time < ?) "
                                            "GROUP BY ORH_MDP_Sequence) k ON k.Dispatch = MASSDISPATCHS.MDP_Sequence "
                                            "WHERE MDP_Creation_Time >= ? AND MDP_Creation_Time < ? "
                                            "ORDER BY MDP_Sequence DESC"),
                             QVariantList{kDelivered, kCancelled} + range + range);
    // Dispatches whose status must be stored, as number and new status; they wait here until the
    // read is over.
    std::vector<std::pair<long, int>> changed;
    while (q.next()) {
        Dispatch_Row r;
        r.Sequence = long(q.value(0).toLongLong());
        const int stored = q.value(1).toInt();
        r.Created = m_db.dialect().readDateTime(q.value(2));
        r.Fiche = long(q.value(3).toLongLong());
        r.Porter = long(q.value(4).toLongLong());
        r.Outlet_WareHouse = long(q.value(5).toLongLong());
        r.Inlet_WareHouse = long(q.value(6).toLongLong());
        r.Creator = Texts::rightTrimmed(q.value(7).toString());
        // A dispatch without orders has NULL in these three columns, which toInt reads as 0, so
        // State_Of then gives 0.
        r.Orders = {q.value(8).toInt(), q.value(9).toInt(), q.value(10).toInt()};
        // 3 cannot be derived from the counts, so it is taken over as stored; 0, 1 and 2 are
        // worked out again on each read.
        r.Status = stored == kUnconfirmed ? kUnconfirmed : State_Of(r.Orders);
        if (r.Status != stored)
            changed.emplace_back(r.Sequence, r.Status);
        out.push_back(r);
    }
    // Ends the read before the updates run on the same connection.
    q.finish();
    // A status of 3 is never changed here, also when another workstation set it meanwhile.
    for (const auto& [dispatch, status] : changed)
        m_db.execute(QStringLiteral("UPDATE MASSDISPATCHS SET MDP_Status = ? WHERE MDP_Sequence = ? AND MDP_Status <> ?"),
                     {status, qlonglong(dispatch), kUnconfirmed});
    return out;
}

// The counting of the list query for a single dispatch. Without orders COUNT gives 0 and the sums
// give NULL, which also reads as 0.
MassDispatchsLogic::Counts MassDispatchsLogic::countsOf(long dispatch)
{
    Counts out;
    QSqlQuery c = m_db.query(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN ORH_Status = ? THEN 1 ELSE 0 END), "
                                            "SUM(CASE WHEN ORH_Status = ? THEN 1 ELSE 0 END) FROM ORDERS_H "
                                            "WHERE ORH_MDP_Sequence = ?"),
                             {kDelivered, kCancelled, qlonglong(dispatch)});
    if (c.next())
        out = {c.value(0).toInt(), c.value(1).toInt(), c.value(2).toInt()};
    return out;
}

// Gives nothing when the dispatch does not exist. Status is the stored value, which may be 3 or
// lag behind the orders, while State is worked out from the counts here; the two can differ, and
// nothing is written back.
std::optional<MassDispatchsLogic::Detail> MassDispatchsLogic::Display_Detail(long dispatch)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDP_Sequence, MDP_Status, MDP_Stock_Fiche, MDP_Creation_Time, "
                                            "MDP_Target_Porter, MDP_Outlet_WareHouse, MDP_Inlet_WareHouse "
                                            "FROM MASSDISPATCHS WHERE MDP_Sequence = ?"),
                             {qlonglong(dispatch)});
    if (!q.next())
        return std::nullopt;
    Detail d;
    d.Sequence = long(q.value(0).toLongLong());
    d.Status = q.value(1).toInt();
    d.Fiche = long(q.value(2).toLongLong());
    d.Created = m_db.dialect().readDateTime(q.value(3));
    d.Porter = long(q.value(4).toLongLong());
    d.Outlet_WareHouse = long(q.value(5).toLongLong());
    d.Inlet_WareHouse = long(q.value(6).toLongLong());
    q.finish();
    // Grouping by description lists each group once, however many orders share it. An order
    // without a matching group adds nothing.
    QSqlQuery g = m_db.query(QStringLiteral("SELECT MDG_Description FROM ORDERS_H, MDGROUPS WHERE ORH_MDP_Group = MDG_Sequence "
                                            "AND ORH_MDP_Sequence = ? GROUP BY MDG_Description ORDER BY MDG_Description"),
                             {qlonglong(dispatch)});
    while (g.next())
        d.Groups << Texts::rightTrimmed(g.value(0).toString());
    g.finish();
    d.Orders = countsOf(dispatch);
    d.State = State_Of(d.Orders);
    return d;
}

std::pair<QString, QString> MassDispatchsLogic::Order_Line_Options(long order, int line)
{
    // The position in the mask is the option's index: index 3 turns the fourth character to "1".
    QString mask(kMaskLength, QLatin1Char('0'));
    QString text;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT OPR_Property_Index, OPR_Description FROM OPROPERTIES "
                                            "WHERE OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence = ? "
                                            "ORDER BY OPR_Sub_Sequence"),
                             {qlonglong(order), line});
    while (q.next()) {
        const int index = q.value(0).toInt();
        // An index outside 1 to 64 is left out of both mask and text; writing it would go past the
        // end of the string.
        if (index < 1 || index >= kMaskLength)
            continue;
        mask[index] = QLatin1Char('1');
        // A blank goes before each description, so a text that is not empty starts with one.
        text += QLatin1Char(' ') + Texts::rightTrimmed(q.value(1).toString());
    }
    return {mask, text};
}

// Three steps: read the lines, fetch their options, merge. The sort order of the read decides
// which line of a key comes first and lends the merged line its position, unit and option text.
std::vector<MassDispatchsLogic::Summary_Line> MassDispatchsLogic::Dispatch_Summary(long dispatch)
{
    std::vector<Summary_Line> read;
    // Every stored line: one whose item was deleted since shows the code it kept.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORD_Sequence, ORD_Sub_Sequence, ITM_Sequence, ITM_User_Code, "
                                            "ITM_Description, ITM_Unit, ORD_Unit_Price, ORD_Total_Price, ORD_Qty_1, ORD_Qty_2, "
                                            "ORD_Qty_6, ORD_Item_Sequence, ORD_Item_Code FROM ORDERS_H "
                                            "INNER JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                            "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                            "WHERE ORDERS_H.ORH_MDP_Sequence = ? "
                                            "ORDER BY COALESCE(ITM_Description, ORD_Item_Code), ORD_Sequence, ORD_Sub_Sequence"),
                             {qlonglong(dispatch)});
    // Order and line number of each entry of `read`, at the same index, kept for the option lookup
    // after this query is closed.
    std::vector<std::pair<long, int>> keys;
    while (q.next()) {
        Summary_Line l;
        keys.emplace_back(long(q.value(0).toLongLong()), q.value(1).toInt());
        // The left join leaves the item's own number NULL when the item is gone. The order line's
        // columns 11 and 12 then supply the number and the code in its place.
        const bool known = !q.value(2).isNull();
        l.Item = long(q.value(known ? 2 : 11).toLongLong());
        l.User_Code = known ? Texts::rightTrimmed(q.value(3).toString()) : QString();
        l.Description = Texts::rightTrimmed(q.value(known ? 4 : 12).toString());
        l.Item_Gone = !known;
        l.Unit = q.value(5).toInt();
        l.Unit_Price = Money::fromVariant(q.value(6));
        l.Total = Money::fromVariant(q.value(7));
        // What the line was charged for, whoever wrote it (a style's formula may use a third
        // quantity, the point of sale a portion).
        l.Quantity = double(OrderQuantities::Charged(q.value(10), q.value(8).toFloat(), q.value(9).toFloat(), false));
        l.Position = int(read.size()) + 1;
        read.push_back(l);
    }
    q.finish();
    // One query for each line, started after the main read has been finished.
    for (size_t i = 0; i < read.size(); ++i)
        std::tie(read[i].Option_Mask, read[i].Option_Text) = Order_Line_Options(keys[i].first, keys[i].second);

    // Merged through a hash of the key: the first line of a key takes the later ones, in
    // reading order, so the result is that of comparing every pair.
    std::vector<Summary_Line> out;
    // Holds the index into `out` rather than a pointer, because a later push_back may move the
    // elements.
    QHash<QString, size_t> firstOf;
    // The mask is part of the key, so the same item with other options stays a line of its own.
    // The unit price is not, so lines with different prices do merge.
    for (const Summary_Line& l : read) {
        // Lines of items gone merge by the code they kept, not by a number no item has.
        const QString key = (l.Item_Gone ? QStringLiteral("gone:") + l.Description + u'\n'
                                         : QStringLiteral("%1-").arg(l.Item, 11, 10, QLatin1Char('0')))
            + l.Option_Mask;
        const auto found = firstOf.constFind(key);
        if (found == firstOf.constEnd()) {
            firstOf.insert(key, out.size());
            out.push_back(l);
            continue;
        }
        Summary_Line& first = out[*found];
        first.Total += l.Total;
        first.Quantity += l.Quantity;
        // The price becomes the weighted average: 2 pieces for 20 and 1 piece for 16 give 36 for
        // 3, so 12 each. With a summed quantity of 0 or less, the first line's price stays and no
        // division takes place.
        if (first.Quantity > 0)
            first.Unit_Price = first.Total / first.Quantity;
    }
    return out;
}

// Each merged line becomes one row of seven cells. Headers, widths, totals, kinds and the cells of
// a row correspond by position, so a column must be added or moved in all of them together.
ReportFile::Report MassDispatchsLogic::Summary_Report(long dispatch, const QString& courier, const QString& label,
                                                      const std::function<QString(int)>& unitFormat)
{
    ReportFile::Report r;
    r.titles = {QStringLiteral("TOPLU SEVK ICMALI"), QStringLiteral("ARAC : ") + courier, QStringLiteral("SEVK NO : ") + label};
    r.headers = {QStringLiteral("S.N"),  QStringLiteral("Ü.KD."), QStringLiteral("ÜRÜN TANIMI"), QStringLiteral("ÜRÜN ÖZELLİKLERİ"),
                 QStringLiteral("B.FYT"), QStringLiteral("MİKT."), QStringLiteral("TUTAR")};
    r.widths = {QStringLiteral("5"),  QStringLiteral("15"), QStringLiteral("8"), QStringLiteral("70"),
                QStringLiteral("70"), QStringLiteral("40"), QStringLiteral("5")};
    r.totals = QStringList(7, QStringLiteral("??"));
    r.kinds = {QStringLiteral("N"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"),
               QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("C")};
    // An empty `unitFormat` is allowed; quantities then take three decimals.
    for (const Summary_Line& l : Dispatch_Summary(dispatch))
        r.rows << QStringList{numberField(l.Position),
                              l.User_Code,
                              l.Description,
                              l.Option_Text,
                              amount(l.Unit_Price),
                              Regional::Pattern_Number(l.Quantity, unitFormat ? unitFormat(l.Unit) : QStringLiteral("#0.000")),
                              amount(l.Total)};
    return r;
}

// Builds the document in three steps: copy the joined rows, read the telephone numbers, then walk
// the rows once and compare each with the one before it to place headings, blank rows and notes.
ReportFile::Report MassDispatchsLogic::Route_List_Report(long dispatch, const QString& courier, const QString& label,
                                                         const std::function<QString(const QString&)>& phoneText)
{
    ReportFile::Report r;
    r.titles = {QStringLiteral("DETAYLI TOPLU SEVK LİSTESI"), QStringLiteral("ARAC : ") + courier,
                QStringLiteral("SEVK NO : ") + label};
    r.headers = {QStringLiteral("MÜŞTERİ"), QStringLiteral("TELEFON"), QStringLiteral("H.BKY."),
                 QStringLiteral("ADRESİ / SİPARİŞ NOTU"), QStringLiteral("ÜRÜN"), QStringLiteral("MİKT.")};
    r.widths = {QStringLiteral("50"), QStringLiteral("15"), QStringLiteral("8"),
                QStringLiteral("70"), QStringLiteral("40"), QStringLiteral("5")};
    r.totals = QStringList(6, QStringLiteral("??"));
    r.kinds = {QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("C"),
               QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("C")};

    // The sort order is what the walk below relies on: rows of one region, address and order must
    // follow each other. An order needs at least one line, a customer and that customer's region
    // to appear. The balance is debit minus credit, and the quantity is ORD_Qty_1, not the charged
    // quantity of the summary, so the two documents can show different figures.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                            "CST_Total_Debit - CST_Total_Credit, ORH_Delivery_Address, ORH_Note, "
                                            "ITM_User_Code, ITM_Description, ORD_Qty_1, RGN_Code, RGN_User_Code, "
                                            "RGN_Description, ITM_Sequence, ORD_Item_Code FROM ORDERS_H "
                                            "INNER JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                            "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence, "
                                            "CUSTOMERS, REGIONS "
                                            "WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                            "AND CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                                            "AND ORDERS_H.ORH_MDP_Sequence = ? "
                                            "ORDER BY CST_Region_Code, ORH_Delivery_Address, ORH_Action_Date, ORD_Sequence, "
                                            "ORD_Sub_Sequence"),
                             {qlonglong(dispatch)});
    // Copies of the values needed, so the query can be closed before the next one starts.
    struct Row {
        long customer;
        QString name, address, note, item, region, regionText;
        double balance, quantity;
    };
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({long(q.value(0).toLongLong()),
                        Texts::rightTrimmed(q.value(1).toString()) + QLatin1Char(' ') + Texts::rightTrimmed(q.value(2).toString()),
                        q.value(4).toString(), q.value(5).toString(),
                        // A line whose item was deleted since shows the code it kept.
                        q.value(12).isNull()
                            ? Texts::rightTrimmed(q.value(13).toString())
                            : Texts::rightTrimmed(q.value(6).toString()) + QLatin1Char(' ') + Texts::rightTrimmed(q.value(7).toString()),
                        q.value(9).toString(),
                        Texts::rightTrimmed(q.value(10).toString()) + QLatin1Char(' ') + Texts::rightTrimmed(q.value(11).toString()),
                        Money::fromVariant(q.value(3)).toDouble(), q.value(8).toDouble()});
    q.finish();

    // The customers' first numbers in one read.
    QHash<long, QString> phones;
    // MIN leaves a single number for a customer who has several.
    QSqlQuery p = m_db.query(QStringLiteral("SELECT CLI_Customer_Sequence, MIN(CLI_Phone_Number) FROM CLIDATA "
                                            "WHERE CLI_Customer_Sequence IN (SELECT ORH_Customer FROM ORDERS_H "
                                            "WHERE ORH_MDP_Sequence = ?) GROUP BY CLI_Customer_Sequence"),
                             {qlonglong(dispatch)});
    while (p.next())
        if (!p.value(1).isNull())
            phones.insert(long(p.value(0).toLongLong()), phoneText ? phoneText(p.value(1).toString()) : p.value(1).toString());
    p.finish();
    // A customer without a number gets an empty text.
    const auto phoneOf = [&](long customer) { return phones.value(customer); };

    // Start values that make the first row open both a customer and a region. They work as long as
    // no customer has the number -1 and no region the code ILKSATIR.
    long previousCustomer = -1;
    QString previousRegion = QStringLiteral("ILKSATIR");
    // The note of the current customer, waiting for a free address cell. It goes beside the
    // customer's second item, or into a row of its own when there is just one item. With items A
    // and B the rows are name, address, A and then note, B; with A alone, the note follows in an
    // extra row.
    std::optional<QString> pending;
    // Reads `pending` without a test, so it may be called only while a note is waiting.
    const auto noteRow = [&] {
        QStringList row = emptyRow();
        row[3] = *pending;
        r.rows << row;
        pending.reset();
    };
    for (const Row& row : rows) {
        const QString phone = phoneOf(row.customer);
        const bool newCustomer = row.customer != previousCustomer;
        // A block starts at a change of customer, not of order. A customer who comes up again
        // after another one, for instance at a second address, gets a new block.
        if (newCustomer) {
            // The previous customer had a single item, so the note is still waiting; it must go
            // out before the blank rows or it would land in the next block.
            if (pending)
                noteRow();
            // Two blank rows part the regions, except before the first, and one parts customers
            // within a region.
            if (row.region != previousRegion) {
                if (previousRegion != QLatin1String("ILKSATIR"))
                    r.rows << emptyRow() << emptyRow();
                QStringList region = emptyRow();
                region[0] = row.regionText;
                r.rows << region;
            } else {
                r.rows << emptyRow();
            }
            // Nine blanks indent the name below the region heading, which uses the same column.
            r.rows << QStringList{QString(9, QLatin1Char(' ')) + cleaned(row.name), phone, numberField(row.balance),
                                  cleaned(row.address), row.item, numberField(row.quantity)};
            // Set for an empty note too, so the label then stands alone.
            pending = QStringLiteral("S.NOT : ") + cleaned(row.note);
        } else {
            // The second item takes the note into the address column; the reset leaves that cell
            // empty from the third item on.
            r.rows << QStringList{QString(), QString(), QString(), pending.value_or(QString()), row.item,
                                  numberField(row.quantity)};
            pending.reset();
        }
        previousCustomer = row.customer;
        previousRegion = row.region;
    }
    // No later customer follows to flush the last note, so a final block with one item needs it
    // here.
    if (pending)
        noteRow();
    return r;
}
