/*
 * Builds the text requests that carry items, pictures, customers and telephone numbers to the web
 * service, sends them one after another and writes the acknowledged ids back as live statuses.
 * Run_Upload_Step sets the order: application type, items, then customers when migrating. Items go
 * as a whole set: one changed active item leads to a clear, and the items and pictures follow only
 * when the clear succeeded. Customers go in two passes linked through the database: the records,
 * status 64, the numbers of customers at 64, then status 128.
 */
#include "ZestroUploads.h"

#include "Database.h"
#include "DbError.h"
#include "OrderQuantities.h"
#include "Regional.h"
#include "ZestroChanges.h"
#include "ZestroTransport.h"
#include "ZestroWire.h"

#include <QSqlQuery>
#include <QVariantList>

namespace ZestroUploads {

using ZestroWire::Exclude_Special_Characters;
using ZestroWire::Field;

namespace {

// Each separator goes out as the visible text, two backslashes and a CR LF; the doubled
// backslashes here are C++ escapes.
const QString kCustomerSeparator = QStringLiteral("////-EO-CR-\\\\\r\n");
const QString kNumberSeparator = QStringLiteral("////-EO-CLIR-\\\\\r\n");

void log(const Context& ctx, const QString& place, const QString& text)
{
    // Log is optional in Context, and calling an empty std::function would throw.
    if (ctx.Log)
        ctx.Log(place, text);
}

// Runs one status statement over bound ids; a failure is logged and the caller goes on.
bool markIds(const Context& ctx, const QString& place, const QString& head, const QVariantList& leading,
             const QList<qint32>& ids)
{
    // The leading values come first because the SET placeholder stands before the IN list: status
    // 1 with ids 7, 8, 9 binds 1, 7, 8, 9. The ids must not be empty, or the IN list would have no
    // placeholder; both flush lambdas return early for that reason.
    QVariantList binds = leading;
    for (const qint32 id : ids)
        binds << id;
    try {
        ctx.db->execute(head + QStringLiteral(" IN (") + ModuleZestro::Placeholders(ids.size()) + u')', binds);
        return true;
    } catch (const DbError& e) {
        log(ctx, place, e.message());
        return false;
    }
}

} // namespace

QString Two_Decimal(Money value)
{
    return value.truncate2().toString(2);
}

QString Api_Type_Request(qint32 member, int applicationStyleIndex)
{
    // The index is shifted by 127 on the wire, so index 3 is sent as 130.
    return QStringLiteral("SETAPITYPE$$") + Field(QStringLiteral("sx_sequence"), QString::number(member))
        + Field(QStringLiteral("sx_api_type"), QString::number(applicationStyleIndex + 127));
}

QString Clear_Items_Request(qint32 member)
{
    return QStringLiteral("CLRITM$$") + Field(QStringLiteral("sx_itm_member_sequence"), QString::number(member));
}

QString Item_Request(qint32 member, const Item_Row& item)
{
    // Used for the VAT ratio only, which goes with the regional decimal sign and no group
    // separators. The prices go through Two_Decimal and have a point instead.
    QLocale regional = Regional::Turkish();
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = QStringLiteral("LDYITM$$") + Field(QStringLiteral("sx_itm_member_sequence"), QString::number(member))
        + Field(QStringLiteral("sx_itm_item_sequence"), QString::number(item.Sequence))
        + Field(QStringLiteral("sx_itm_category"), Exclude_Special_Characters(item.Category))
        + Field(QStringLiteral("sx_itm_barcode"), Exclude_Special_Characters(item.Barcode))
        + Field(QStringLiteral("sx_itm_user_code"), Exclude_Special_Characters(item.User_Code))
        + Field(QStringLiteral("sx_itm_description"), Exclude_Special_Characters(item.Description))
        + Field(QStringLiteral("sx_itm_depoted"), Exclude_Special_Characters(item.Deposit_Type))
        + Field(QStringLiteral("sx_itm_vat_ratio"),
                regional.toString(float(item.Vat_Ratio), 'g', QLocale::FloatingPointShortest))
        + Field(QStringLiteral("sx_itm_vat_included"), item.Vat_Included ? QStringLiteral("1") : QStringLiteral("0"));
    // Field names count from 1 while the array counts from 0: Prices[0] goes as sx_itm_price_1 and
    // Prices[5] as sx_itm_price_6.
    for (int i = 0; i < 6; ++i)
        text += Field(QStringLiteral("sx_itm_price_%1").arg(i + 1), Two_Decimal(item.Prices[i]));
    // Cleaned as every other value: a brace in a code would end the record early.
    for (int i = 0; i < 4; ++i)
        text += Field(QStringLiteral("sx_itm_ext_code_%1").arg(i + 1),
                      Exclude_Special_Characters(item.External_Codes[i]).left(16));
    return text + Field(QStringLiteral("sx_itm_cat_code"), Exclude_Special_Characters(item.Category_Code))
        + Field(QStringLiteral("sx_itm_cat_ucode"), Exclude_Special_Characters(item.Category_User_Code))
        + Field(QStringLiteral("sx_itm_cat_desc"), Exclude_Special_Characters(item.Category_Description));
}

QByteArray Picture_Body(qint32 member, qint32 item, const QByteArray& picture)
{
    const QString head = QStringLiteral("ITEMIMAGEASSET$$")
        + Field(QStringLiteral("sx_itm_membersequence"), QString::number(member))
        + Field(QStringLiteral("sx_itm_item_sequence"), QString::number(item)) + QStringLiteral("{sx_itm_image_asset=");
    // The picture is hex-encoded as raw bytes, apart from the text around it, because passing it
    // through a QString could change bytes that are not valid text. The closing brace ends the
    // field opened in the head.
    return ZestroWire::Hex_Encode(head) + ZestroWire::Hex_Encode_Bytes(picture) + ZestroWire::Hex_Encode(QStringLiteral("}"));
}

QString Customer_Record(qint32 member, const Customer_Row& c)
{
    // Without a recent single-line order both last-order fields go as 0. Otherwise the quantity is
    // written with three decimals before cleaning, so 2 becomes "2.000".
    const QString quantity = c.Last_Item > 0
        ? Exclude_Special_Characters(QString::number(c.Last_Quantity, 'f', 3).replace(u',', u'.'))
        : QStringLiteral("0");
    return Field(QStringLiteral("sx_cst_member_sequence"), QString::number(member))
        + Field(QStringLiteral("sx_cst_sequence"), QString::number(c.Sequence))
        + Field(QStringLiteral("sx_cst_common_sequence"), QString::number(c.Sequence))
        + Field(QStringLiteral("sx_cst_subscriber_code"), Exclude_Special_Characters(c.Subscriber_Code))
        + Field(QStringLiteral("sx_cst_name"), Exclude_Special_Characters(c.Name))
        + Field(QStringLiteral("sx_cst_email_address"), Exclude_Special_Characters(c.EMail))
        + Field(QStringLiteral("sx_cst_distinc_Address"), Exclude_Special_Characters(c.Address))
        + Field(QStringLiteral("sx_cst_path_defination"), Exclude_Special_Characters(c.Path))
        + Field(QStringLiteral("sx_cst_price_range"), c.Price_Range)
        + Field(QStringLiteral("sx_cst_discount_ratio"), QString::number(c.Discount_Ratio))
        + Field(QStringLiteral("sx_cst_ischanged"), QStringLiteral("0"))
        + Field(QStringLiteral("sx_cst_debit"), Two_Decimal(c.Debit))
        + Field(QStringLiteral("sx_cst_credit"), Two_Decimal(c.Credit))
        + Field(QStringLiteral("sx_cst_card_type"), QString::number(c.Card_Type))
        + Field(QStringLiteral("sx_cst_last_ordered_item"), QString::number(c.Last_Item > 0 ? c.Last_Item : 0))
        + Field(QStringLiteral("sx_cst_last_ordered_quantity"), quantity) + kCustomerSeparator;
}

QString Number_Record(qint32 member, qint32 customer, int subSequence, const QString& number)
{
    return Field(QStringLiteral("sx_cli_member_sequence"), QString::number(member))
        + Field(QStringLiteral("sx_cli_customer_sequence"), QString::number(customer))
        + Field(QStringLiteral("sx_cli_sub_sequence"), QString::number(subSequence))
        + Field(QStringLiteral("sx_cli_phone_number"), Exclude_Special_Characters(number)) + kNumberSeparator;
}

void SetApiType(const Context& ctx)
{
    ctx.transport->SendDataToZestro(Api_Type_Request(ctx.Member, ctx.Application_Style_Index),
                                    QStringLiteral("SetApiType"));
}

bool ClearItemRecords(const Context& ctx)
{
    return ZestroWire::Grade_Clear_Reply(
        ctx.transport->SendDataToZestro(Clear_Items_Request(ctx.Member), QStringLiteral("ClearItemRecords")));
}

Items_Result UploadItemRecords(const Context& ctx)
{
    Items_Result result;
    try {
        // One active item at status 0 is enough to start the full upload. When the query fails,
        // Changed stays false and nothing is sent, the clear included.
        result.Changed = ctx.db->exists(
            QStringLiteral("SELECT ITM_Sequence FROM ITEMS WHERE ITM_IsPassive = ? AND ITM_Live_Status = 0"), {0});
    } catch (const DbError& e) {
        log(ctx, QStringLiteral("UploadItemRecords()"), e.message());
        return result;
    }
    if (!result.Changed)
        return result;
    // The clear has to come before the first item, since it would otherwise remove what was just
    // sent. When it fails the routine stops before any status is written, so the changed items
    // stay at 0 and the next run finds them again.
    result.Cleared = ClearItemRecords(ctx);
    if (!result.Cleared)
        return result;
    // The counters are copied one by one because UploadItems returns a fresh result whose Changed
    // and Cleared are false; assigning it whole would lose the two flags set above.
    const Items_Result items = UploadItems(ctx);
    result.Sent = items.Sent;
    result.Accepted = items.Accepted;
    result.Refused_Replies = items.Refused_Replies;
    result.Status_Statements = items.Status_Statements;
    try {
        // PrepareImageAssets has no handler of its own. Catching its database error here keeps the
        // item counters, which would be lost if the exception left this function.
        result.Pictures = PrepareImageAssets(ctx);
    } catch (const DbError& e) {
        log(ctx, QStringLiteral("UploadItemRecords()"), e.message());
    }
    return result;
}

Items_Result UploadItems(const Context& ctx)
{
    const QString place = QStringLiteral("UploadItems()");
    Items_Result result;
    std::vector<Item_Row> rows;
    try {
        // The inner join leaves out items whose category row does not exist. All rows are read
        // into memory before the first request, so this query is finished when the sending and the
        // status updates begin.
        QSqlQuery q = ctx.db->query(
            QStringLiteral("SELECT I.ITM_Sequence, I.ITM_Category_Code, I.ITM_Barcode, I.ITM_User_Code, I.ITM_Description, "
                           "I.ITM_Deposit_Type, I.ITM_VAT_Ratio, I.ITM_VAT_Included, I.ITM_Price_Rank_1, "
                           "I.ITM_Price_Rank_2, I.ITM_Price_Rank_3, I.ITM_Price_Rank_4, I.ITM_Price_Rank_5, "
                           "I.ITM_Price_Rank_6, C.CAT_Code, C.CAT_User_Code, C.CAT_Description "
                           "FROM ITEMS I INNER JOIN CATEGORIES C ON I.ITM_Category_Code = C.CAT_Code "
                           "WHERE I.ITM_IsPassive = ? AND C.CAT_IsConsoleElement = ? ORDER BY I.ITM_Sequence"),
            {0, 1});
        while (q.next()) {
            Item_Row r;
            r.Sequence = q.value(0).toInt();
            r.Category = q.value(1).toString();
            r.Barcode = q.value(2).toString();
            r.User_Code = q.value(3).toString();
            r.Description = q.value(4).toString();
            r.Deposit_Type = q.value(5).toString();
            r.Vat_Ratio = q.value(6).toDouble();
            r.Vat_Included = SqlDialect::readBool(q.value(7));
            // Columns 8 to 13 hold the six price ranks, so the category columns start again at 14.
            // A column added to the SELECT before them shifts these indexes.
            for (int i = 0; i < 6; ++i)
                r.Prices[i] = Money::fromVariant(q.value(8 + i));
            r.Category_Code = q.value(14).toString();
            r.Category_User_Code = q.value(15).toString();
            r.Category_Description = q.value(16).toString();
            rows.push_back(r);
        }
    } catch (const DbError& e) {
        log(ctx, place, e.message());
        return result;
    }

    QList<qint32> group;
    // Marks the collected ids and empties the group even when the statement failed. The ids of a
    // failed statement are therefore not tried again with the next group, and only successful
    // statements are counted.
    auto flush = [&] {
        if (group.isEmpty())
            return;
        if (markIds(ctx, place, QStringLiteral("UPDATE ITEMS SET ITM_Live_Status = ? WHERE ITM_Sequence"), {1}, group))
            ++result.Status_Statements;
        group.clear();
    };
    for (Item_Row& item : rows) {
        try {
            // A failure here is logged and the item still goes, with whichever external codes were
            // read before it.
            QSqlQuery codes = ctx.db->query(
                QStringLiteral("SELECT CRF_Token_Type, CRF_External_Code FROM CROSSREFS WHERE CRF_Internal_Sequence = ? "
                               "AND CRF_Token_Type IN (11, 12, 13, 14) ORDER BY CRF_Token_Type"),
                {item.Sequence});
            while (codes.next())
                item.External_Codes[codes.value(0).toInt() - 11] = codes.value(1).toString();
        } catch (const DbError& e) {
            log(ctx, place, e.message());
        }
        const QString reply = ctx.transport->SendDataToZestro(Item_Request(ctx.Member, item),
                                                              QStringLiteral("UploadItemsRecords"));
        ++result.Sent;
        const ZestroWire::Result<qint32> graded = ZestroWire::Grade_Item_Reply(reply);
        // Only a malformed reply is counted as refused and logged. Any other unsuccessful status
        // is passed over below, and the item simply does not count as accepted.
        if (graded.status == ZestroWire::Status::Malformed) {
            ++result.Refused_Replies;
            log(ctx, place, QStringLiteral("Geçersiz ürün yanıtı: ") + reply.left(100));
            continue;
        }
        if (!graded.ok())
            continue;
        ++result.Accepted;
        // The id marked is the one named in the reply, not item.Sequence, so the status follows
        // what the service acknowledged.
        group.append(graded.value);
        if (group.size() == kItemsPerStatement)
            flush();
    }
    // Sends the incomplete last group: 150 accepted items give statements of 65, 65 and 20. After
    // exactly 130 the group is empty and this does nothing.
    flush();
    return result;
}

int PrepareImageAssets(const Context& ctx)
{
    int sent = 0;
    // Read one picture at a time: the whole table's pictures need not fit in memory at once.
    QList<qint32> items;
    QSqlQuery q = ctx.db->query(QStringLiteral("SELECT ITM_Sequence FROM ITEMS ORDER BY ITM_Sequence"));
    while (q.next())
        items.append(q.value(0).toInt());
    for (const qint32 item : items) {
        const QByteArray picture
            = ctx.db->scalar(QStringLiteral("SELECT ITM_SmallImage FROM ITEMS WHERE ITM_Sequence = ?"), {item}).toByteArray();
        // A NULL picture also converts to an empty byte array, so items without a picture are
        // skipped here.
        if (picture.isEmpty())
            continue;
        // The second argument describes the request by item number and picture size instead of
        // repeating the bytes. The reply is not examined, so the returned count is of pictures
        // sent, not of pictures accepted.
        ctx.transport->SendBodyToZestro(Picture_Body(ctx.Member, item, picture),
                                        QStringLiteral("ITEMIMAGEASSET$${sx_itm_item_sequence=%1}{sx_itm_image_asset=%2 bayt}")
                                            .arg(item)
                                            .arg(picture.size()),
                                        QStringLiteral("PrepareImageAssets"));
        ++sent;
    }
    return sent;
}

Statuses_Result Set_Customer_Live_Statuses(const Context& ctx, const QString& reply, int status)
{
    const QString place = QStringLiteral("Set_Customer_Live_Statuses()");
    Statuses_Result result;
    QStringList pieces = reply.split(u'\r');
    // Splitting gives at least one piece even for an empty reply, so there is always one to
    // remove. "A\rB\rC" leaves A and B, and an empty reply leaves nothing to loop over.
    pieces.removeLast(); // the text after the last carriage return is not read
    QList<qint32> group;
    auto flush = [&] {
        if (group.isEmpty())
            return;
        if (markIds(ctx, place, QStringLiteral("UPDATE CUSTOMERS SET CST_Live_Status = ? WHERE CST_Sequence"), {status},
                    group))
            ++result.Statements;
        group.clear();
    };
    for (const QString& piece : pieces) {
        if (!piece.contains(QLatin1String("CSEQ=")))
            continue;
        int refused = 0;
        const QList<qint64> ids = ZestroWire::Accepted_Customers(piece, &refused);
        // One refused id rejects the whole line, even if another id in it was readable. The empty
        // check also protects ids.first() below, and only that first id is used.
        if (refused > 0 || ids.isEmpty()) {
            ++result.Refused;
            log(ctx, place, QStringLiteral("Geçersiz müşteri numarası: ") + piece.left(100));
            continue;
        }
        qint64 id = ids.first();
        // Numbers above this limit are the service's own and must be turned into the local
        // sequence before the UPDATE, which matches on CST_Sequence. A failed lookup drops this
        // customer alone.
        if (id > ZestroChanges::kServiceNumbers) {
            try {
                id = ZestroChanges::Locate_Customer_From_Common_Sequence(*ctx.db, id);
            } catch (const DbError& e) {
                log(ctx, place, e.message());
                continue;
            }
        }
        // Checked after the translation, because the id is narrowed to 32 bits below: 2147483648
        // would turn into a negative number there.
        if (id > std::numeric_limits<qint32>::max()) {
            ++result.Refused;
            log(ctx, place, QStringLiteral("Geçersiz müşteri numarası: ") + piece.left(100));
            continue;
        }
        // Counts ids taken from the reply, before their UPDATE has run, so a failed statement does
        // not lower the figure.
        ++result.Customers;
        group.append(qint32(id));
        if (group.size() == kCustomersPerStatement)
            flush();
        // Limited to the final status, since the same replies are read once for each status and
        // every customer would otherwise be listed twice. The -1 stands for no order.
        if (status == kNumbersSent && ctx.Set_List)
            ctx.Set_List(QStringLiteral(">>> Müşteri Kaydı Güncellendi : ") + piece, -1, QString());
    }
    flush();
    return result;
}

namespace {

// The item and first quantity of the customer's latest order when that order has one line
// and is less than 30 days old.
void recentLine(const Context& ctx, Customer_Row& c)
{
    // The join passes over orders that have no lines, and the higher sequence decides between
    // orders of the same date.
    QSqlQuery latest = ctx.db->query(
        QStringLiteral("SELECT H.ORH_Sequence, H.ORH_Action_Date FROM ORDERS_H H INNER JOIN ORDERS_D D "
                       "ON D.ORD_Sequence = H.ORH_Sequence WHERE H.ORH_Customer = ? "
                       "ORDER BY H.ORH_Action_Date DESC, H.ORH_Sequence DESC LIMIT 1"),
        {c.Sequence});
    if (!latest.next())
        return;
    const qint32 order = latest.value(0).toInt();
    const QDate day = ctx.db->dialect().readDate(latest.value(1));
    // An order 29 days old still counts and one of 30 days does not. The day comes from ctx.Today,
    // so a caller can supply its own date.
    if (!day.isValid() || day.daysTo(ctx.Today()) >= 30)
        return;
    QSqlQuery lines
        = ctx.db->query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6 FROM ORDERS_D "
                                       "WHERE ORD_Sequence = ?"),
                        {order});
    int count = 0;
    qint32 item = 0;
    double quantity = 0;
    while (lines.next()) {
        // A second line ends the search before the customer is touched, so Last_Item stays 0 and
        // the record goes out as having no recent order.
        if (++count > 1)
            return;
        item = lines.value(0).toInt();
        // What the customer was charged for, whichever program wrote the line (the point of sale
        // keeps a portion in the first quantity).
        quantity = double(OrderQuantities::Charged(lines.value(3), lines.value(1).toFloat(), lines.value(2).toFloat(), false));
    }
    // Assigned only after all lines were read: an early return or a database error leaves both
    // fields at their defaults, never a half-read pair.
    c.Last_Item = item;
    c.Last_Quantity = quantity;
}

} // namespace

Customers_Result UploadCustomersRecords(const Context& ctx)
{
    const QString place = QStringLiteral("UploadCustomersRecords()");
    Customers_Result result;
    std::vector<Customer_Row> rows;
    try {
        QSqlQuery q = ctx.db->query(
            QStringLiteral("SELECT C.CST_Sequence, C.CST_Subscriber_Code, C.CST_Name, C.CST_EMail_Address, "
                           "C.CST_Distinc_Address, C.CST_Path_Defination, R.RGN_Price_Range, C.CST_Discount_Ratio_1, "
                           "C.CST_Total_Debit, C.CST_Total_Credit, C.CST_Card_Type, R.RGN_Code "
                           "FROM CUSTOMERS C LEFT JOIN REGIONS R ON R.RGN_Code = C.CST_Region_Code "
                           "WHERE C.CST_Live_Status = ? AND C.CST_Record_Type = ? ORDER BY C.CST_Sequence"),
            {0, 0});
        while (q.next()) {
            Customer_Row c;
            c.Sequence = q.value(0).toInt();
            c.Subscriber_Code = q.value(1).toString();
            c.Name = q.value(2).toString();
            c.EMail = q.value(3).toString();
            c.Address = q.value(4).toString();
            c.Path = q.value(5).toString();
            // The region code shows whether the left join found a region. Without this test a
            // missing region would be sent as price range "0" instead of an empty value.
            c.Price_Range = q.value(11).isNull() ? QString() : QString::number(q.value(6).toInt());
            c.Discount_Ratio = q.value(7).toInt();
            c.Debit = Money::fromVariant(q.value(8));
            c.Credit = Money::fromVariant(q.value(9));
            c.Card_Type = q.value(10).toInt();
            rows.push_back(c);
        }
    } catch (const DbError& e) {
        log(ctx, place, e.message());
        return result;
    }

    // Collects the replies to the customer requests only. They are read twice below, first for
    // status 64 and then for 128.
    QString replies;
    QString request;
    int inRequest = 0;
    // Both upload loops share this lambda with request and inRequest. It resets the two after
    // every send, which lets the number records start with an empty request once the customers are
    // through.
    auto send = [&](const QString& verb, const QString& operation, int& requests) {
        const QString reply = ctx.transport->SendDataToZestro(verb + request, operation);
        ++requests;
        request.clear();
        inRequest = 0;
        return reply;
    };
    for (Customer_Row& c : rows) {
        try {
            // A failure costs only the last-order fields; the customer is still sent.
            recentLine(ctx, c);
        } catch (const DbError& e) {
            log(ctx, place, e.message());
        }
        request += Customer_Record(ctx.Member, c);
        ++result.Customers;
        if (++inRequest == kCustomersPerRequest)
            replies += send(QStringLiteral("LDYCST$$"), QStringLiteral("UploadCustomersRecords"), result.Customer_Requests);
    }
    // The remainder: 70 customers go as 32, 32 and 6. The check avoids a request with a verb and
    // no record when the count divides evenly or there are no customers.
    if (inRequest > 0)
        replies += send(QStringLiteral("LDYCST$$"), QStringLiteral("UploadCustomersRecords"), result.Customer_Requests);

    // Must run before the query below, which picks the customers by the status written here.
    result.Accepted = Set_Customer_Live_Statuses(ctx, replies, kCustomerAccepted);

    try {
        QSqlQuery q = ctx.db->query(
            QStringLiteral("SELECT L.CLI_Customer_Sequence, L.CLI_Phone_Number FROM CLIDATA L INNER JOIN CUSTOMERS C "
                           "ON C.CST_Sequence = L.CLI_Customer_Sequence WHERE C.CST_Live_Status = ? "
                           "ORDER BY L.CLI_Customer_Sequence, L.CLI_Sub_Sequence"),
            {kCustomerAccepted});
        // No owner can equal this start value as long as sequences are not negative, so the first
        // number gets sub-sequence 0.
        qint32 customer = -1;
        int sub = 0;
        std::vector<std::pair<qint32, QString>> numbers;
        // The rows are copied first, so the query is read to its end before the sending starts.
        while (q.next())
            numbers.emplace_back(q.value(0).toInt(), q.value(1).toString());
        for (const auto& [owner, number] : numbers) {
            // Numbered again from 0 without gaps for the service.
            sub = owner == customer ? sub + 1 : 0;
            customer = owner;
            request += Number_Record(ctx.Member, owner, sub, number);
            ++result.Numbers;
            if (++inRequest == kNumbersPerRequest)
                send(QStringLiteral("LDYCLI$$"), QStringLiteral("UploadCustomersRecords"), result.Number_Requests);
        }
        if (inRequest > 0)
            send(QStringLiteral("LDYCLI$$"), QStringLiteral("UploadCustomersRecords"), result.Number_Requests);
    } catch (const DbError& e) {
        log(ctx, place, e.message());
    }

    // Reads the same customer replies again, moving the customers they list from 64 on to 128, so
    // that a later run's number query no longer selects them.
    result.Completed = Set_Customer_Live_Statuses(ctx, replies, kNumbersSent);
    return result;
}

Login_Uploads_Result Run_Upload_Step(const Context& ctx, bool migrateMode)
{
    Login_Uploads_Result result;
    // A database error from the first two steps ends in this handler, so it does not keep the
    // customers below from being uploaded.
    try {
        SetApiType(ctx);
        result.Items = UploadItemRecords(ctx);
    } catch (const DbError& e) {
        // The routines without a handler of their own end here.
        log(ctx, QStringLiteral("Run_Upload_Step()"), e.message());
    }
    // Without migrateMode the customer counters keep their zero defaults, which looks the same as
    // a run that found no changed customers.
    if (migrateMode)
        result.Customers = UploadCustomersRecords(ctx);
    return result;
}

} // namespace ZestroUploads
