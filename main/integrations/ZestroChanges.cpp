#include "ZestroChanges.h"

#include "JournalVoucher.h"

#include "BillLines.h"
#include "Database.h"
#include "DbError.h"
#include "HeldTransaction.h"
#include "Intake.h"
#include "JournalVoucher.h"
#include "LineIdentifiers.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleLocalization.h"
#include "ModuleSequencer.h"
#include "OrderQuantities.h"
#include "RowBatch.h"
#include "SchemaCatalogue.h"
#include "Texts.h"
#include "ZestroDetailRequests.h"
#include "ZestroTransport.h"
#include "ZestroUploadedLines.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>
#include <optional>
#include <tuple>

namespace ZestroChanges {

using ZestroWire::Strict_Id;
namespace Journal = ModuleCheckIntegrations;

namespace {

constexpr int kCancelled = 9;

// Held event codes of a change; others are the books' own routing.
constexpr int kNewOrder = -1;
constexpr int kStatusChanged = -2;

// Lines quote what the peer sent: its control bytes (a NUL) go in escaped, never raw.
void log(const Context& ctx, const QString& place, const QString& text)
{
    if (ctx.Log)
        ctx.Log(place, Texts::escapedControls(text));
}

// A change refused as unreadable comes again at every pass until the service drops it: its
// refusal is logged once.
void logRefusal(const Context& ctx, const QString& place, const QString& line, const QString& text)
{
    if (ctx.Refusals_Logged) {
        const QByteArray key = QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256);
        if (ctx.Refusals_Logged->contains(key))
            return;
        ctx.Refusals_Logged->insert(key);
    }
    log(ctx, place, text);
}

// How much of a line group a refusal quotes: a group as the service writes it is far shorter.
constexpr qsizetype kMostQuoted = 200;

// A received text cut to its column, so that the server never refuses the change for length.
QString fitted(const char* table, const char* column, const QString& text)
{
    // The catalogue is searched once per column, not for every change.
    static QHash<QByteArray, int> widths;
    const QByteArray key = QByteArray(table) + '.' + column;
    auto found = widths.constFind(key);
    if (found == widths.cend()) {
        const Schema::ColumnDef* def = Schema::findColumn(table, column);
        found = widths.insert(key, def && def->width > 0 ? def->width : -1);
    }
    return *found > 0 ? text.left(*found) : text;
}

// A number with a point or a comma as decimal mark; nothing for any other text.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = QString(text.trimmed()).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The line without its braces, and its tags.
struct Line {
    QString body;
    explicit Line(const QString& line) : body(line.mid(1, line.size() - 2)) {}
    QString tag(const char* name, int window) const
    {
        return ZestroWire::Tag_Value(body, QString::fromLatin1(name), window);
    }
    std::optional<QString> find(const char* name, int window) const
    {
        return ZestroWire::Tag_If_Present(body, QString::fromLatin1(name), window);
    }
};

QVariant bindDate(const Context& ctx, const QDate& date)
{
    return ctx.db->dialect().bindDate(date);
}

// Runs `body` in one transaction; the held events go out after the commit: the change's own
// to the context's events, the books' to their routing.
std::optional<QString> runChange(const Context& ctx, Held_Transaction& tx, const std::function<void()>& body)
{
    return tx.Run_And_Announce(*ctx.db, body, [&ctx](int code, long record, int oldStatus, int newStatus) {
        if (code == kNewOrder) {
            if (ctx.New_Order_Received)
                ctx.New_Order_Received(record);
        } else if (code == kStatusChanged) {
            if (ctx.Order_Status_Changed)
                ctx.Order_Status_Changed(record, oldStatus, newStatus);
        } else if (ctx.Books.Message_Routing) {
            ctx.Books.Message_Routing(code, record, oldStatus, newStatus);
        }
    });
}

// What an order line needs of its item.
struct Item_Facts {
    QString code;
    double vatRatio = 0;
    bool vatIncluded = false;
    int unit = 0; // ITM_Unit; empty is the first unit, as the editor and the tills read it
};

// The items of a change's lines in one read per 64 (the list padded to a power of two with its
// last id, so that a few statement texts stay prepared); items that do not exist are missing.
QHash<qint32, Item_Facts> readItems(Database& db, const QList<qint32>& items)
{
    QHash<qint32, Item_Facts> found;
    constexpr qsizetype kMost = 64;
    for (qsizetype first = 0; first < items.size(); first += kMost) {
        const qsizetype count = std::min(kMost, items.size() - first);
        qsizetype padded = 1;
        while (padded < count)
            padded *= 2;
        QVariantList binds;
        for (qsizetype i = 0; i < padded; ++i)
            binds << items.at(first + std::min(i, count - 1));
        db.forEachRow(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Unit FROM ITEMS "
                                     "WHERE ITM_Sequence IN (")
                          + ModuleZestro::Placeholders(padded) + u')',
                      binds, [&](const QSqlQuery& q) {
                          found.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toDouble(),
                                                            SqlDialect::readBool(q.value(3)),
                                                            q.value(4).toInt()});
                      });
    }
    return found;
}

// The most a received line's quantity may be: a count well above any order, far inside REAL.
constexpr double kMostQuantity = 1000000;
// The smallest quantity any entry gives (three decimals): a smaller one would make the price of
// one unit (the amount by the quantity) leave every money range.
constexpr double kLeastQuantity = 0.001;

// The lines of "&ORD-DTLS". A group that is not nine fields, text between groups, or a number
// that is not finite, out of its column's range, or not positive where it counts makes the
// whole change unreadable (nullopt, `bad` names the group): an order is never stored without
// one of its lines while the change is acknowledged.
std::optional<std::vector<Received_Line>> readReceivedLines(const QString& text, QString& bad)
{
    std::vector<Received_Line> received;
    const std::optional<QList<ZestroWire::Received_Detail>> details = ZestroWire::Received_Details(text.trimmed(), &bad);
    if (!details)
        return std::nullopt;
    const auto quantity = [](const QString& t, bool positive) -> std::optional<double> {
        const std::optional<double> n = number(t);
        if (!n || *n < 0 || (positive && *n == 0) || (*n > 0 && *n < kLeastQuantity) || *n > kMostQuantity)
            return std::nullopt;
        return n;
    };
    for (const ZestroWire::Received_Detail& d : *details) {
        const std::optional<qint32> sub = Strict_Id(d.Sub_Sequence.trimmed());
        const std::optional<qint32> item = Strict_Id(d.Item.trimmed());
        bool vatOk = false, totalOk = false, discountOk = false;
        const Money vat = Money::fromString(d.Vat_Total, &vatOk);
        const Money total = Money::fromString(d.Total, &totalOk);
        const Money discount = Money::fromString(d.Discount, &discountOk);
        const std::optional<double> q1 = quantity(d.Quantity_1, true), q2 = quantity(d.Quantity_2, false),
                                    q3 = quantity(d.Quantity_3, false), ratio = number(d.Discount_Ratio);
        if (!sub || *sub > 32767 || !item || !vatOk || !totalOk || !discountOk || !q1 || !q2 || !q3 || !ratio
            || *ratio < 0 || *ratio > 100) {
            bad = d.Group;
            return std::nullopt;
        }
        received.push_back({*sub, *item, vat, total, discount, *q1, *q2, *q3, *ratio});
    }
    return received;
}

QList<qint32> itemsOf(const std::vector<Received_Line>& received)
{
    QList<qint32> items;
    for (const Received_Line& r : received)
        if (!items.contains(r.item))
            items.append(r.item);
    return items;
}

// What the received lines come to as saveReceivedDetails stores them: lines of unknown items
// are left out.
Money receivedGrandTotal(Database& db, const std::vector<Received_Line>& received)
{
    const QHash<qint32, Item_Facts> facts = readItems(db, itemsOf(received));
    Money grand;
    for (const Received_Line& r : received)
        if (facts.contains(r.item))
            grand += r.total;
    return grand;
}

// An order line as stored, with what a received line is compared on, and its values as an
// upload sends them (the digest of the lines the service holds is taken over these).
struct Stored_Line {
    int sub = 0;
    qint32 item = 0, identifier = 0;
    Money vat, total, discount;
    double q1 = 0, q2 = 0, q3 = 0, ratio = 0;
    QVariant qty6; // ORD_Qty_6
    ZestroDetailRequests::Values sent;
};

// The order's lines in one read, under the order's lock: what the service must still hold, the
// plan and the digest after the write all come from it.
std::vector<Stored_Line> readStoredLines(Database& db, long order)
{
    using ZestroDetailRequests::kColumns;
    std::vector<Stored_Line> stored;
    db.forEachRow(ZestroDetailRequests::Select(QStringLiteral(", ORD_Unique_Identifier, ORD_Total_Discount, "
                                                              "ORD_Discount_Ratio"))
                      + QStringLiteral("WHERE ORH_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                  {qlonglong(order)}, [&](const QSqlQuery& q) {
                      // Select()'s columns: 2 sub, 3 item, 7 VAT, 8 total, 9 to 14 the quantities.
                      stored.push_back({q.value(2).toInt(), q.value(3).toInt(), q.value(kColumns).toInt(),
                                        Money::fromVariant(q.value(7)), Money::fromVariant(q.value(8)),
                                        Money::fromVariant(q.value(kColumns + 1)), q.value(9).toDouble(),
                                        q.value(10).toDouble(), q.value(11).toDouble(),
                                        q.value(kColumns + 2).toDouble(), q.value(14), ZestroDetailRequests::Values_Of(q)});
                  });
    return stored;
}

// The digest of lines, as ZestroUploadedLines takes it, from their values in the order's line
// order.
qint32 sentDigest(const std::vector<const ZestroDetailRequests::Values*>& lines)
{
    QStringList requests;
    requests.reserve(qsizetype(lines.size()));
    for (const ZestroDetailRequests::Values* v : lines)
        requests.append(ZestroDetailRequests::Request(QString(), *v));
    return ZestroUploadedLines::Digest(requests);
}

// The bill's plan: a received line of a known item (kept in `lines`, in order) that the service
// sent as stored (same number, item and values) keeps its row; any other is written anew; a
// stored line no longer sent is dropped. Pure.
BillLines::Plan planReceivedLines(const std::vector<Stored_Line>& stored, const std::vector<Received_Line>& received,
                                  const QHash<qint32, Item_Facts>& facts, std::vector<const Received_Line*>& lines)
{
    // REAL columns come back within a few units of the last place.
    const auto same = [](double a, double b) { return OrderQuantities::Same_Quantity(float(a), float(b)); };
    BillLines::Input in;
    for (const Stored_Line& s : stored) {
        in.Loaded.push_back(s.identifier);
        in.Stored.push_back(s.identifier);
    }
    for (const Received_Line& r : received) {
        if (!facts.contains(r.item))
            continue; // an item that does not exist drops its line
        lines.push_back(&r);
        BillLines::Window_Line w;
        for (size_t j = 0; j < stored.size(); ++j) {
            const Stored_Line& s = stored[j];
            if (s.sub != r.sub || s.item != r.item)
                continue;
            w.Loaded = int(j);
            w.Changed = !(s.vat == r.vat && s.total == r.total && s.discount == r.discount && same(s.q1, r.q1)
                          && same(s.q2, r.q2) && same(s.q3, r.q3) && same(s.ratio, r.ratio));
            break;
        }
        w.Changed = w.Changed || w.Loaded < 0;
        in.Window.push_back(w);
    }
    // The stored lines are the ones the service holds: nothing changed on this side meanwhile.
    in.Stored_Is_Loaded = [](size_t, size_t) { return true; };
    return BillLines::Plan_Save(in);
}

// The dropped rows with their options, in one statement per table (in slices of 64 numbers).
void deleteDroppedLines(Held_Transaction& tx, Database& db, long order, const std::vector<Stored_Line>& stored,
                        const std::vector<int>& dropped)
{
    for (size_t first = 0; first < dropped.size(); first += 64) {
        const size_t count = std::min<size_t>(64, dropped.size() - first);
        QVariantList binds{qlonglong(order)};
        for (size_t i = first; i < first + count; ++i)
            binds << stored[size_t(dropped[i])].sub;
        const QString in = ModuleZestro::Placeholders(int(count)) + u')';
        tx.Statement();
        db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence IN (") + in,
                   binds);
        tx.Statement();
        db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence IN (") + in, binds);
    }
}

// The charged quantity of a received line: the columns are those an upload sends (ORD_Qty_1..3
// as stored), so the line is read as every program reads a stored line of its item: a portion
// and a count, a measure and a count, or the style's quantities; a line that replaces a stored
// one follows that line's rule.
float receivedCharged(const Context& ctx, const Item_Facts& item, const Received_Line& r, const Stored_Line* replaced)
{
    const ModuleLocalization::Localization* profile = ctx.Profile;
    const bool sold = profile && OrderQuantities::Is_Point_Of_Sale_Unit(*profile, item.unit);
    const bool portion = profile && OrderQuantities::Is_Portion_Unit(*profile, item.unit);
    std::optional<OrderQuantities::Line_Rule> rule;
    if (replaced)
        rule = OrderQuantities::Editor_Line_Reading(ctx.Quantity_Formula, sold, portion, {},
                                                    {float(replaced->q1), float(replaced->q2), float(replaced->q3)},
                                                    replaced->qty6)
                   .Rule;
    return OrderQuantities::Received_Charged(ctx.Quantity_Formula, sold, portion,
                                             {float(r.q1), float(r.q2), float(r.q3)}, rule);
}

// The price of one unit of a received line: its amount before the discount (VAT added on top
// taken off again) by its charged quantity, so that a till that raises the line prices it as
// the service did; the whole amount when nothing is charged.
Money receivedUnitPrice(const Received_Line& r, const Item_Facts& item, float charged)
{
    const Money gross = (item.vatIncluded ? r.total : r.total - r.vat) + r.discount;
    // A formula's product of small quantities can still fall below the least one.
    return charged >= float(kLeastQuantity) ? gross / double(charged) : gross;
}

// The plan's rows written anew, in one batch; the VAT and grand totals of every row, kept or
// written.
// `written` gets each row's values as an upload sends them (`common`: the order's
// ORH_Common_Sequence), in the plan's order.
void writeReceivedRows(const Context& ctx, Held_Transaction& tx, long order, const QVariant& common,
                       const BillLines::Plan& plan, const std::vector<Stored_Line>& stored,
                       const std::vector<const Received_Line*>& lines, const QHash<qint32, Item_Facts>& facts,
                       Money& vatTotal, Money& grandTotal, std::vector<ZestroDetailRequests::Values>& written)
{
    RowBatch batch(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                  "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                                  "ORD_Total_Price, ORD_Total_Discount, ORD_Discount_Ratio, ORD_Qty_1, ORD_Qty_2, "
                                  "ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, ORD_Promo_Type, "
                                  "ORD_Promo_Price1, ORD_Promo_Price2, ORD_Promo_Name, ORD_Detail_Status, "
                                  "ORD_Unique_Identifier)"),
                   // No promotion is -1, as every writer stores it: a till prices promotion 0 at 0,00.
                   QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, -1, 0, 0, 0, '', 0, ?)"));
    for (const BillLines::Entry& e : plan.Rows) {
        if (e.Keep) {
            vatTotal += stored[size_t(e.Stored)].vat;
            grandTotal += stored[size_t(e.Stored)].total;
            written.push_back(stored[size_t(e.Stored)].sent);
            continue;
        }
        const Received_Line& r = *lines[size_t(e.Line)];
        const Item_Facts& item = *facts.constFind(r.item);
        const Stored_Line* replaced = e.Stored >= 0 ? &stored[size_t(e.Stored)] : nullptr;
        const float effective = receivedCharged(ctx, item, r, replaced);
        const Money unit = receivedUnitPrice(r, item, effective);
        // A line the tills' rule charges, of a unit of quick buttons over a range, is stored as
        // every other writer stores it (1 and the whole amount), and recorded as stored.
        double q1 = r.q1, q2 = r.q2;
        if (ctx.Profile && OrderQuantities::Same_Quantity(float(q1 * q2), effective)) {
            const OrderQuantities::Point_Of_Sale_Entry form =
                OrderQuantities::Stored_Form(*ctx.Profile, item.unit, float(q1), float(q2));
            if (form.Qty_1 != float(q1)) {
                q1 = double(form.Qty_1);
                q2 = double(effective);
            }
        }
        // A changed line stays the same line (for the kitchen and every reader of it).
        const qint32 identifier =
            e.Stored >= 0 ? stored[size_t(e.Stored)].identifier : LineIdentifiers::Next_Line_Identifier();
        batch.add({qlonglong(order), r.sub, r.item, item.code, unit.toVariant(), unit.toVariant(), item.vatRatio,
                   SqlDialect::bindBool(item.vatIncluded), r.vat.toVariant(), r.total.toVariant(),
                   r.discount.toVariant(), r.ratio, q1, q2, r.q3, double(effective), identifier});
        // The values as bound, which the columns keep as they are: what a read would give.
        written.push_back({qlonglong(order), common, r.sub, r.item, unit.toVariant(), item.vatRatio,
                           SqlDialect::bindBool(item.vatIncluded), r.vat.toVariant(), r.total.toVariant(), q1, q2,
                           r.q3, 0, 0, double(effective)});
        vatTotal += r.vat;
        grandTotal += r.total;
    }
    batch.write(*ctx.db, [&tx] { tx.Statement(); });
}

// The received lines as the order's bill, by the rule every place that saves a bill follows:
// a line the service sent as stored (same number, item and values) keeps its row, options and
// identifier; a changed line is written anew under its identifier; a line it no longer sends is
// deleted with its options. The caller checked that the stored lines are those the service
// holds; `stored` are the order's lines as read under its lock. Gives the VAT and grand totals.
// Statements per change, not per line.
void saveReceivedDetails(const Context& ctx, Held_Transaction& tx, long order, const QVariant& common,
                         const std::vector<Stored_Line>& stored, const std::vector<Received_Line>& received,
                         Money& vatTotal, Money& grandTotal)
{
    Database& db = *ctx.db;
    vatTotal = Money();
    grandTotal = Money();
    const QHash<qint32, Item_Facts> facts = readItems(db, itemsOf(received));
    std::vector<const Received_Line*> lines;
    const BillLines::Plan plan = planReceivedLines(stored, received, facts, lines);
    deleteDroppedLines(tx, db, order, stored, plan.Dropped);
    std::vector<ZestroDetailRequests::Values> written;
    writeReceivedRows(ctx, tx, order, common, plan, stored, lines, facts, vatTotal, grandTotal, written);
    // What the service holds now: the rows kept and written, in the order a read gives them
    // (the line numbers are the rows' key), without reading them again.
    std::vector<const ZestroDetailRequests::Values*> bill;
    for (const ZestroDetailRequests::Values& v : written)
        bill.push_back(&v);
    std::stable_sort(bill.begin(), bill.end(), [](const auto* a, const auto* b) {
        return (*a)[2].toLongLong() < (*b)[2].toLongLong();
    });
    tx.Statement();
    ZestroUploadedLines::Record_Digest(db, qint32(order), sentDigest(bill));
}

// The service collected the order online: its own pay type, not the order's pay method (cash by
// default), which booked it into the courier's cash.
void saveReceivedPayment(const Context& ctx, Held_Transaction& tx, long order, Money amount)
{
    Database& db = *ctx.db;
    tx.Statement();
    db.execute(QStringLiteral("DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {qlonglong(order)});
    tx.Statement();
    db.execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)"),
               {qlonglong(order), JournalVoucher::kWebOnlinePayType, amount.toVariant()});
}

// The CALLS row of an order the voice-response or web application made (call type 6: no
// pop-up); inside the change's transaction.
void registerServiceCall(const Context& ctx, Held_Transaction& tx, long order, long customer, const QString& caller)
{
    ModuleCallManuplate::Environment env;
    env.Terminal_ID = ctx.Terminal_ID;
    env.Now = ctx.Now;
    QString failure;
    env.Log = [&ctx, &failure](const QString& place, long, const QString& text) {
        failure = text;
        log(ctx, place, text);
    };
    ModuleCallManuplate::Intake intake(*ctx.db, env);
    const QDateTime now = ctx.Now();
    ModuleCallManuplate::Call_Record record;
    record.callerNumber = caller;
    record.deviceSerial = QStringLiteral("IVR");
    record.port = QStringLiteral("I");
    record.month = QString::number(now.date().month());
    record.day = QString::number(now.date().day());
    record.hour = QString::number(now.time().hour());
    record.minute = QString::number(now.time().minute());
    record.lastStatus = QStringLiteral("ANSWER");
    long callCustomer = customer;
    int callType = ModuleCallManuplate::Web_Order_Call;
    tx.Statement();
    const long call = intake.Create_OCALSS_Record(record, callCustomer, false, false, false, callType, order);
    if (call <= 0)
        throw DbError(QStringLiteral("Çağrı kaydı yazılamadı: ") + failure);
    // The intake stores a ringing call; this one was answered by the voice-response system.
    tx.Statement();
    ctx.db->execute(QStringLiteral("UPDATE CALLS SET CAL_Last_Event = ? WHERE CAL_Sequence = ?"),
                    {record.lastStatus, qlonglong(call)});
}

// The courier a change names: its account's employee, -1 when sent empty; none when it is not
// sent or no account carries the name (logged: the courier stays).
std::optional<long> courierOfChange(const Context& ctx, const Order_Change& change, const QString& place)
{
    std::optional<long> courier;
    if (!change.Porter)
        return courier;
    const QString& porter = *change.Porter;
    // Sent empty: the service took the courier off (-1, as for no match in the wire's
    // reading; not matched, since the firm's own account may carry an empty name).
    courier = porter.isEmpty() ? -1 : Service_Account_Employee(ctx, porter);
    // A name no account carries says nothing about who carries the order: the courier stays.
    if (*courier < 0 && !porter.isEmpty()) {
        log(ctx, place, QStringLiteral("Kurye hesabı bulunamadı, sipariş %1 kuryesi değişmedi: %2")
                            .arg(change.Order)
                            .arg(porter.left(40)));
        courier.reset();
    }
    return courier;
}

// The order's header as stored, read under its row's lock (a till closing the order meanwhile
// is seen here); none for an order unknown here.
struct Locked_Order {
    Stored_Order Stored;
    QVariant Voucher, Fiche;
    QVariant Common; // ORH_Common_Sequence
};
std::optional<Locked_Order> readLockedOrder(Database& db, long local)
{
    Locked_Order o;
    const int rows = db.forEachRow(QStringLiteral("SELECT ORH_Status, ORH_Customer, ORH_Voucher_Sequence, ORH_Stock_Fiche, "
                                                  "ORH_Toll_Collected, ORH_Total_Collected, ORH_Grand_Total, "
                                                  "ORH_Common_Sequence FROM ORDERS_H "
                                                  "WHERE ORH_Sequence = ?")
                                       + db.dialect().rowLockClause(),
                                   {qlonglong(local)}, [&](const QSqlQuery& row) {
                                       o.Stored.Status = row.value(0).toInt();
                                       o.Stored.Customer = long(row.value(1).toLongLong());
                                       o.Voucher = row.value(2);
                                       o.Fiche = row.value(3);
                                       o.Stored.Collected = SqlDialect::readBool(row.value(4));
                                       o.Stored.Amount = Money::fromVariant(row.value(5));
                                       o.Stored.Grand_Total = Money::fromVariant(row.value(6));
                                       o.Common = row.value(7);
                                   });
    if (rows == 0)
        return std::nullopt;
    return o;
}

// Why the stored order takes nothing of the change: closed here (Closed_Order_Refusal), or the
// change brings lines and those stored are not the ones the service was last given (changed
// here since, or never given): the whole change waits for the next upload. Empty: it applies.
// `stored`: the order's lines, read when the change brings lines.
QString refusalHere(Database& db, const Order_Change& change, const Locked_Order& o, long customer, long local,
                    bool created, const std::vector<Stored_Line>& stored)
{
    std::optional<Money> receivedTotal;
    if (o.Stored.Collected && change.Details)
        receivedTotal = receivedGrandTotal(db, *change.Details);
    QString closed = Closed_Order_Refusal(change, o.Stored, customer, receivedTotal);
    if (closed.isEmpty() && change.Details && !created) {
        std::vector<const ZestroDetailRequests::Values*> lines;
        for (const Stored_Line& s : stored)
            lines.push_back(&s.sent);
        if (!ZestroUploadedLines::Are_Uploaded(db, qint32(local), sentDigest(lines)))
            closed = QStringLiteral("son gönderimden sonra değiştirildi");
    }
    return closed;
}

// The columns of ORDERS_H a change writes, with their values, in the order they are set.
struct Header_Writes {
    QStringList Sets;
    QVariantList Binds;
    void set(const char* column, const QVariant& value)
    {
        Sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        Binds << value;
    }
};

// What the change sends for the header (the lines' totals are set by the caller): only what it
// carries is written. A target date that cannot be read is today.
Header_Writes plannedHeaderWrites(const Context& ctx, const Order_Change& change, long orderCustomer,
                                  const std::optional<long>& courier, bool serviceType, const QDateTime& now)
{
    Header_Writes h;
    h.set("ORH_Customer", qlonglong(orderCustomer));
    if (change.Status)
        h.set("ORH_Status", *change.Status);
    if (change.Collected) {
        h.set("ORH_Toll_Collected", SqlDialect::bindBool(*change.Collected));
        if (!*change.Collected)
            h.set("ORH_Total_Collected", Money().toVariant());
        else {
            if (change.Amount)
                h.set("ORH_Total_Collected", change.Amount->toVariant());
            h.set("ORH_PayMethod", JournalVoucher::kWebOnlinePayType);
        }
    }
    if (courier)
        h.set("ORH_Porter_Employee", qlonglong(*courier));
    for (const Order_Change::Text_Column& t : change.Texts)
        if (t.Value)
            h.set(t.Column, *t.Value);
    if (change.Target_Text) {
        h.set("ORH_Target_Date", bindDate(ctx, change.Target.isValid() ? change.Target.date() : now.date()));
        if (change.Target_Time) {
            h.set("ORH_Target_Hour", change.Target.time().hour());
            h.set("ORH_Target_Minute", change.Target.time().minute());
        }
    }
    if (serviceType)
        h.set("ORH_Type", *change.Order_Type);
    if (change.Status == ModuleAccounting::kDelivered) {
        h.set("ORH_Delivery_Date", bindDate(ctx, now.date()));
        h.set("ORH_Delivery_Hour", now.time().hour());
        h.set("ORH_Delivery_Minute", now.time().minute());
    }
    return h;
}

// The order's postings for its status; the voucher and fiche numbers are written only when
// they changed (most changes keep both: no voucher before delivery).
void postChangedOrder(const Context& ctx, Held_Transaction& tx, long local, int newStatus, Money collectedAmount,
                      const Locked_Order& o, const QDateTime& now)
{
    Database& db = *ctx.db;
    tx.Statement();
    Journal::Begin_Operation(db, Journal::Order_Postings, local, now);
    ModuleAccounting::Environment books = ctx.Books;
    books.Message_Routing = tx.Holder();
    tx.Statement();
    const auto [voucher, posted] = ModuleAccounting::Post_Order(db, books, local, newStatus, collectedAmount);
    const long fiche = ModuleAccounting::Stock_Fiche_To_Store(posted, o.Fiche.isNull() ? 0 : long(o.Fiche.toLongLong()));
    const auto kept = [](const QVariant& stored, long now) { return !stored.isNull() && stored.toLongLong() == now; };
    if (!kept(o.Voucher, voucher) || !kept(o.Fiche, fiche)) {
        tx.Statement();
        db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? "
                                  "WHERE ORH_Sequence = ?"),
                   {qlonglong(voucher), qlonglong(fiche), qlonglong(local)});
    }
}

// The customer's position: only the coordinates sent are written, and only when they say
// somewhere.
void saveChangedPosition(Held_Transaction& tx, Database& db, const Order_Change& change, long orderCustomer)
{
    const std::optional<double>& latitude = change.Latitude;
    const std::optional<double>& longitude = change.Longitude;
    if (std::abs(latitude.value_or(0)) + std::abs(longitude.value_or(0)) <= 0 || orderCustomer <= 0)
        return;
    QStringList where;
    QVariantList position;
    if (latitude) {
        where << QStringLiteral("CST_Lat = ?");
        position << *latitude;
    }
    if (longitude) {
        where << QStringLiteral("CST_Lon = ?");
        position << *longitude;
    }
    position << qlonglong(orderCustomer);
    tx.Statement();
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET ") + where.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE CST_Sequence = ?"),
               position);
}

// One run of a change's transaction, run again from the top when the server rolled back.
struct Change_Run {
    long Local = 0;       // the local order
    bool Created = false; // made by this change
    QString Closed;       // why the order here takes no change; empty when applied
    bool Kitchen = false;   // its lines changed, or it was cancelled: the kitchen's sheet follows
    bool Cancelled = false;
    std::shared_ptr<const Prepared_Work_Orders> Sheet; // owed with the change
};

// Writes the change to the order that takes it: the journal's marks around the header's one
// write (the lines first, so that their totals go with it), the payment, the postings, the
// held events and the customer's position.
void writeChangedOrder(const Context& ctx, Held_Transaction& tx, const Order_Change& change, std::optional<long> courier,
                       const Locked_Order& o, const std::vector<Stored_Line>& stored, long customer,
                       const Change_Run& run, const QDateTime& now)
{
    Database& db = *ctx.db;
    const long local = run.Local;
    const long orderCustomer = customer > 0 ? customer : o.Stored.Customer;
    const int oldStatus = o.Stored.Status;
    const int newStatus = change.Status.value_or(oldStatus);
    const bool isCollected = change.Collected.value_or(o.Stored.Collected);
    const Money collectedAmount = isCollected ? change.Amount.value_or(o.Stored.Amount) : Money::fromInt(-1);
    tx.Statement();
    Journal::Begin_Operation(db, Journal::Order_Save, local, now);
    const bool serviceType = change.Order_Type && (*change.Order_Type == 8 || *change.Order_Type == 9);
    if (serviceType) {
        if (run.Created)
            registerServiceCall(ctx, tx, local, orderCustomer, change.Caller);
        courier = Get_Region_Owner_Employee(db, orderCustomer);
    }
    Header_Writes h = plannedHeaderWrites(ctx, change, orderCustomer, courier, serviceType, now);
    if (change.Details) {
        Money vat, grand;
        saveReceivedDetails(ctx, tx, local, o.Common, stored, *change.Details, vat, grand);
        h.set("ORH_Order_VAT", vat.toVariant());
        h.set("ORH_Grand_Total", grand.toVariant());
        h.set("ORH_Order_Total", (grand - vat).toVariant());
    }
    // No terminal saved it last: a refusal elsewhere names the web change.
    h.set("ORH_Last_Writer", QStringLiteral(""));
    h.Binds << qlonglong(local);
    tx.Statement();
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ") + h.Sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE ORH_Sequence = ?"),
               h.Binds);
    if (change.Collected == true)
        saveReceivedPayment(ctx, tx, local, collectedAmount);
    postChangedOrder(ctx, tx, local, newStatus, collectedAmount, o, now);
    // Both marks end with the one transaction that holds them: one statement ends them.
    tx.Statement();
    Journal::End_Operations(db, {Journal::Order_Save, Journal::Order_Postings}, local);
    if (run.Created)
        tx.Hold(kNewOrder, local);
    else if (oldStatus != newStatus)
        tx.Hold(kStatusChanged, local, oldStatus, newStatus);
    saveChangedPosition(tx, db, change, orderCustomer);
}

// The transaction's body: finds (or makes) the local order, reads it locked, and writes the
// change unless the order takes none. An order unknown here is acknowledged without change.
void applyChangeInTransaction(const Context& ctx, Held_Transaction& tx, const Order_Change& change,
                              const std::optional<long>& courier, Change_Run& run)
{
    run = Change_Run{change.Order, false, QString(), false, false, nullptr};
    Database& db = *ctx.db;
    const QDateTime now = ctx.Now();
    if (change.Order > kServiceNumbers) {
        tx.Statement();
        run.Local = Locate_Order_From_Common_Sequence(ctx, change.Order, run.Created);
        if (run.Local < 0)
            throw DbError(QStringLiteral("Sipariş oluşturulamadı"));
    }
    long customer = long(change.Customer.value_or(0));
    if (customer > kServiceNumbers)
        customer = Locate_Customer_From_Common_Sequence(db, customer);
    const std::optional<Locked_Order> stored = readLockedOrder(db, run.Local);
    if (!stored)
        return;
    // Read once, under the order's lock, for the check and the plan.
    std::vector<Stored_Line> lines;
    if (change.Details)
        lines = readStoredLines(db, run.Local);
    run.Closed = refusalHere(db, change, *stored, customer, run.Local, run.Created, lines);
    if (!run.Closed.isEmpty())
        return; // nothing written
    writeChangedOrder(ctx, tx, change, courier, *stored, lines, customer, run, now);
    run.Cancelled = change.Status == kCancelled;
    run.Kitchen = !run.Created && (change.Details || run.Cancelled);
    if (run.Kitchen && ctx.Prepare_Kitchen)
        run.Sheet = ctx.Prepare_Kitchen(run.Local, run.Cancelled);
}

// What the committed run comes to: the acknowledgement record, and for an order closed here
// one log line and one notice; for an applied change the status screen follows.
Order_Change_Outcome outcomeOfChange(const Context& ctx, const QString& place, const QString& text, qint32 received,
                                     const Change_Run& run)
{
    Order_Change_Outcome outcome;
    outcome.Order = run.Local;
    outcome.Record = QStringLiteral("{sx_orh_order_sequence=%1,%2}").arg(received).arg(run.Local);
    if (!run.Closed.isEmpty()) {
        outcome.Status = Order_Change_Outcome::Closed_Here;
        log(ctx, place,
            QStringLiteral("Sipariş %1 burada %2; web siparişinden gelen değişiklik uygulanmadı. Serviste ret "
                           "bildirimi olmadığından değişiklik alındı olarak bildirildi: %3")
                .arg(run.Local)
                .arg(run.Closed, text.left(100)));
        if (ctx.Notice)
            ctx.Notice(QStringLiteral("Sipariş %1 burada %2; web siparişinden gelen değişiklik uygulanmadı.")
                           .arg(run.Local)
                           .arg(run.Closed));
        return outcome;
    }
    outcome.Status = Order_Change_Outcome::Applied;
    if (ctx.Statistics_Changed)
        ctx.Statistics_Changed();
    if (ctx.Set_List)
        ctx.Set_List(QStringLiteral("<<< Sipariş Değişikliği Alındı"), run.Local, QString());
    return outcome;
}

} // namespace

long Locate_Customer_From_Common_Sequence(Database& db, qint64 serviceNumber)
{
    const QVariant found = db.scalar(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Common_Sequence = ?"),
                                     {serviceNumber});
    if (found.isValid() && !found.isNull())
        return found.toLongLong();
    return ModuleOrderManuplate::Get_System_Customer(db, ModuleOrderManuplate::Hot_Sale_Account);
}

long Locate_Order_From_Common_Sequence(const Context& ctx, qint64 serviceNumber, bool& created)
{
    created = false;
    const QVariant found = ctx.db->scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Common_Sequence = ?"),
                                          {serviceNumber});
    if (found.isValid() && !found.isNull())
        return found.toLongLong();
    const QDateTime now = ctx.Now();
    const long customer = ModuleOrderManuplate::Get_System_Customer(*ctx.db, ModuleOrderManuplate::Hot_Sale_Account);
    QDate target = now.date();
    long common = long(serviceNumber);
    ModuleOrderManuplate::Order_Creation_Context orders = ctx.Orders;
    orders.db = ctx.db;
    orders.Today = now.date();
    const long order = ModuleOrderManuplate::Global_Add_New_Order(orders, customer, now.date(), target, now.time().hour(),
                                                                  now.time().minute(), 0, 7, QString(), common, false);
    created = order > 0;
    return order > 0 ? order : -1;
}

long Get_Region_Owner_Employee(Database& db, long customer)
{
    const QVariant owner = db.scalar(QStringLiteral("SELECT R.RGN_Owner_Employee FROM CUSTOMERS C INNER JOIN REGIONS R "
                                                    "ON R.RGN_Code = C.CST_Region_Code WHERE C.CST_Sequence = ?"),
                                     {qlonglong(customer)});
    return owner.isValid() && !owner.isNull() ? owner.toLongLong() : 0;
}

long Service_Account_Employee(const Context& ctx, const QString& userName)
{
    long employee = -1;
    for (const ZestroWire::Service_Account_Record& account : ctx.Service_Accounts)
        if (account.User_Name == userName)
            employee = account.Employee;
    return employee;
}

Order_Change_Reading Read_Order_Change(const QString& text, const std::array<QString, 10>& statusNames)
{
    Order_Change_Reading reading;
    const Line line(text);
    // A change that names no order, or a status outside the order statuses, cannot be applied;
    // it is not acknowledged either, so the service keeps it.
    const std::optional<qint32> received = Strict_Id(line.tag("CHANGED-ORDER:", 15));
    if (!received) {
        reading.Refusal = QStringLiteral("Sipariş numarası okunamadı: ") + text.left(100);
        return reading;
    }
    Order_Change c;
    c.Order = *received;
    // A tag the line does not carry leaves its column as stored (the service sends only what
    // changed; reading a missing tag as empty wiped notes, addresses, courier and collection).
    // A tag sent empty keeps its meaning: an empty note empties the note.
    if (const std::optional<QString> v = line.find("&NEW-STATUS", 100)) {
        c.Status = Strict_Id(*v);
        // A status this program has no name for would be stored and listed with an empty
        // "Durum": refused as a number out of its range.
        const bool anyNamed = std::any_of(statusNames.begin(), statusNames.end(),
                                          [](const QString& n) { return !n.trimmed().isEmpty(); });
        if (!c.Status || *c.Status > 9 || (anyNamed && statusNames[size_t(*c.Status)].trimmed().isEmpty())) {
            reading.Refusal = QStringLiteral("Geçersiz sipariş durumu: ") + text.left(100);
            return reading;
        }
    }
    // Numbers are checked before anything is written: a change with one that cannot be stored as
    // sent is refused whole, logged, and not acknowledged.
    // `most`: how much of the value is quoted (a line group whole, as received).
    const auto refuse = [&](const QString& what, const QString& value, qsizetype most = 40) {
        const QString quoted = value.size() > most ? value.left(most) + u'…' : value;
        reading.Refusal = QStringLiteral("Değişiklik alınmadı, %1 geçersiz: \"%2\" (%3)").arg(what, quoted, text.left(100));
        return reading;
    };
    // A whole number when the tag is sent with one; nothing when it is missing or empty.
    const auto wholeNumber = [&](const char* tag, qint32 most, std::optional<qint32>& out) {
        const std::optional<QString> v = line.find(tag, 100);
        if (!v || v->trimmed().isEmpty())
            return true;
        out = Strict_Id(v->trimmed());
        return out && *out <= most;
    };
    std::optional<qint32> toll;
    if (!wholeNumber("&ORD-CUSTOMER", std::numeric_limits<qint32>::max(), c.Customer))
        return refuse(QStringLiteral("müşteri numarası"), line.tag("&ORD-CUSTOMER", 100));
    if (!wholeNumber("&OTYPE", 255, c.Order_Type))
        return refuse(QStringLiteral("sipariş tipi"), line.tag("&OTYPE", 100));
    if (!wholeNumber("&TOLL-COLLECTED", 255, toll))
        return refuse(QStringLiteral("tahsilat işareti"), line.tag("&TOLL-COLLECTED", 100));
    for (const auto& [tag, target, most] :
         {std::tuple{"&NEW-LAT", &c.Latitude, 90.0}, std::tuple{"&NEW-LON", &c.Longitude, 180.0}}) {
        const std::optional<QString> v = line.find(tag, 100);
        if (!v)
            continue;
        if (v->trimmed().isEmpty()) {
            *target = 0;
            continue;
        }
        *target = number(*v);
        if (!*target || std::abs(**target) > most)
            return refuse(QStringLiteral("konum"), *v);
    }
    const bool detailsChanged = line.tag("&DET-CHANGED", 100) == u"1";
    // Collection: not sent, the stored one stays; sent, "1" is collected and anything else not.
    c.Collected = line.find("&TOLL-COLLECTED", 100) ? std::optional<bool>(toll == 1) : std::nullopt;
    // Collected and sent: the amount; else the stored one stands.
    if (c.Collected == true) {
        if (const std::optional<QString> v = line.find("&TOTAL-COLLECTED", 100)) {
            bool ok = true;
            c.Amount = v->trimmed().isEmpty() ? Money() : Money::fromString(*v, &ok);
            if (!ok || *c.Amount < Money())
                return refuse(QStringLiteral("tahsil edilen tutar"), *v);
        }
    }
    if (detailsChanged) {
        // Read whole, however long: a list cut anywhere would read as lines taken off.
        QString bad;
        c.Details = readReceivedLines(ZestroWire::Line_List_Value(line.body).value_or(QString()), bad);
        if (!c.Details)
            return refuse(QStringLiteral("sipariş satırı"), bad, kMostQuoted);
    }
    c.Porter = line.find("&PORTER", 100);
    // Texts written only when sent, fitted to their columns, on one line: both programs show
    // them in one-line boxes.
    const auto textTag = [&](const char* column, const char* tag) {
        std::optional<QString> v = line.find(tag, 260);
        if (v)
            v = fitted("ORDERS_H", column, Texts::oneLine(*v));
        return Order_Change::Text_Column{column, v};
    };
    c.Texts = {textTag("ORH_Note", "&MESS-ONOTE"), textTag("ORH_Cancel_Reason", "&MESS-CRSN"),
               textTag("ORH_Note_Complaint", "&MESS-NCOMP"), textTag("ORH_Delivery_Address", "&ADDR-DLVR"),
               textTag("ORH_Address_Description", "&ADDR-DESC")};
    c.Target_Text = line.find("&TRGT-TIM", 100);
    c.Target = ZestroWire::Read_Date_Time(c.Target_Text.value_or(QString()));
    // The promised hour and minute change only when a time is sent with the date.
    c.Target_Time = c.Target.isValid() && c.Target_Text->trimmed().size() > 10;
    c.Caller = line.tag("&OCALLER", 100);
    reading.Change = std::move(c);
    return reading;
}

QString Closed_Order_Refusal(const Order_Change& change, const Stored_Order& stored, long changedCustomer,
                             std::optional<Money> receivedTotal)
{
    if (stored.Status == ModuleAccounting::kDelivered)
        return QStringLiteral("teslim edildi");
    if (stored.Status == kCancelled)
        return QStringLiteral("iptal edildi");
    if (!stored.Collected)
        return {};
    // Collected: the service may still move it on (a courier delivering it) or send the same
    // bill again, never take back or change the money.
    const bool uncollected = change.Collected == false;
    const bool otherAmount = change.Collected == true && change.Amount && *change.Amount != stored.Amount;
    const bool otherCustomer = changedCustomer > 0 && changedCustomer != stored.Customer;
    const bool otherBill = receivedTotal && *receivedTotal != stored.Grand_Total;
    if (uncollected || otherAmount || otherCustomer || otherBill || change.Status == kCancelled)
        return QStringLiteral("tahsil edildi");
    return {};
}

QString Manuplate_Order_String(const Context& ctx, const QString& text)
{
    return Apply_Order_Change(ctx, text).Record;
}

Order_Change_Outcome Apply_Order_Change(const Context& ctx, const QString& text)
{
    const QString place = QStringLiteral("Manuplate_Order_String()");
    const Order_Change_Reading reading = Read_Order_Change(text, ctx.Status_Names);
    if (!reading.Change) {
        logRefusal(ctx, place, text, reading.Refusal);
        return {};
    }
    const Order_Change& change = *reading.Change;
    const std::optional<long> courier = courierOfChange(ctx, change, place);
    if (change.Target_Text && !change.Target_Text->trimmed().isEmpty() && !change.Target.isValid())
        log(ctx, place, QStringLiteral("Hedef tarih okunamadı, bugün alındı: ") + change.Target_Text->left(40));
    Held_Transaction tx(ctx.Statement_Hook);
    Change_Run run{change.Order, false, QString(), false, false, nullptr};
    const std::optional<QString> failure =
        runChange(ctx, tx, [&] { applyChangeInTransaction(ctx, tx, change, courier, run); });
    if (failure) {
        log(ctx, place, *failure);
        return {};
    }
    // After the commit, as a save in the order editor: an order the kitchen was sent gets the
    // sheet of its change once.
    if (ctx.Prepare_Kitchen) {
        if (run.Sheet && ctx.Print_Kitchen)
            ctx.Print_Kitchen(*run.Sheet);
    } else if (run.Kitchen && ctx.Kitchen_Changes) {
        ctx.Kitchen_Changes(run.Local, run.Cancelled);
    }
    return outcomeOfChange(ctx, place, text, change.Order, run);
}

QString Manuplate_Customer_String(const Context& ctx, const QString& text)
{
    const QString place = QStringLiteral("Manuplate_Customer_String()");
    const Line line(text);
    // The id goes back in the acknowledgement: only a plain number is taken.
    const std::optional<qint32> received = Strict_Id(line.tag("CHANGED-CUSTOMER:", 35));
    if (!received) {
        logRefusal(ctx, place, text, QStringLiteral("Müşteri numarası okunamadı: ") + text.left(100));
        return {};
    }
    const std::optional<qint32> common = Strict_Id(line.tag("&CMSEQ", 35));
    // A tag the line does not carry leaves its column as stored; a new customer gets it empty.
    // Names and addresses are shown on one line: cards, lists, one-line boxes.
    struct Sent_Text {
        const char* column;
        std::optional<QString> value;
        bool oneLine;
    };
    std::vector<Sent_Text> texts = {{"CST_Name", line.find("&CNAM", 260), true},
                                    {"CST_EMail_Address", line.find("&CMAIL", 100), false},
                                    {"CST_Distinc_Address", line.find("&CADR", 260), true},
                                    {"CST_Path_Defination", line.find("&CPAT", 260), true}};
    for (Sent_Text& t : texts)
        if (t.value)
            t.value = fitted("CUSTOMERS", t.column, t.oneLine ? Texts::oneLine(*t.value) : *t.value);
    const QString name = texts.front().value.value_or(QString());
    QStringList numbers;
    for (int digit = 0; digit < 8; ++digit) {
        const QString n = ZestroWire::Tag_Value(line.body, QStringLiteral("&CNUM%1").arg(digit), 50).trimmed();
        if (!n.isEmpty())
            numbers << fitted("CLIDATA", "CLI_Phone_Number", n);
    }

    Held_Transaction tx(ctx.Statement_Hook);
    long local = *received;
    QString code;
    const std::optional<QString> failure = runChange(ctx, tx, [&] {
        Database& db = *ctx.db;
        tx.Statement();
        code = QStringLiteral("M.%1").arg(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Subscriber_Code")), 4, 10,
                                          QLatin1Char('0'));
        local = *received;
        const bool known = db.exists(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence = ?"), {*received});
        if (!known) {
            tx.Statement();
            local = ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence"));
            tx.Statement();
            db.execute(
                QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Region_Code, "
                               "CST_Last_Action_Date, CST_Common_Sequence, CST_Record_Type, CST_Total_Debit, "
                               "CST_Total_Credit, CST_TV_Price_Rank, CST_Table_Code, CST_Tax_Office, CST_Tax_Number, "
                               "CST_Invoice_Address, CST_Notes, CST_LoyalityId, CST_GL_Account, CST_Use_Invoice, CST_Lat, "
                               "CST_Lon, CST_Carried_Debit, CST_Carried_Credit, CST_Default_Item, CST_Avg_Ordering_Trend, "
                               "CST_Discount_Ratio_1, CST_Card_Type, CST_Bad_Fields) "
                               "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 1, '', '', '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, ?)"),
                {qlonglong(local), code, ctx.Undefined_Call_Region, bindDate(ctx, QDate(1900, 1, 1)), common.value_or(0),
                 QString(32, u'0')});
        }
        tx.Statement();
        QString sets;
        QVariantList binds;
        for (const Sent_Text& t : texts) {
            if (!t.value && known)
                continue;
            sets += QLatin1String(t.column) + QStringLiteral(" = ?, ");
            // Never a null text: it would be stored as NULL, not as empty.
            binds << (t.value && !t.value->isNull() ? *t.value : QStringLiteral(""));
        }
        binds << 128 << qlonglong(local);
        db.execute(QStringLiteral("UPDATE CUSTOMERS SET %1CST_Live_Status = ? WHERE CST_Sequence = ?").arg(sets), binds);
        if (numbers.isEmpty())
            return; // the stored numbers stay
        tx.Statement();
        db.execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {qlonglong(local)});
        for (int i = 0; i < numbers.size(); ++i) {
            tx.Statement();
            db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, "
                                      "CLI_Flag_IVR) VALUES (?, ?, ?, 0)"),
                       {qlonglong(local), i, numbers.at(i)});
        }
    });
    if (failure) {
        log(ctx, place, *failure);
        return {};
    }
    if (ctx.Set_List)
        ctx.Set_List(QStringLiteral("<<< Müşteri Bilgileri Alındı : %1").arg(local), -1, name);
    return QStringLiteral("{sx_cst_sequence=%1,%2,%3}").arg(local).arg(*received).arg(code);
}

bool Save_Vehicle_Position(const Context& ctx, const QString& text)
{
    const Line line(text);
    const QString user = line.tag("VEHICLE-POSITION:", 35);
    const double latitude = number(line.tag("&LAT:", 260)).value_or(0);
    const double longitude = number(line.tag("&LON:", 260)).value_or(0);
    QDateTime time = ZestroWire::Read_Date_Time(line.tag("&LUT:", 260));
    if (!time.isValid())
        time = QDateTime(QDate(1899, 12, 30), QTime(0, 0)); // the date value 0
    const long courier = Service_Account_Employee(ctx, user);
    if (courier < 1)
        return false;
    try {
        return ctx.db->execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Last_Location_Lat = ?, EMP_Last_Location_Lon = ?, "
                                              "EMP_Last_Location_Update = ? WHERE EMP_Sequence = ?"),
                               {latitude, longitude, ctx.db->dialect().bindDateTime(time), qlonglong(courier)})
            > 0;
    } catch (const DbError& e) {
        log(ctx, QStringLiteral("Receive_Changes_From_Sonexa()"), e.message());
        return false;
    }
}

Poll_Result Poll_Changes(const Context& ctx)
{
    Poll_Result result;
    if (ctx.Status_Text)
        ctx.Status_Text(QStringLiteral("Sonexa güncellemeler için sorgulanıyor..."));
    const QString member = QStringLiteral("{sx_orh_member_sequence=%1}").arg(ctx.Member);
    const QString reply = ctx.transport->SendTheData(QStringLiteral("GETCHANGES$$") + member);
    if (reply.isEmpty())
        return result;
    result.Answered = true;
    const QStringList lines = reply.split(u'\r');
    if (lines.first().startsWith(QLatin1String("{NO-RECORD-CHANGED}"))) {
        result.Nothing_Changed = true;
        return result;
    }
    QString acknowledgement = QStringLiteral("SETCHANGES$$") + member;
    // A refusal logged for a change the service no longer sends is forgotten: sent again later,
    // it is logged again.
    if (ctx.Refusals_Logged && !ctx.Refusals_Logged->isEmpty()) {
        QSet<QByteArray> sent;
        for (const QString& line : lines)
            sent.insert(QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256));
        ctx.Refusals_Logged->intersect(sent);
    }
    for (const QString& line : lines) {
        ++result.Lines;
        if (ctx.Line_Received)
            ctx.Line_Received();
        QString record;
        switch (ZestroWire::Kind_Of_Change(line)) {
        case ZestroWire::Change_Kind::Customer:
            if (!ctx.Migrate_Mode)
                break;
            record = Manuplate_Customer_String(ctx, line);
            if (record.isEmpty())
                ++result.Refused;
            else
                ++result.Customers_Applied;
            break;
        case ZestroWire::Change_Kind::Order: {
            const Order_Change_Outcome applied = Apply_Order_Change(ctx, line);
            record = applied.Record;
            if (applied.Status == Order_Change_Outcome::Applied)
                ++result.Orders_Applied;
            else if (applied.Status == Order_Change_Outcome::Closed_Here)
                ++result.Closed_Here;
            else
                ++result.Refused;
            break;
        }
        case ZestroWire::Change_Kind::Vehicle:
            result.Positions += Save_Vehicle_Position(ctx, line) ? 1 : 0;
            break;
        default:
            break;
        }
        if (!record.isEmpty()) {
            acknowledgement += record;
            result.Acknowledgements << record;
        }
    }
    ctx.transport->SendTheData(acknowledgement);
    result.Acknowledged = true;
    return result;
}

} // namespace ZestroChanges
