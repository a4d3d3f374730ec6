#pragma once
// What crosses the wire to the web ordering service: request texts, their hexadecimal bodies,
// value cleaning and the LOGIN reply. Pure functions: the clock comes in as an argument.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

namespace ZestroWire {

enum class Status {
    Ok,        // the reply was read
    Refused,   // the service said no (its text is the value)
    Malformed, // not a reply of the expected form; nothing taken from it
};

template <typename T>
struct Result {
    Status status = Status::Malformed;
    T value{};
    bool ok() const { return status == Status::Ok; }
};

struct Service_Account_Record {
    qint32 Sequence = 0;
    qint16 Sub_Sequence = 0;
    QString Member_Id;
    QString User_Name;
    QString User_Password;
    qint32 Employee = 0;
    QDate Creation;
    QDate Expire;
    QString Firm_Name;
    quint8 Api_Level = 0;
    qint16 History = 0;
    float Latitude = 0;
    QString Longitude;
    QDateTime Loc_Update_Time;
    QString Odbc_Conn_String;
    QString Unique_Id;
};

struct Login_Result {
    QList<Service_Account_Record> Service_Accounts;
    bool Migrate_Mode = false;
    qint64 Days_Left = 0; // whole days from today to record 0's expiry
};

// The request body: two upper-case hex digits per Windows-1254 byte of the text.
QByteArray Hex_Encode(const QString& text);
// The same over bytes that must not pass through the codec (pictures).
QByteArray Hex_Encode_Bytes(const QByteArray& bytes);
// The text a hex body stands for (the peer's and the log's view); Malformed on odd or non-hex input.
Result<QString> Hex_Decode(const QByteArray& body);

// A value made safe for the request text: Turkish letters folded, controls and bytes of 128 and
// above dropped, the grammar's own characters blanked.
QString Exclude_Special_Characters(const QString& text);
// One field "{name=value}"; the value is taken as it is.
QString Field(const QString& name, const QString& value);
// The same field appended to `request`, without the temporaries of building it apart.
void Append_Field(QString& request, QStringView name, QStringView value);

QString Login_Request(const QString& memberId, const QString& userName, const QString& password);
// The request text as the logs may show it: every password value masked.
QString Masked_For_Log(const QString& requestText);
// The password values of a request text, in the order they come.
QStringList Password_Values(const QString& requestText);

// Whether the reply is a LOGIN answer at all (Ok), a refusal (Refused, with the service's
// text) or something else (Malformed).
Result<QString> Grade_Login_Reply(const QString& reply);
Service_Account_Record Parse_Account_Record(const QString& record, const QDateTime& now);
// Ok only for a reply beginning ":LOGIN:RESULT:".
Result<Login_Result> Parse_Login_Result(const QString& reply, const QDateTime& now);

// The warning of a subscription that ends in fewer than 15 days; empty otherwise.
QString Expiry_Notice(qint64 daysLeft);
// The warning naming courier accounts without an employee; empty when there are none.
QString Unbound_Couriers_Notice(const QStringList& userNames);

// A whole-number id as the service sends it, for statements: digits only (no sign, blanks or
// fraction), within 32 bits; nothing otherwise.
std::optional<qint32> Strict_Id(const QString& text);

// ---- reply graders of the other verbs ----

// ":ORDER:SUCCESS:" (orders) or ":DETAIL:SUCCESS:" (order lines): Ok; anything else, the empty
// reply of a time-out included, is Refused with the reply from its 14th character on.
Result<QString> Grade_Order_Reply(const QString& reply);
Result<QString> Grade_Detail_Reply(const QString& reply);
// CLRITM: Ok when the reply holds "tResult:1".
bool Grade_Clear_Reply(const QString& reply);
// LDYITM: the item the reply accepts (after "Result:1\" and "Item:"); Malformed when the
// number after "Item:" is not a plain id.
Result<qint32> Grade_Item_Reply(const QString& reply);
// LDYCST: the customer ids of the reply's lines holding "CSEQ="; lines whose id is not a plain
// number are left out and counted in `refused`.
QList<qint64> Accepted_Customers(const QString& reply, int* refused = nullptr);

// ---- GETCHANGES ----

// A date or date-time text of the service ("yyyy-MM-dd[ HH:mm:ss]", "dd.MM.yyyy[ HH:mm:ss]");
// invalid otherwise.
QDateTime Read_Date_Time(const QString& value);

enum class Change_Kind { None, Order, Customer, Vehicle, Other };
// The kind of one reply line (lines are split at carriage returns).
Change_Kind Kind_Of_Change(const QString& line);
// The value of `tag` in a change line: after the tag, an optional colon and "(", up to the first
// ")" but never beyond `window` characters (a negative window: to the end of the line); nothing when the line does not carry the tag (a
// change leaves what it does not mention alone).
std::optional<QString> Tag_If_Present(const QString& line, const QString& tag, int window);
// The same, empty when the tag is missing.
QString Tag_Value(const QString& line, const QString& tag, int window);

// One group of "&ORD-DTLS": nine comma-separated fields between an opening character and "]".
struct Received_Detail {
    QString Sub_Sequence, Item, Vat_Total, Total, Quantity_1, Quantity_2, Quantity_3, Discount, Discount_Ratio;
    QString Group; // as received, from its opening character to its "]"
};
// The groups in their order, or none when the value is not whole groups to its end: a group that
// is not exactly nine fields (a quantity written "1,5" makes ten) or holds a ")", a last group
// without its "]" or text after the last "]". The list is read whole or not at all, since a group left out
// would read as a line taken off the order. `bad` gets the group refused as received (the text
// after the last "]" when that is what is refused). Text between groups becomes part of the next
// group's first field, which no reader takes as a number.
std::optional<QList<Received_Detail>> Received_Details(const QString& value, QString* bad = nullptr);

// The value of the line list "&ORD-DTLS" read whole, however long (the reply's own limit bounds
// it): from the tag to the ")" that ends it, the one followed by the next tag or the end of the
// line (the rest of the line when there is none). A ")" inside the list is left in the value,
// where Received_Details refuses its group. Nothing when the line does not carry the tag.
std::optional<QString> Line_List_Value(const QString& line);

} // namespace ZestroWire

namespace ModuleZestro {

// "?, ?, …": the placeholders of a bound IN list of `count` values.
QString Placeholders(qsizetype count);
// The EMP_Sequence of the employee with that identity, or -1.
qint32 Find_Porter_In_Employee_List(Database& db, const QString& identity);
// Binds courier accounts (sub-sequence above 0) to employees; answers the user names left unbound.
QStringList Match_Porter_Accounts(Database& db, QList<ZestroWire::Service_Account_Record>& accounts);
// The courier account's sub-sequence of an employee (last match wins), or -1; `name` gets the
// employee's name, or "BULUNAMADI" when there is no such employee.
qint16 Get_Employee_Service_Account(Database& db, const QList<ZestroWire::Service_Account_Record>& accounts,
                                    qint32 employee, QString* name);
// The same for an employee already read: the sub-sequence of its live id, or -1.
qint16 Live_Id_Service_Account(const QList<ZestroWire::Service_Account_Record>& accounts, const QString& liveId);
// The record of a sub-sequence (what mass dispatch gets from Get_Employee_Service_Account).
const ZestroWire::Service_Account_Record* Account_By_Sub_Sequence(
    const QList<ZestroWire::Service_Account_Record>& accounts, qint16 subSequence);

} // namespace ModuleZestro
