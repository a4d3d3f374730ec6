/*
 * Builds request texts of "{name=value}" fields, turns them into hexadecimal bodies and reads the
 * text replies of a web ordering service. Requests leave through Hex_Encode and bodies are turned
 * back into text by Hex_Decode; a grader or parser per kind of reply then answers with a status or
 * an optional instead of throwing. Change lines are sorted by Kind_Of_Change, read tag by tag, and
 * their order lines split by Received_Details. The ModuleZestro functions tie the accounts of a
 * LOGIN reply to rows of EMPLOYEES by comparing user names with live ids. Apart from per-thread
 * codecs and constant strings, nothing is kept between calls.
 */
#include "ZestroWire.h"

#include "Database.h"
#include "ModuleYemekSepeti.h"

#include <QStringConverter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ZestroWire {

namespace {

// The brace and the equals sign are part of the search text, so a value that merely contains the
// field's name is not matched. Masked_For_Log and Password_Values share it and so look for the
// same field.
const QString kPasswordField = QStringLiteral("{sx_user_password=");

// An unreadable or empty date becomes `today`, so the account dates read through here hold a valid
// date as long as the clock passed in is valid.
QDate readDate(const QString& value, const QDate& today)
{
    const QDateTime d = Read_Date_Time(value);
    return d.isValid() ? d.date() : today;
}

} // namespace

QDateTime Read_Date_Time(const QString& value)
{
    const QString v = value.trimmed();
    // Most changes carry no time: five failed parses each would cost more than the change's reads.
    if (v.isEmpty())
        return {};
    // fromString must match the whole text, so "2024-05-01" fails all three of these formats and
    // is picked up by the date-only loop below, which sets the time to midnight.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "dd.MM.yyyy HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(v, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(v, QLatin1String(format));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

QByteArray Hex_Encode(const QString& text)
{
    // Stateless, so one per thread serves every request: opening the codec costs more than a body.
    thread_local QStringEncoder encoder("windows-1254", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return Hex_Encode_Bytes(bytes);
}

QByteArray Hex_Encode_Bytes(const QByteArray& bytes)
{
    // toHex writes lower-case digits; the body is sent in upper case.
    return bytes.toHex().toUpper();
}

Result<QString> Hex_Decode(const QByteArray& body)
{
    // Two digits make one byte, so an odd length means a cut body. An empty body passes both
    // checks and decodes to an empty text with Ok.
    if (body.size() % 2 != 0)
        return {};
    // fromHex skips characters that are not hex digits instead of failing, which would shift the
    // digit pairs after them, so they are ruled out first. The cast is needed because isxdigit is
    // undefined for negative char values.
    for (const char c : body)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    thread_local QStringDecoder decoder("windows-1254", QStringConverter::Flag::Stateless);
    return {Status::Ok, decoder.decode(QByteArray::fromHex(body))};
}

QString Exclude_Special_Characters(const QString& text)
{
    // The two strings run in parallel: the letter at a position in `from` is replaced by the one
    // at the same position in `to`. "İ" stands at index 7 and becomes "I". A letter added to one
    // must be added to the other at the same place.
    static const QString from = QStringLiteral("ğĞüÜşŞıİöÖçÇ");
    static const QString to = QStringLiteral("gGuUsSiIoOcC");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
        // The range test comes after the folding; before it, the Turkish letters, all above 127,
        // would be dropped instead of folded. "Çay=5€" comes out as "Cay 5": the first letter
        // folded, the equals sign blanked, the euro sign dropped.
        const char16_t u = c.unicode();
        if (u < 32 || u >= 128)
            continue;
        // These characters delimit fields and verbs or quote text. A blank takes their place so
        // that the words on either side stay apart.
        if (u == u'=' || u == u'{' || u == u'}' || u == u'$' || u == u'\'' || u == u'"')
            c = u' ';
        out += c;
    }
    return out;
}

QString Field(const QString& name, const QString& value)
{
    QString field;
    Append_Field(field, name, value);
    return field;
}

void Append_Field(QString& request, QStringView name, QStringView value)
{
    // The 3 covers the two braces and the equals sign.
    request.reserve(request.size() + name.size() + value.size() + 3);
    request.append(u'{').append(name).append(u'=').append(value).append(u'}');
}

QString Login_Request(const QString& memberId, const QString& userName, const QString& password)
{
    // Each value is cleaned before it is wrapped, so a "}" or "{" typed into a password can
    // neither end its field early nor open another one. Masked_For_Log relies on this, as it takes
    // the first "}" for the end of the password.
    return QStringLiteral("LOGIN$$") + Field(QStringLiteral("sx_member_id"), Exclude_Special_Characters(memberId))
        + Field(QStringLiteral("sx_user_name"), Exclude_Special_Characters(userName))
        + Field(QStringLiteral("sx_user_password"), Exclude_Special_Characters(password));
}

QString Masked_For_Log(const QString& requestText)
{
    QString out = requestText;
    qsizetype from = 0;
    // Each round finds the next password field, replaces what stands up to its "}" and goes on
    // from the start of the mask. "{sx_user_password=abc}" becomes "{sx_user_password=****}". The
    // mask has a fixed length, so the log does not show how long the password was.
    while ((from = out.indexOf(kPasswordField, from)) >= 0) {
        const qsizetype start = from + kPasswordField.size();
        const qsizetype end = out.indexOf(u'}', start);
        // Without a closing brace everything to the end of the text is masked, so a request cut
        // short does not show part of a password.
        out.replace(start, (end < 0 ? out.size() : end) - start, QStringLiteral("****"));
        from = start;
    }
    return out;
}

QStringList Password_Values(const QString& requestText)
{
    QStringList values;
    qsizetype from = 0;
    // The same walk as in Masked_For_Log, reading instead of replacing. An empty password still
    // adds an empty entry, and a field without its "}" gives the rest of the text.
    while ((from = requestText.indexOf(kPasswordField, from)) >= 0) {
        const qsizetype start = from + kPasswordField.size();
        const qsizetype end = requestText.indexOf(u'}', start);
        values.append(requestText.mid(start, (end < 0 ? requestText.size() : end) - start));
        from = start;
    }
    return values;
}

Result<QString> Grade_Login_Reply(const QString& reply)
{
    if (!reply.startsWith(QLatin1String(":LOGIN:")))
        return {};
    // ":LOGIN:" takes 7 characters and "ERROR" the next 5; the character at index 12 is a
    // separator, so the service's text starts at 13. For ":LOGIN:ERROR:Closed" the value is
    // "Closed".
    if (reply.mid(7, 5) == QLatin1String("ERROR"))
        return {Status::Refused, reply.mid(13)};
    return {Status::Ok, reply};
}

Service_Account_Record Parse_Account_Record(const QString& record, const QDateTime& now)
{
    using ModuleYemekSepeti::Leading_Number;
    Service_Account_Record r;
    // Dates missing from the record stay at the current day and the location time at `now`, the
    // same values that unreadable ones get below.
    r.Creation = now.date();
    r.Expire = now.date();
    r.Loc_Update_Time = now;
    // Converting a double outside the target's range to an integer is undefined, so numbers are
    // limited first: an API level of 300 is stored as 255, and a value that is not finite becomes
    // 0. The casts cut fractions off; the history field alone is rounded beforehand.
    auto clamp = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0; };
    // Splitting at "}" leaves pieces such as "{sx_sequence=12"; mid(1) drops the brace, and the
    // first "=" (index 11) separates the name from "12". Later equals signs stay in the value, as
    // a connection string needs. The empty piece after the last "}" has no "=" and is skipped,
    // unknown names are ignored, and a repeated name overwrites the earlier value.
    for (const QString& raw : record.split(u'}')) {
        const QString piece = raw.mid(1);
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = piece.left(eq);
        const QString v = piece.mid(eq + 1);
        if (name == u"sx_sequence") r.Sequence = qint32(clamp(Leading_Number(v), INT32_MIN, INT32_MAX));
        else if (name == u"sx_sub_sequence") r.Sub_Sequence = qint16(clamp(Leading_Number(v), INT16_MIN, INT16_MAX));
        else if (name == u"sx_member_id") r.Member_Id = v;
        else if (name == u"sx_user_name") r.User_Name = v;
        else if (name == u"sx_user_password") r.User_Password = v;
        else if (name == u"sx_creation") r.Creation = readDate(v, now.date());
        else if (name == u"sx_expire") r.Expire = readDate(v, now.date());
        else if (name == u"sx_firm_name") r.Firm_Name = v;
        else if (name == u"sx_api_level") r.Api_Level = quint8(clamp(Leading_Number(v), 0, 255));
        else if (name == u"sx_history") r.History = qint16(clamp(std::round(Leading_Number(v)), INT16_MIN, INT16_MAX));
        else if (name == u"sx_latitude") r.Latitude = float(Leading_Number(v));
        else if (name == u"sx_longitude") r.Longitude = QString::number(Leading_Number(v), 'g', 15);
        else if (name == u"sx_loc_update_time") {
            const QDateTime d = Read_Date_Time(v);
            r.Loc_Update_Time = d.isValid() ? d : now;
        } else if (name == u"sx_odbc_conn_string") r.Odbc_Conn_String = v.trimmed();
        else if (name == u"sx_unique_id") r.Unique_Id = v.trimmed();
    }
    // The reply names no employee; Match_Porter_Accounts fills this in from the database.
    r.Employee = 0;
    return r;
}

Result<Login_Result> Parse_Login_Result(const QString& reply, const QDateTime& now)
{
    if (!reply.startsWith(QLatin1String(":LOGIN:RESULT:")))
        return {};
    Login_Result result;
    // mid(7) drops ":LOGIN:", so the text begins with "RESULT:" and the first piece is empty,
    // which is why the loop starts at 1. ":LOGIN:RESULT:{a=1}RESULT:{a=2}" gives two records, in
    // the order received.
    const QStringList pieces = reply.mid(7).split(QStringLiteral("RESULT:"));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        result.Service_Accounts.append(Parse_Account_Record(pieces[i], now));
    if (result.Service_Accounts.isEmpty())
        result.Service_Accounts.append(Service_Account_Record{});
    // The first record stands for the firm: its connection string and expiry decide the mode and
    // the days left for the whole login.
    const Service_Account_Record& firm = result.Service_Accounts.first();
    result.Migrate_Mode = firm.Odbc_Conn_String == u"MIGRATE";
    // The count is negative once the expiry date has passed; an expiry on the 10th read on the 3rd
    // gives 7.
    result.Days_Left = firm.Expire.isValid() ? now.date().daysTo(firm.Expire) : 0;
    return {Status::Ok, result};
}

QString Expiry_Notice(qint64 daysLeft)
{
    // The boundary is exclusive: 14 days left gives the text, 15 gives none.
    if (daysLeft >= 15)
        return {};
    return QStringLiteral("Zestro aboneliğinizin bitimine ") + QString::number(daysLeft)
        + QStringLiteral(" gün kaldı. Lütfen aboneliğinizi bitim süresinden önce yenileyin...");
}

QString Unbound_Couriers_Notice(const QStringList& userNames)
{
    if (userNames.isEmpty())
        return {};
    QString list;
    for (const QString& name : userNames)
        list += name + QStringLiteral(" / ");
    return QStringLiteral("Zestro bağlantısı sağlandı. Ancak aşağıda sıralanan Zestro Teslimatçıları için PRV de tanımlı "
                          "(eşleştirilmiş) bir hesap bulunamadı. Lütfen ÇALIŞAN tanımlamalarını gözden geçirin : ")
        + list;
}

std::optional<qint32> Strict_Id(const QString& text)
{
    // Ten characters are enough for the largest 32-bit value, 2147483647, and keep the sum below
    // far from overflowing 64 bits. The limit is tested after the loop, so "2147483648" is refused
    // although it has ten digits. Leading zeros are accepted: "007" gives 7.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

namespace {

Result<QString> gradeSuccess(const QString& reply, QLatin1StringView accepted)
{
    if (reply.startsWith(accepted))
        return {Status::Ok, reply};
    // Any other reply counts as refused, never as malformed. A reply of 13 characters or fewer,
    // the empty one included, leaves an empty text. ":ORDER:ERROR:" is 13 characters long, so what
    // follows it is the value.
    return {Status::Refused, reply.mid(13)};
}

// A plain id at the start of a window: digits, then nothing that could continue a number or
// a word (so "1 OR 1=1" and "12abc" are refused).
std::optional<qint64> windowId(const QString& window)
{
    qsizetype digits = 0;
    while (digits < window.size() && window.at(digits) >= u'0' && window.at(digits) <= u'9')
        ++digits;
    // Eighteen digits at most fit in 64 bits without a check for overflow, so toLongLong cannot
    // fail here.
    if (digits == 0 || digits > 18)
        return std::nullopt;
    // Trimming first means that a blank does not hide what follows: "12 abc" is refused like
    // "12abc", while "12", "12 " and "12}" give 12.
    const QString rest = window.mid(digits).trimmed();
    if (!rest.isEmpty() && (rest.at(0).isLetterOrNumber() || rest.at(0) == u'.' || rest.at(0) == u'='))
        return std::nullopt;
    return window.left(digits).toLongLong();
}

} // namespace

Result<QString> Grade_Order_Reply(const QString& reply)
{
    return gradeSuccess(reply, QLatin1StringView(":ORDER:SUCCESS:"));
}

Result<QString> Grade_Detail_Reply(const QString& reply)
{
    return gradeSuccess(reply, QLatin1StringView(":DETAIL:SUCCESS:"));
}

bool Grade_Clear_Reply(const QString& reply)
{
    return reply.contains(QLatin1String("tResult:1"));
}

Result<qint32> Grade_Item_Reply(const QString& reply)
{
    // The trailing backslash is part of the match, so "Result:10\" does not pass for an
    // acceptance. "Item:" is searched from that point on, so an earlier one is not taken.
    // "Result:1\Item:4711}" leaves the window "4711}" and gives 4711. No acceptance is Refused; an
    // acceptance without a readable item is Malformed.
    const qsizetype accepted = reply.indexOf(QLatin1String("Result:1\\"));
    if (accepted < 0)
        return {Status::Refused, 0};
    const qsizetype item = reply.indexOf(QLatin1String("Item:"), accepted);
    if (item < 0)
        return {};
    const std::optional<qint64> id = windowId(reply.mid(item + 5, 10));
    if (!id || *id > std::numeric_limits<qint32>::max())
        return {};
    return {Status::Ok, qint32(*id)};
}

QList<qint64> Accepted_Customers(const QString& reply, int* refused)
{
    QList<qint64> ids;
    int bad = 0;
    for (const QString& line : reply.split(u'\r')) {
        const qsizetype at = line.indexOf(QLatin1String("CSEQ="));
        // Lines without the mark are passed over and not counted as refused; only a mark followed
        // by an unreadable id adds to `bad`.
        if (at < 0)
            continue;
        const std::optional<qint64> id = windowId(line.mid(at + 5, 18));
        if (id)
            ids.append(*id);
        else
            ++bad;
    }
    // Written even when it is 0, so the caller's variable need not be set beforehand.
    if (refused)
        *refused = bad;
    return ids;
}

Change_Kind Kind_Of_Change(const QString& line)
{
    if (line.startsWith(QLatin1String("{NO-RECORD-CHANGED}")))
        return Change_Kind::None;
    if (line.startsWith(QLatin1String("{CHANGED-ORDER:")))
        return Change_Kind::Order;
    if (line.startsWith(QLatin1String("{CHANGED-CUSTOMER:")))
        return Change_Kind::Customer;
    if (line.startsWith(QLatin1String("{VEHICLE-POSITION:")))
        return Change_Kind::Vehicle;
    return Change_Kind::Other;
}

QString Tag_Value(const QString& line, const QString& tag, int window)
{
    // A missing tag and a tag with an empty value look alike here; where the difference matters,
    // Tag_If_Present tells them apart.
    return Tag_If_Present(line, tag, window).value_or(QString());
}

namespace {

// Where a tag's value stands in the line: its start and length, up to the first ")" within the
// window (a negative window: the rest of the line).
std::optional<std::pair<qsizetype, qsizetype>> tagSpan(const QString& line, const QString& tag, int window)
{
    const qsizetype at = line.indexOf(tag);
    if (at < 0)
        return std::nullopt;
    // The value starts after the tag, one optional ":" and one optional "(". In "&X:(12)&Y:(3)"
    // the tag "&X" ends at index 2 and the value starts at 4; the ")" at 6 gives length 2, "12".
    // With a window of 1 the end is 5, before the ")", and the value is "1".
    qsizetype from = at + tag.size();
    if (from < line.size() && line.at(from) == u':')
        ++from;
    if (from < line.size() && line.at(from) == u'(')
        ++from;
    const qsizetype end = window < 0 ? line.size() : std::min(line.size(), from + window);
    const qsizetype close = line.indexOf(u')', from);
    return std::pair{from, (close < 0 || close > end ? end : close) - from};
}

} // namespace

std::optional<QString> Tag_If_Present(const QString& line, const QString& tag, int window)
{
    const auto span = tagSpan(line, tag, window);
    if (!span)
        return std::nullopt;
    return line.mid(span->first, span->second);
}

std::optional<QList<Received_Detail>> Received_Details(const QString& value, QString* bad)
{
    QList<Received_Detail> details;
    // The split leaves one more element than there are "]", the last being what follows the final
    // one. The loop therefore stops before it, and it must be empty. An empty value gives an empty
    // list, which differs from nothing, the answer for a refused one.
    const QStringList groups = value.split(u']');
    const auto refuse = [bad](const QString& group) -> std::optional<QList<Received_Detail>> {
        if (bad)
            *bad = group;
        return std::nullopt;
    };
    for (qsizetype i = 0; i + 1 < groups.size(); ++i) {
        const QString group = groups[i] + u']';
        const QStringList f = groups[i].mid(1).split(u',');
        // A ")" ends the tag's value: one inside a group, even as its opening character, means
        // the list was not sent as the protocol writes it.
        if (f.size() != 9 || groups[i].contains(u')'))
            return refuse(group);
        // The fields are set by position, so this order must stay that of the members of
        // Received_Detail.
        details.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], group});
    }
    // What follows the last "]" is a group cut short or text that is no group: either way a
    // line would go missing.
    if (!groups.last().isEmpty())
        return refuse(groups.last());
    return details;
}

std::optional<QString> Line_List_Value(const QString& line)
{
    // Just the start of the span is used, so the window of 0 has no effect on the result.
    const auto span = tagSpan(line, QStringLiteral("&ORD-DTLS"), 0);
    if (!span)
        return std::nullopt;
    const qsizetype from = span->first;
    // The end of the line may still hold the line's own "}" and a line break.
    const auto lineEnds = [&line](qsizetype at) {
        const QStringView rest = QStringView(line).mid(at).trimmed();
        return rest.isEmpty() || rest == u"}";
    };
    // Walks from one ")" to the next until one really ends the list. In "([1,a)b])&X" the first is
    // followed by "b" and passed over, the second by "&" and taken. lineEnds is tested first: it
    // is true when the ")" is the last character, so at(close + 1) is not read past the end.
    for (qsizetype close = line.indexOf(u')', from); close >= 0; close = line.indexOf(u')', close + 1))
        if (lineEnds(close + 1) || line.at(close + 1) == u'&')
            return line.mid(from, close - from);
    return line.mid(from);
}

} // namespace ZestroWire

namespace ModuleZestro {

using ZestroWire::Service_Account_Record;

QString Placeholders(qsizetype count)
{
    QString text;
    // The first placeholder takes one character and each further one three, so three per value is
    // enough; a count of 0 gives an empty text.
    text.reserve(3 * count);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

qint32 Find_Porter_In_Employee_List(Database& db, const QString& identity)
{
    const QVariant found = db.scalar(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES WHERE EMP_LiveID = ?"), {identity});
    // No matching row and a null sequence both end as -1, which Match_Porter_Accounts treats as
    // unbound.
    return found.isValid() && !found.isNull() ? found.toInt() : -1;
}

QStringList Match_Porter_Accounts(Database& db, QList<Service_Account_Record>& accounts)
{
    QStringList unbound;
    for (Service_Account_Record& account : accounts) {
        // Records without a positive sub-sequence are no courier accounts; they are neither looked
        // up nor reported as unbound.
        if (account.Sub_Sequence <= 0)
            continue;
        const qint32 employee = Find_Porter_In_Employee_List(db, account.User_Name);
        if (employee > 0)
            account.Employee = employee;
        else
            unbound.append(account.User_Name);
    }
    return unbound;
}

qint16 Get_Employee_Service_Account(Database& db, const QList<Service_Account_Record>& accounts, qint32 employee,
                                    QString* name)
{
    // Set before the lookup, so that the early return for an unknown employee leaves this text in
    // place.
    if (name)
        *name = QStringLiteral("BULUNAMADI");
    // A kept statement: the queue pass asks this for every order.
    bool found = false;
    QString liveId, employeeName;
    db.forEachRow(QStringLiteral("SELECT EMP_LiveID, EMP_Name FROM EMPLOYEES WHERE EMP_Sequence = ?"), {employee},
                  [&](const QSqlQuery& q) {
                      // Should several rows come back, the first one counts.
                      if (found)
                          return;
                      found = true;
                      liveId = q.value(0).toString();
                      employeeName = q.value(1).toString();
                  });
    if (!found)
        return -1;
    if (name)
        *name = employeeName;
    return Live_Id_Service_Account(accounts, liveId);
}

qint16 Live_Id_Service_Account(const QList<Service_Account_Record>& accounts, const QString& liveId)
{
    qint16 answer = -1;
    // No early exit: a later matching record replaces an earlier one. Records whose Sequence is
    // not positive are ignored, so an empty default record never matches.
    for (const Service_Account_Record& account : accounts)
        if (account.Sequence > 0 && account.User_Name == liveId)
            answer = account.Sub_Sequence;
    return answer;
}

// Gives the first match, unlike Live_Id_Service_Account, which gives the last. The pointer refers
// into the caller's list and holds only while that list lives and is not changed; nullptr means no
// record matched.
const Service_Account_Record* Account_By_Sub_Sequence(const QList<Service_Account_Record>& accounts,
                                                      qint16 subSequence)
{
    for (const Service_Account_Record& account : accounts)
        if (account.Sequence > 0 && account.Sub_Sequence == subSequence)
            return &account;
    return nullptr;
}

} // namespace ModuleZestro
