/*
 * Turns calls reported by the caller-ID device into rows of CALLS, and decides which customer,
 * order and window each one gets. Take_Call puts a call into a queue, which is also written to a
 * file, and Store_Waiting_Calls empties it from the front through storeWaiting,
 * Lookup_And_Store_Call and Create_OCALSS_Record. Each try leaves its result in m_attempt: stored,
 * dropped, to be tried later, or unknown because the commit's answer was lost. Only after a commit
 * does afterStore open windows and send routing messages. Caller holds the last customer looked up
 * and is read by the pop-up, so it must be set before a window opens.
 */
#include "Intake.h"

#include "CallLineEvents.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "PrivateFiles.h"
#include "SchemaCatalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlQuery>
#include <set>

namespace ModuleCallManuplate {

namespace {

const QString kPlace = QStringLiteral("Create_OCALSS_Record()");

// A two-digit field of a record as a number; blank or not a number reads as 0.
int fieldValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// The answer to a write or a commit was lost: it may have been stored.
bool unknownOutcome(const DbError& e)
{
    // The two cases are told apart by the text of the error, so these constants must stay the very
    // texts that the database layer throws.
    return e.message() == QString::fromUtf8(Sql::kWriteUnknownText)
        || e.message() == QString::fromUtf8(Sql::kWriteUnknownDownText);
}

// The database was lost, silent, busy or slow past its bound and stored nothing: another try,
// once it answers, may store the call.
bool worthAnotherTry(const DbError& e)
{
    // These are PostgreSQL's SQLSTATE codes for a cancelled statement, a lock not available, a
    // serialization failure and a deadlock. In each the work was rolled back, so trying again
    // cannot store the call twice.
    static const QStringList passing = {QStringLiteral("57014"), QStringLiteral("55P03"), QStringLiteral("40001"),
                                        QStringLiteral("40P01")};
    return Sql::connectionLost(e) || e.message() == QString::fromUtf8(Sql::kBusyText)
        || e.message() == QString::fromUtf8(Sql::kReadOnlyText) || passing.contains(e.code());
}

} // namespace

Intake::Intake(Database& db, Environment env) : m_db(db), m_env(std::move(env))
{
    // Every ten seconds, but only while calls wait: Store_Waiting_Calls starts and stops this
    // timer.
    m_retry.setInterval(10000);
    QObject::connect(&m_retry, &QTimer::timeout, [this] {
        // The call list is rebuilt only if the number of waiting calls changed, so a try that the
        // database did not answer causes no redraw.
        const size_t before = m_waiting.size();
        Store_Waiting_Calls();
        if (m_waiting.size() != before && m_env.Windows)
            m_env.Windows->Build_CallList();
    });
}

// Returns false for a number that does not start as a positive number, or when the call was
// dropped and nothing else was stored or is waiting. True therefore means that something was
// stored or still waits, not that this very call has its row.
bool Intake::Take_Call(const Call_Record& record)
{
    if (!CallerIdProtocol::Starts_With_Positive_Number(Clean_Number(record.callerNumber)))
        return false;
    Waiting taken;
    taken.record = record;
    taken.taken = m_env.Now();
    // The call enters the queue and the file before the first try, so it survives if the program
    // ends while the database is being asked.
    m_waiting.push_back(std::move(taken));
    saveWaiting();
    // The windows of a call stored just now may run event loops: the loop that stores takes this
    // call in its turn.
    if (m_storing)
        return true;
    // With calls waiting the database is most likely still away: this call is shown first.
    if (m_waiting.size() > 1)
        showWaiting(m_waiting.back());
    const int stored = Store_Waiting_Calls();
    return stored > 0 || !m_waiting.empty();
}

QList<CallIntake::Waiting_Call> Intake::Waiting_Calls() const
{
    QList<Waiting_Call> out;
    for (const Waiting& w : m_waiting)
        out.append({w.record, w.taken});
    return out;
}

// Stores calls strictly in the order they came and returns how many got a row. The first call that
// has to wait ends the loop, since those behind it would meet the same database and must not
// overtake it.
int Intake::Store_Waiting_Calls()
{
    // Windows opened by afterStore may run event loops and bring the timer or a new call back
    // here. The inner call leaves the work to the loop already running.
    if (m_storing)
        return 0;
    m_storing = true;
    int stored = 0;
    while (!m_waiting.empty()) {
        const Outcome outcome = storeWaiting(m_waiting.front());
        if (outcome == Outcome::Later || outcome == Outcome::Unknown)
            break;
        // The call leaves the queue and the file before its line event is applied, so
        // Apply_Line_Event no longer finds it among the waiting calls and a restart does not store
        // it again.
        Waiting done = std::move(m_waiting.front());
        m_waiting.pop_front();
        saveWaiting();
        if (outcome == Outcome::Stored) {
            ++stored;
            // An event that came while the call waited had no row to go to; now the row exists.
            if (!done.lastEvent.isEmpty())
                Apply_Line_Event({done.record.deviceSerial, done.record.uniqueCallId, done.record.port, done.lastEvent,
                                  qint32(done.eventDuration)});
        } else if (done.window && m_env.Windows) {
            // A stored call's waiting window is closed by afterStore. A dropped call never gets
            // there, so its window is closed here.
            m_env.Windows->Close_Window(done.window);
        }
    }
    m_storing = false;
    // Reaches the calls left in the queue that have had no window yet, such as one that arrived
    // while the loop was running. Each is offered a window once.
    for (Waiting& w : m_waiting)
        if (!w.shown)
            showWaiting(w);
    // The timer is left alone if it already runs, so a new call does not push the next try back by
    // another ten seconds.
    if (m_waiting.empty())
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
    return stored;
}

// First settles an earlier try whose outcome is unknown, then makes a new one if that try left no
// row. The caller removes the entry from the queue unless the result is Later or Unknown.
Intake::Outcome Intake::storeWaiting(Waiting& w)
{
    if (w.unknown.call > 0) {
        // Its commit may have landed: a second row would be a second call.
        const Attempt& a = w.unknown;
        bool found = false;
        try {
            // The key alone is not enough: the row must also carry this number, terminal, hour and
            // minute, or a row that someone else stored under that key would pass for this call.
            found = m_db.exists(QStringLiteral("SELECT 1 FROM CALLS WHERE CAL_Sequence = ? AND CAL_Telekom_ID = ? "
                                               "AND CAL_Terminal = ? AND CAL_Hour = ? AND CAL_Minute = ?"),
                                {qlonglong(a.call), a.storedNumber, m_env.Terminal_ID.left(64), a.hour, a.minute});
            Caller = {};
            // The lookup is skipped on this path, so Caller is read again for the pop-up. For a
            // customer created with the call, afterStore fills Caller itself.
            if (found && a.customer > 0 && !a.createdCustomer)
                readLastCaller(a.customer);
        } catch (const DbError& e) {
            log(QStringLiteral("Lookup_And_Store_Call()"), e.message());
            return Outcome::Later;
        }
        // For a call of an earlier run only the fact that it is stored counts: no window is opened
        // and no order is announced. The file does not keep the customer or order that afterStore
        // would need.
        if (found && w.earlierRun) {
            log(QStringLiteral("Lookup_And_Store_Call()"),
                QStringLiteral("Önceki çalışmada kaydedilmiş arama bulundu: %1").arg(a.call));
            return Outcome::Stored;
        }
        // The commit had landed and only its answer was lost, so the windows and messages that
        // were held back follow now.
        if (found) {
            m_replaces = w.window;
            afterStore(a, w.record);
            m_replaces = nullptr;
            return Outcome::Stored;
        }
        // No row was found, so the old key is forgotten and the call is stored afresh under a new
        // one.
        w.unknown = {};
        saveWaiting();
    }
    m_replaces = w.window;
    // Tells keyTaken which entry is being stored. It is cleared again below, so that a call stored
    // outside the queue marks no entry.
    m_current = &w;
    Lookup_And_Store_Call(w.record, false, Ordinary_Call);
    m_current = nullptr;
    m_replaces = nullptr;
    // The try has come to an end, so the mark made by keyTaken no longer applies. For Unknown and
    // Later the file is rewritten here; for Stored and Dropped, Store_Waiting_Calls does it after
    // removing the entry.
    w.begun = {};
    if (m_attempt.outcome == Outcome::Unknown) {
        w.unknown = m_attempt;
        saveWaiting();
    } else if (m_attempt.outcome == Outcome::Later) {
        saveWaiting();
    }
    return m_attempt.outcome;
}

// Notes in the file which key the row is about to get, before the row is written. If the program
// ends between here and the end of the try, the next run reads the key as an unknown outcome and
// looks for the row before storing the call again.
void Intake::keyTaken(long call, const QString& storedNumber, int hour, int minute)
{
    if (!m_current || m_file.isEmpty())
        return;
    m_current->begun.outcome = Outcome::Unknown;
    m_current->begun.call = call;
    m_current->begun.storedNumber = storedNumber;
    m_current->begun.hour = hour;
    m_current->begun.minute = minute;
    saveWaiting();
}

namespace {

const QString kFileVersion = QStringLiteral("ordolin-waiting-calls-1");

} // namespace

// Writes the whole queue anew each time; an empty queue removes the file. Without a file name the
// queue lives in memory only.
void Intake::saveWaiting()
{
    if (m_file.isEmpty())
        return;
    if (m_waiting.empty()) {
        QFile::remove(m_file);
        return;
    }
    QJsonArray calls;
    for (const Waiting& w : m_waiting) {
        const Call_Record& r = w.record;
        // A store that had begun counts as one whose outcome is unknown.
        const Attempt& look = w.unknown.call > 0 ? w.unknown : w.begun;
        calls.append(QJsonObject{{QStringLiteral("caller"), r.callerNumber},
                                 {QStringLiteral("callee"), r.deviceSerial},
                                 {QStringLiteral("callid"), r.uniqueCallId},
                                 {QStringLiteral("port"), r.port},
                                 {QStringLiteral("month"), r.month},
                                 {QStringLiteral("day"), r.day},
                                 {QStringLiteral("hour"), r.hour},
                                 {QStringLiteral("minute"), r.minute},
                                 {QStringLiteral("laststatus"), r.lastStatus},
                                 {QStringLiteral("duration"), qint64(r.duration)},
                                 {QStringLiteral("taken"), w.taken.toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("event"), w.lastEvent},
                                 {QStringLiteral("eventDuration"), qint64(w.eventDuration)},
                                 {QStringLiteral("lookFor"), qint64(look.call)},
                                 {QStringLiteral("storedNumber"), look.storedNumber},
                                 {QStringLiteral("storedHour"), look.hour},
                                 {QStringLiteral("storedMinute"), look.minute}});
    }
    // QSaveFile replaces the old file only in commit(), so a failed write leaves the previous list
    // readable. Tighten has to succeed on the open file before the first call data is written to
    // it.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Tighten(file.handle())
        || file.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), kFileVersion},
                                                {QStringLiteral("calls"), calls}})
                          .toJson(QJsonDocument::Compact))
            < 0
        || !file.commit())
        log(QStringLiteral("Lookup_And_Store_Call()"), QStringLiteral("Bekleyen aramalar dosyaya yazılamadı: ") + m_file);
}

// Reads the calls an earlier run left behind, adds them to the queue and returns their number.
// From here on saveWaiting writes to the same path, even if no file exists there yet.
int Intake::Keep_Waiting_Calls_In(const QString& path)
{
    m_file = path;
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return 0;
    // At most 1 << 20 = 1048576 bytes are read. A file that cannot be opened or parsed yields an
    // empty document, which fails the version check below.
    const QJsonDocument doc = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(1 << 20)) : QJsonDocument();
    if (doc.object().value(QStringLiteral("version")).toString() != kFileVersion) {
        log(QStringLiteral("Lookup_And_Store_Call()"), QStringLiteral("Bekleyen aramalar dosyası okunamadı: ") + path);
        // With the name cleared, saveWaiting does nothing, so the unreadable file is not
        // overwritten. The calls of this run are then kept in memory only.
        m_file.clear(); // left as it is
        return 0;
    }
    int read = 0;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("calls")).toArray()) {
        const QJsonObject o = v.toObject();
        Waiting w;
        Call_Record& r = w.record;
        r.callerNumber = o.value(QStringLiteral("caller")).toString();
        r.deviceSerial = o.value(QStringLiteral("callee")).toString();
        r.uniqueCallId = o.value(QStringLiteral("callid")).toString();
        r.port = o.value(QStringLiteral("port")).toString();
        r.month = o.value(QStringLiteral("month")).toString();
        r.day = o.value(QStringLiteral("day")).toString();
        r.hour = o.value(QStringLiteral("hour")).toString();
        r.minute = o.value(QStringLiteral("minute")).toString();
        r.lastStatus = o.value(QStringLiteral("laststatus")).toString();
        r.duration = qint32(o.value(QStringLiteral("duration")).toInteger());
        w.taken = QDateTime::fromString(o.value(QStringLiteral("taken")).toString(), Qt::ISODateWithMs);
        w.lastEvent = o.value(QStringLiteral("event")).toString();
        w.eventDuration = long(o.value(QStringLiteral("eventDuration")).toInteger());
        // A key above 0 means a store had begun: with lookFor 812, storeWaiting first searches for
        // row 812 and stores the call only if it is absent. With 0 the call is simply stored.
        w.unknown.call = long(o.value(QStringLiteral("lookFor")).toInteger());
        w.unknown.outcome = w.unknown.call > 0 ? Outcome::Unknown : Outcome::Dropped;
        w.unknown.storedNumber = o.value(QStringLiteral("storedNumber")).toString();
        w.unknown.hour = o.value(QStringLiteral("storedHour")).toInt();
        w.unknown.minute = o.value(QStringLiteral("storedMinute")).toInt();
        w.earlierRun = true;
        w.shown = true; // the call list shows it; no window for a call of an earlier run
        m_waiting.push_back(std::move(w));
        ++read;
    }
    // Nothing is stored at once; the first try comes with the timer or with the next call taken.
    if (!m_waiting.empty() && !m_retry.isActive())
        m_retry.start();
    return read;
}

// The mark is set before anything can fail, so a call that finds no free slot is not offered a
// window again at every retry.
void Intake::showWaiting(Waiting& w)
{
    w.shown = true;
    // A window where a stored call could open one; the call list's row in any case.
    if (!m_env.Windows || !(m_env.Defined_Call_Popup || m_env.Call_Definition_Behavior.trimmed() == QLatin1String("USER")))
        return;
    const int slot = Popups.First_Free();
    if (slot < 0)
        return;
    // Customer, order and call are 0, as none of them is known yet. A line event that has already
    // arrived takes the place of the record's own status and duration.
    const Popup_Data data{Clean_Number(w.record.callerNumber), 0, 0, 0, Ordinary_Call, w.record.uniqueCallId,
                          w.taken.toString(QStringLiteral("HH:mm")),
                          w.lastEvent.isEmpty() ? w.record.lastStatus : w.lastEvent,
                          w.lastEvent.isEmpty() ? long(w.record.duration) : w.eventDuration};
    QObject* window = m_env.Windows->Open_Waiting_Call(slot, data);
    if (!window)
        return;
    Popups.Take(slot, window, w.record.uniqueCallId);
    // Remembered so that the window can be closed when the call is stored or dropped.
    w.window = window;
}

void Intake::log(const QString& place, const QString& text)
{
    if (m_env.Log)
        m_env.Log(place, -1, text);
}

void Intake::route(int code, long record)
{
    if (m_env.Message_Routing)
        m_env.Message_Routing(code, record, 0, 0);
}

// With today at 10 March 2025, a record of 15 March lies ahead and becomes 15 March 2024. Blank or
// impossible fields, such as month 0, give an invalid date, and Create_OCALSS_Record then returns
// before it touches the database.
QDate Intake::callDate(const Call_Record& record, const QDate& today) const
{
    const int month = fieldValue(record.month);
    const int day = fieldValue(record.day);
    QDate date(today.year(), month, day);
    if (!date.isValid())
        return {};
    // A call reported after the turn of the year (a buffered call of 31 December read on
    // 1 January) belongs to the year before.
    if (date > today)
        date = QDate(today.year() - 1, month, day);
    return date;
}

// Returns -1 when there is no order module or it reports no order, so callers test for a value
// above 0. The call's own date and the shifted business date are both passed on.
long Intake::newOrder(long customer, const QDate& date, int hour, int minute)
{
    if (!m_env.Orders)
        return -1;
    const QDateTime target = m_env.Orders->Shift_Business_Date(QDateTime(date, QTime(0, 0)));
    const long order = m_env.Orders->Global_Add_New_Order(customer, date, target, hour, minute, -1, 0, QString(), -1,
                                                          true);
    return order > 0 ? order : -1;
}

// Looks for orders with a status below 8 dated today by the program's clock, not by the call's
// date. Of several the one with the highest sequence wins; -1 means none.
long Intake::Find_Open_Order_Today(long customer)
{
    const QVariant v = m_db.scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Customer = ? "
                                                  "AND ORH_Status < 8 AND ORH_Action_Date = ? "
                                                  "ORDER BY ORH_Sequence DESC LIMIT 1"),
                                   {qlonglong(customer), m_db.dialect().bindDate(m_env.Now().date())});
    return v.isValid() && !v.isNull() ? long(v.toLongLong()) : -1;
}

// Changes only calls that have no customer yet; a call already given to someone keeps its
// customer. The number must be in the form stored in CAL_Telekom_ID, which may have been cut to
// the column's width.
void Intake::Bind_Number_To_Customer(const QString& number, long customer)
{
    m_db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ? WHERE CAL_Telekom_ID = ? "
                                "AND CAL_Caller_Customer = 0"),
                 {qlonglong(customer), number.trimmed()});
}

// Returns the new customer's key, or -1 if the sequence gave a key already in use. Database errors
// pass to the caller, which wraps this in a step of its own.
long Intake::Create_Customer_For_Number(const QString& number)
{
    TransactionScope tx(m_db);
    const long key = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Sequence"));
    if (m_db.exists(QStringLiteral("SELECT 1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)}))
        return -1;
    // The number is padded to four digits: 42 gives M.0042, while 12345 stays M.12345.
    const QString code = QStringLiteral("M.%1").arg(
        ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Subscriber_Code")), 4, 10, QLatin1Char('0'));
    const QString trimmed = number.trimmed();
    const QString unknownAddress = QStringLiteral("BİLİNMEYEN ADRES");
    m_db.queue(
        QStringLiteral(
            "INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Distinc_Address, "
            "CST_Path_Defination, CST_Region_Code, CST_Last_Action_Date, CST_TV_Price_Rank, CST_Bad_Fields, "
            "CST_Use_Invoice, CST_Record_Type, CST_Total_Debit, CST_Total_Credit, CST_Common_Sequence, CST_Lat, "
            "CST_Lon, CST_Carried_Debit, CST_Carried_Credit, CST_Default_Item, CST_Avg_Ordering_Trend, "
            "CST_Discount_Ratio_1, CST_Live_Status, CST_Card_Type, CST_Table_Code, CST_EMail_Address, "
            "CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Notes, CST_LoyalityId, CST_GL_Account) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', '', '', '', '', '', '')"),
        {qlonglong(key), code, QStringLiteral("BİLİNMEYEN MÜŞTERİ / YENİ NUMARA (") + trimmed + QStringLiteral(")"),
         unknownAddress, unknownAddress, m_env.Auto_Customer_Region, m_db.dialect().bindDate(QDate(1900, 1, 1)),
         QString(32, QLatin1Char('0'))});
    // The number row is what Lookup_And_Store_Call joins on, so the next call from this number
    // finds the new customer.
    if (!m_db.exists(QStringLiteral("SELECT 1 FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {qlonglong(key)}))
        m_db.queue(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, "
                                  "CLI_Flag_IVR) VALUES (?, 0, ?, 0)"),
                   {qlonglong(key), number});
    tx.commit();
    if (m_env.Refresh_Customer_Count)
        m_env.Refresh_Customer_Count();
    return key;
}

// Finds the number's customers and passes the call on with one customer, none, or the mark that
// there are several. Returns the call's key, or 0 with the reason in m_attempt.
long Intake::Lookup_And_Store_Call(const Call_Record& record, bool automatic, int callType)
{
    Caller = {};
    m_attempt = {};
    const QString number = Clean_Number(record.callerNumber);
    if (!CallerIdProtocol::Starts_With_Positive_Number(number))
        return 0;
    std::set<long> customers;
    try {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT CLI_Customer_Sequence, CST_Name, CST_Distinc_Address, "
                                                "CST_Total_Debit, CST_Total_Credit FROM CLIDATA "
                                                "INNER JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = CLIDATA.CLI_Customer_Sequence "
                                                "WHERE CLI_Phone_Number = ? ORDER BY CLI_Customer_Sequence, CLI_Sub_Sequence"),
                                 {number});
        while (q.next()) {
            // The rows are sorted by customer, so Caller describes the one with the lowest
            // sequence. The set counts customers, not rows: 14, 14 and 27 make two, and a customer
            // who holds the number twice is still one.
            if (customers.empty()) {
                Caller.Sequence = long(q.value(0).toLongLong());
                Caller.Name = q.value(1).toString();
                Caller.Address = q.value(2).toString();
                // Debit less credit: 120 against 50 gives 70, a positive balance the customer
                // owes.
                Caller.Balance = Money::fromVariant(q.value(3)) - Money::fromVariant(q.value(4));
            }
            customers.insert(long(q.value(0).toLongLong()));
        }
    } catch (const DbError& e) {
        log(QStringLiteral("Lookup_And_Store_Call()"), e.message());
        // Without the caller the call would be stored as an unknown number.
        if (worthAnotherTry(e)) {
            Caller = {};
            m_attempt.outcome = Outcome::Later;
            return 0;
        }
    }
    Call_Record stored = record;
    stored.callerNumber = number;
    // With several customers none is chosen: the call is stored under customer 0 without an
    // automatic order, and the operator decides. A web order call goes to the first customer
    // instead.
    if (customers.size() > 1 && callType != Web_Order_Call) {
        Caller = {};
        long none = 0;
        return Create_OCALSS_Record(stored, none, false, true, automatic, callType, -1);
    }
    long customer = Caller.Sequence;
    return Create_OCALSS_Record(stored, customer, true, false, automatic, callType, -1);
}

// Writes the call's row and, where the settings ask for it, an order and a new customer. customer
// and callType are references and may come back changed. The result is the call's key, or 0 if
// nothing is known to be stored; m_attempt then tells whether another try makes sense.
long Intake::Create_OCALSS_Record(const Call_Record& record, long& customer, bool allowAutomaticOrder, bool duplicated,
                                  bool automaticCustomer, int& callType, long order)
{
    // An automatic customer overrides the configured behaviour, so the branch below creates a card
    // whatever the setting says.
    const QString behavior = automaticCustomer ? QStringLiteral("AUTO") : m_env.Call_Definition_Behavior.trimmed();
    const QDateTime now = m_env.Now();
    const QDate date = callDate(record, now.date());
    m_attempt = {};
    if (!date.isValid())
        return 0;
    // Hour 0 and minute 0 are times like any other; only values out of range are replaced.
    int hour = fieldValue(record.hour);
    // An hour out of range becomes 0 but a minute out of range becomes the current one: "27" and
    // "75" at 14:32 are stored as 00:32.
    if (hour < 0 || hour > 23)
        hour = 0;
    int minute = fieldValue(record.minute);
    if (minute < 0 || minute > 59)
        minute = now.time().minute();
    const QString number = Clean_Number(record.callerNumber);
    // The server refuses a text longer than its column, and the call would be lost: the
    // number is stored cut to the column's width, keeping its start, on both engines.
    static const int width = Schema::findColumn("CALLS", "CAL_Telekom_ID")->width;
    const QString storedNumber = number.left(width);
    if (storedNumber.size() < number.size())
        log(kPlace, QStringLiteral("Arayan numara %1 karakter; CAL_Telekom_ID alanına ilk %2 karakteri yazıldı: %3")
                        .arg(number.size())
                        .arg(width)
                        .arg(number));

    long call = 0;
    long linked = -1;
    bool createdCustomer = false;
    try {
        // The row, its order and a new customer are committed together; an error that reaches the
        // outer catch leaves none of them.
        TransactionScope tx(m_db);
        if (customer > 0) {
            if (order != -1) {
                linked = order;
            } else {
                try {
                    // An inner step of its own, so that trouble with the order costs only the
                    // order: it is undone and the call is still stored, with -1 as its order.
                    TransactionScope step(m_db);
                    const long open = Find_Open_Order_Today(customer);
                    // An order already open today is linked rather than a second one created, and
                    // the call counts as a repeat unless it is a web order call.
                    if (open > 0) {
                        linked = open;
                        if (callType != Web_Order_Call)
                            callType = Repeat_Call;
                    } else if (m_env.Auto_Order_On_Call && allowAutomaticOrder) {
                        linked = newOrder(customer, date, hour, minute);
                    }
                    step.commit();
                } catch (const DbError& e) {
                    log(kPlace, e.message());
                    linked = -1;
                }
            }
        } else {
            // An order of 0 goes with a call that has no customer; -1 goes with a known customer
            // for whom no order was found or made.
            linked = 0;
        }

        call = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CAL_Sequence"));
        // Must come before the insert: once the row can exist, the file has to name its key.
        keyTaken(call, storedNumber, hour, minute);
        // Held for the commit's round trip (or the customer's creation's below).
        m_db.queue(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                                  "CAL_Valid_Date, CAL_Telekom_ID, CAL_Caller_Customer, CAL_Order_Sequence, "
                                  "CAL_New_Added, CAL_Port_Number, CAL_Call_Type, CAL_Operator, CAL_Terminal, "
                                  "CAL_Device_Serial, CAL_IVR_Encoded_Items, CAL_Unique_Id, CAL_Last_Event, "
                                  "CAL_Duration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 0, ?, ?, '', ?, 'RING', ?)"),
                   {qlonglong(call), date.year(), date.month(), date.day(), hour, minute,
                    m_db.dialect().bindDate(date), storedNumber, qlonglong(customer > 0 ? customer : 0), qlonglong(linked),
                    record.port.left(1), callType, m_env.Terminal_ID.left(64), record.deviceSerial.trimmed().left(64),
                    record.uniqueCallId.left(40), qlonglong(record.duration)});

        // A number held by several customers never gets a new card, as its owner is already among
        // them.
        if (customer <= 0 && !duplicated && behavior == QLatin1String("AUTO")) {
            try {
                TransactionScope step(m_db);
                const long made = Create_Customer_For_Number(number);
                if (made > 0) {
                    customer = made;
                    createdCustomer = true;
                    // The row was queued with customer 0, so it is corrected within the same
                    // transaction. The order below is handled the same way.
                    m_db.queue(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ? WHERE CAL_Sequence = ?"),
                               {qlonglong(made), qlonglong(call)});
                    if (m_env.Auto_Order_On_Call) {
                        linked = newOrder(made, date, hour, minute);
                        m_db.queue(QStringLiteral("UPDATE CALLS SET CAL_Order_Sequence = ? WHERE CAL_Sequence = ?"),
                                   {qlonglong(linked), qlonglong(call)});
                    }
                }
                step.commit();
            } catch (const DbError& e) {
                // The call's own row, held until this step began, failed: the call is not stored.
                if (m_db.transactionFailed())
                    throw;
                log(kPlace, e.message());
                // The new card was undone with the step, so its key must not reach the pop-up or
                // the caller.
                if (createdCustomer)
                    customer = 0;
                createdCustomer = false;
            }
        }
        tx.commit();
    } catch (const DbError& e) {
        log(kPlace, e.message());
        // An unknown outcome is tested first, because it must never be taken for a plain retry:
        // storing again without looking could make a second row.
        const Outcome outcome = unknownOutcome(e) ? Outcome::Unknown
            : worthAnotherTry(e)                  ? Outcome::Later
                                                  : Outcome::Dropped;
        // Everything afterStore needs is kept, so storeWaiting can finish the job later if the row
        // turns out to exist.
        m_attempt = {outcome, call, customer, linked, callType, createdCustomer, duplicated, behavior, number,
                     storedNumber, hour, minute};
        return 0;
    }
    m_attempt = {Outcome::Stored, call, customer, linked, callType, createdCustomer, duplicated, behavior, number,
                 storedNumber, hour, minute};
    // Runs after the commit, so no window or message speaks of a call that was rolled back, and no
    // event loop runs inside the transaction.
    afterStore(m_attempt, record);
    return call;
}

void Intake::afterStore(const Attempt& a, const Call_Record& record)
{
    // The waiting window goes first, before a slot is sought for the window that takes its place.
    if (m_replaces && m_env.Windows)
        m_env.Windows->Close_Window(m_replaces);
    m_replaces = nullptr;
    const long customer = a.customer;
    const long linked = a.linked;
    const long call = a.call;
    const int callType = a.callType;
    const QString& number = a.number;
    const QString timeText = twoDigits(a.hour) + QLatin1Char(':') + twoDigits(a.minute);
    const Popup_Data popup{number, customer, linked, call, callType, record.uniqueCallId, timeText, record.lastStatus,
                           record.duration};
    if (a.createdCustomer) {
        // The lookup found nobody, so Caller is filled with the name and address just written to
        // the new card, and a zero balance.
        Caller = {customer, QStringLiteral("BİLİNMEYEN MÜŞTERİ / YENİ NUMARA (") + number + QStringLiteral(")"),
                  QStringLiteral("BİLİNMEYEN ADRES"), Money()};
        if (m_env.Auto_Order_On_Call) {
            if (m_env.Windows)
                m_env.Windows->Build_CallList();
            if (linked > 0)
                route(Route_Order_Created, linked);
        }
        if (callType != Web_Order_Call)
            Show_Call_Popup(m_env.Defined_Call_Popup, popup);
    } else if (customer > 0) {
        // A repeat call is linked to an order that existed before, so there is no new order to
        // announce.
        if (m_env.Auto_Order_On_Call && linked > 0 && callType != Repeat_Call)
            route(Route_Order_Created, linked);
        if (callType != Web_Order_Call)
            Show_Call_Popup(m_env.Defined_Call_Popup, popup);
    } else if (a.duplicated) {
        // The choice among several customers is offered whatever behaviour is configured, since no
        // card could be chosen for the operator.
        Open_Define_Number_Window(call, true);
    } else if (a.behavior == QLatin1String("NONE")) {
        route(Route_Unknown_Number, call);
    } else if (a.behavior == QLatin1String("USER")) {
        Open_Define_Number_Window(call, false);
    }
}

// Returns true only if the event was accepted and the database took it without an error. The
// waiting call and the open window are updated either way.
bool Intake::Apply_Line_Event(const Line_Event_Record& event)
{
    // Only the host's five event words are stored; calls without an identifier (fixed-column
    // records) cannot be told apart and take no event.
    if (!CallerIdProtocol::Is_Known_Event(event.event) || event.uniqueCallId.isEmpty())
        return false;
    // A call still waiting takes the event when it is stored.
    bool waiting = false;
    for (Waiting& w : m_waiting)
        if (w.record.uniqueCallId == event.uniqueCallId) {
            w.lastEvent = event.event;
            w.eventDuration = event.duration;
            waiting = true;
        }
    if (waiting)
        saveWaiting();
    bool stored = true;
    try {
        // This is also tried for a call still in the queue, whose row may not exist yet;
        // Store_Waiting_Calls applies the remembered event once it does.
        CallLineEvents::Apply_Line_Event(m_db, event);
    } catch (const DbError&) {
        stored = false;
    }
    // The window follows the line even while the database does not answer.
    if (QObject* window = Popups.Find(event.uniqueCallId); window && m_env.Windows)
        m_env.Windows->Line_Event(window, event.event, event.duration);
    return stored;
}

// Leaves Caller empty if the customer does not exist. Database errors pass to the caller.
void Intake::readLastCaller(long customer)
{
    Caller = {};
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Name, CST_Distinc_Address, CST_Total_Debit, CST_Total_Credit "
                                            "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                             {qlonglong(customer)});
    if (q.next())
        Caller = {customer, q.value(0).toString(), q.value(1).toString(),
                  Money::fromVariant(q.value(2)) - Money::fromVariant(q.value(3))};
}

// Gives a stored call to a customer and returns the order linked to it, 0 for none, or -1 if the
// call does not exist or no order could be made. Errors are thrown, and nothing is then changed in
// the call.
long Intake::AssignCallToCustomer(long call, long customer, bool createOrder, int callType, long order, bool forcePopup)
{
    QString number;
    long linked = 0;
    {
        TransactionScope tx(m_db);
        QSqlQuery q = m_db.query(QStringLiteral("SELECT CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID "
                                                "FROM CALLS WHERE CAL_Sequence = ?"),
                                 {qlonglong(call)});
        if (!q.next())
            return -1;
        const QDate date = m_db.dialect().readDateTime(q.value(0)).date();
        const int hour = q.value(1).toInt();
        const int minute = q.value(2).toInt();
        number = q.value(3).toString().trimmed();
        // Ends the read before the order module and the update use the same connection.
        q.finish();
        // A given order is linked as it stands and keeps the caller's callType. Otherwise a new
        // order makes the call an ordinary one, and no order makes it a repeat with order 0.
        if (order != -1) {
            linked = order;
        } else if (m_env.Auto_Order_On_Call || createOrder) {
            linked = newOrder(customer, date.isValid() ? date : m_env.Now().date(), hour, minute);
            callType = Ordinary_Call;
        } else {
            linked = 0;
            callType = Repeat_Call;
        }
        // Reached with -1 only when an order was given, as the other branches set the type; the
        // type in the row is then left as it is.
        if (callType == -1)
            m_db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ?, CAL_Order_Sequence = ? "
                                        "WHERE CAL_Sequence = ?"),
                         {qlonglong(customer), qlonglong(linked), qlonglong(call)});
        else
            m_db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ?, CAL_Order_Sequence = ?, "
                                        "CAL_Call_Type = ? WHERE CAL_Sequence = ?"),
                         {qlonglong(customer), qlonglong(linked), callType, qlonglong(call)});
        tx.commit();
    }
    if (linked > 0)
        route(Route_Order_Created, linked);
    // A call for which the operator asked for an order gets no pop-up, even if one is forced. For
    // the others Caller is read first, because the window takes name, address and balance from it.
    if ((m_env.Defined_Call_Popup || forcePopup) && !createOrder) {
        readLastCaller(customer);
        const QString timeText = m_env.Now().time().toString(QStringLiteral("HH:mm"));
        Show_Call_Popup(true, {number, customer, linked, call, callType, QString(), timeText, QString(), 0});
    }
    return linked;
}

// Returns false, with nothing registered, when pop-ups are off, no slot is free or the host opens
// no window.
bool Intake::Show_Call_Popup(bool show, const Popup_Data& data)
{
    if (!show || !m_env.Windows)
        return false;
    const int slot = Popups.First_Free();
    if (slot < 0)
        return false;
    QObject* window = m_env.Windows->Open_New_Call(slot, data);
    if (!window)
        return false;
    // Registered under the call's identifier, by which Apply_Line_Event finds the window again.
    Popups.Take(slot, window, data.Unique_Id);
    return true;
}

// Shows a stored call's pop-up again without writing to the database. The order and the type are
// worked out afresh: an order open today makes it a repeat, otherwise the order is -1 and the call
// ordinary.
bool Intake::Reopen_Call_Popup(long call, long customer, const QString& number)
{
    readLastCaller(customer);
    const long open = Find_Open_Order_Today(customer);
    const int callType = open > 0 ? Repeat_Call : Ordinary_Call;
    const QString timeText = m_env.Now().time().toString(QStringLiteral("HH:mm"));
    return Show_Call_Popup(true, {number, customer, open, call, callType, QString(), timeText, QString(), 0});
}

bool Intake::Open_Define_Number_Window(long call, bool duplicated)
{
    if (!m_env.Windows)
        return false;
    const int slot = Popups.First_Free();
    if (slot < 0)
        return false;
    QObject* window = m_env.Windows->Open_Define_Number(slot, call, duplicated);
    if (!window)
        return false;
    // Registered with an empty identifier. Apply_Line_Event refuses events without one, so it
    // never looks for this window.
    Popups.Take(slot, window, QString());
    return true;
}

} // namespace ModuleCallManuplate
