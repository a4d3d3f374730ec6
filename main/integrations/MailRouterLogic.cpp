/*
 * Turns queue rows about calls and orders into HTML mails and keeps each row's mail bits in step
 * with the result. Take_Queue_Row claims a row in the database, Route_Message picks the call or
 * order builder by code, and the builder reads the data, finds the recipient and ends in sendMail.
 * The Outcome travels back: Later puts the row back for another try, the others settle it.
 * sendMail also records m_failure, m_failing and the pause, which decide the router's state and
 * when rows are tried again. Start_Router uses the same sendMail for its test mail.
 */
#include "MailRouterLogic.h"

#include "Database.h"
#include "DbError.h"
#include "MoneyText.h"
#include "QueueRowWriter.h"
#include "PhoneDisplay.h"
#include "ModulePreferences.h"
#include "Money.h"
#include "Regional.h"

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Null columns read as 0, so a record without a time shows "00:00"; hour 9 and minute 5 give
// "09:05".
QString clock(const QVariant& hour, const QVariant& minute)
{
    return twoDigits(hour.toInt()) + u':' + twoDigits(minute.toInt());
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString amount(const Money& m)
{
    return MoneyText::Text(m, MoneyText::Grouped());
}

const QString kCell = QStringLiteral("<td  bgcolor=FFFFFF>");
const QString kTable = QStringLiteral(
    "<table border=0 cellpadding=1 cellspacing=1 bgcolor=00C0C0 width=600 style='font-face=verdana;font-size:9pt;'>");

struct Customer_Data {
    QString code, name, region, address, description;
};

// A customer that no longer exists gives empty fields and no error; the order mail then goes out
// with a blank name.
Customer_Data loadCustomer(Database& db, qint32 customer)
{
    Customer_Data c;
    QSqlQuery q = db.query(QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Region_Code, CST_Distinc_Address, "
                                          "CST_Path_Defination FROM CUSTOMERS WHERE CST_Sequence = ?"),
                           {customer});
    if (q.next()) {
        c.code = q.value(0).toString();
        c.name = q.value(1).toString();
        c.region = q.value(2).toString();
        c.address = q.value(3).toString();
        c.description = q.value(4).toString();
    }
    return c;
}

struct Employee_Data {
    bool found = false;
    QString name, address;
};

// found separates a missing employee from one with a blank address, which the callers report as
// different errors. The address is trimmed because IsValidEmailAddress refuses blanks anywhere in
// it.
Employee_Data loadEmployee(Database& db, qint32 employee)
{
    Employee_Data e;
    QSqlQuery q = db.query(
        QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_EMail_Address FROM EMPLOYEES WHERE EMP_Sequence = ?"),
        {employee});
    if (q.next()) {
        e.found = true;
        e.name = q.value(1).toString();
        e.address = q.value(2).toString().trimmed();
    }
    return e;
}

} // namespace

Smtp_Account Mail_Router_Settings::account() const
{
    Smtp_Account a;
    a.server = server;
    a.port = port;
    a.ssl = ssl;
    a.user = user.trimmed();
    a.password = password;
    a.sender = address;
    return a;
}

MailRouterLogic::MailRouterLogic(Environment env, const ModulePreferences::Preferences& prefs)
    : m_env(std::move(env))
{
    using ModulePreferences::Get_Preference;
    m_settings.address = Get_Preference(prefs, 209).trimmed();
    m_settings.server = Get_Preference(prefs, 203).trimmed();
    m_settings.user = Get_Preference(prefs, 204).trimmed();
    // Taken untrimmed, unlike the account's other texts, since blanks can belong to a password.
    m_settings.password = Get_Preference(prefs, 205);
    bool ok = false;
    const int port = Get_Preference(prefs, 217).trimmed().toInt(&ok);
    // Text that is no number, or a port outside 1 to 65535, falls back to 587: "70000" and "abc"
    // both do.
    m_settings.port = ok && port > 0 && port < 65536 ? port : 587;
    m_settings.ssl = Get_Preference(prefs, 218) == QLatin1String("TRUE");
    m_enabled = Get_Preference(prefs, 210) == QLatin1String("TRUE");
    if (!m_env.send) {
        m_env.send = [this](const Mail_Router_Settings& s, const QString& to, const QString& subject,
                            const QString& html) {
            SmtpMailer mailer(s.account(), m_env.smtp);
            return mailer.Send(to, subject, html);
        };
    }
}

void MailRouterLogic::setRunning(bool running)
{
    m_running = running;
    if (m_env.changed)
        m_env.changed();
}

void MailRouterLogic::addSent(const QString& text)
{
    m_sent.append(text);
    if (m_env.changed)
        m_env.changed();
}

void MailRouterLogic::addError(const QString& text)
{
    m_errors.append(text);
    if (m_env.changed)
        m_env.changed();
}

QString MailRouterLogic::displayNumber(const QString& number) const
{
    return Phone_Display_Text(number, m_env.phoneDisplayMask, m_env.phoneValidMasks);
}

QDateTime MailRouterLogic::now() const
{
    return m_env.now ? m_env.now() : QDateTime::currentDateTime();
}

void MailRouterLogic::log(const QString& text) const
{
    if (m_env.log)
        m_env.log(QStringLiteral("Take_Queue_Row()"), 0, text);
}

// Each call that is not accepted overwrites m_failure, so callers must use it before the next
// send. Refused means the server rejected this mail for good; Later means the same mail may be
// accepted another time.
MailRouterLogic::Outcome MailRouterLogic::sendMail(const QString& to, const QString& subject, const QString& html)
{
    // Kept from before this attempt, because the lines below change m_failing and addSendError
    // needs to know whether the failure is new.
    m_wasFailing = m_failing;
    if (m_settings.missingPassword()) {
        m_failure = QStringLiteral(" Hata (0) : SMTP şifresi tanımlı değil");
        return Outcome::Later;
    }
    const Mail_Result r = m_env.send(m_settings, to, subject, html);
    if (r.accepted) {
        m_failing = false;
        m_pause = 0;
        m_pauseUntil = {};
        if (m_env.changed)
            m_env.changed();
        return Outcome::Sent;
    }
    m_failure = r.failureText();
    if (r.permanent)
        return Outcome::Refused; // the server answers: the router is not failing
    // A down server is tried again after a pause that grows while the failures go on.
    m_failing = true;
    m_pause = RetryPause::Next(m_pause);
    m_pauseUntil = now().addSecs(m_pause);
    if (m_env.changed)
        m_env.changed();
    return Outcome::Later;
}

// Belongs directly after the sendMail that gave outcome, since m_wasFailing describes the latest
// attempt only. A refused mail gets its line even during an outage, because the refusal concerns
// that one mail.
void MailRouterLogic::addSendError(Outcome outcome, const QString& text)
{
    // One line per failure episode: retries of a server that is still down add none.
    if (outcome == Outcome::Later && m_wasFailing)
        return;
    addError(text);
}

void MailRouterLogic::AutoStart()
{
    if (m_enabled)
        Start_Router();
}

// The test mail goes to the account's own address. false says that this mail was not accepted, not
// that the router is stopped: with a password set it runs on.
bool MailRouterLogic::Start_Router()
{
    const Outcome outcome = sendMail(m_settings.address, kTestSubject, kTestBody.toHtmlEscaped());
    if (outcome == Outcome::Sent) {
        // The settings are not written back: nothing can change them here, and rows another
        // program saved since they were read stay as saved.
        m_started = true;
        setRunning(true);
        return true;
    }
    if (!m_env.orderServicesMode && m_env.notice) {
        m_env.notice(0, 0, QStringLiteral("E-posta Yönlendirici"),
                     QStringLiteral("SMTP (Mail Gönderimi) Hatası : Lütfen SMTP sunucu ayarlarınızı kontrol edin. "
                                    "Sunucu Yanıtı :")
                         + m_failure);
    }
    // A server that is down at start would otherwise keep the day's mails from ever going:
    // the router runs on, failing, and its rows try the server after the pause.
    m_failing = true;
    // sendMail sets a pause only for a temporary failure. After a permanent refusal or a missing
    // password it can still be 0, and the first pause is set here; a pause that is already growing
    // is kept.
    if (m_pause == 0) {
        m_pause = kFirstPause;
        m_pauseUntil = now().addSecs(m_pause);
    }
    // Without a password the router does not run. m_started stays true once set, so Router_State
    // then gives Stopped for a router that was started before and Off for one that never was.
    const bool configured = !m_settings.missingPassword();
    m_started = m_started || configured;
    setRunning(configured);
    return false;
}

void MailRouterLogic::Stop()
{
    setRunning(false);
}

MailRouterLogic::State MailRouterLogic::Router_State() const
{
    if (!m_running)
        return m_started ? State::Stopped : State::Off;
    return m_failing ? State::Failing : State::Running;
}

// An unset m_pauseUntil is invalid and means no pause. The pause is over at the very moment it
// names.
bool MailRouterLogic::Pausing() const
{
    return m_pauseUntil.isValid() && now() < m_pauseUntil;
}

// Clears bit 8 and leaves the other bits: a set of 10 becomes 2. The condition on the bit keeps a
// repeated call from subtracting again. An update that matches no row also counts as settled, as
// the row is then gone or was cleared elsewhere.
bool MailRouterLogic::settle(qlonglong key)
{
    try {
        m_env.db->execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Service_Set = MSQ_Service_Set - 8 "
                                         "WHERE MSQ_Sequence = ? AND (MSQ_Service_Set & 8) = 8"),
                          {key});
        m_unsettled.erase(key);
        m_rowWaits.erase(key);
        return true;
    } catch (const DbError& err) {
        // Still claimed: nobody sends it again, and the next pass writes it once more.
        m_unsettled.insert(key);
        log(QStringLiteral("Kuyruk satırı %1 güncellenemedi: ").arg(key) + err.message());
        return false;
    }
}

// set and tries are the row as the caller read it, so the updates below test the bits again in the
// database. A claimed row is dealt with first and not sent here; a free one passes the pauses, is
// claimed and sent, and is then settled or put back.
void MailRouterLogic::Take_Queue_Row(qlonglong key, int code, qint32 record, int set, int tries)
{
    Database& db = *m_env.db;
    if (set & QueueRowWriter::Mail_Sending) {
        // The key is in m_unsettled when this instance knows the outcome but could not write it;
        // only the write is repeated, whatever the try count.
        if (m_unsettled.count(key)) {
            settle(key);
        } else if (tries > 128) {
            // Claimed 129 passes ago and never settled: its host ended during the send, which
            // may have reached the server. Given up rather than sent twice.
            try {
                // The claim sets MSQ_Try_Count to 0, so testing it again here spares a row that
                // was put back and claimed anew since it was read. Only the host whose update
                // changes the row writes the log line.
                if (db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Service_Set = MSQ_Service_Set - 8 WHERE "
                                              "MSQ_Sequence = ? AND (MSQ_Service_Set & 8) = 8 AND MSQ_Try_Count > 128"),
                               {key})
                    > 0)
                    log(QStringLiteral("Gönderimi yarıda kalan mail tekrar gönderilmedi: kod %1, kayıt %2")
                            .arg(code)
                            .arg(record));
            } catch (const DbError& err) {
                log(err.message());
            }
        }
        return;
    }
    // Tested before the claim, so a pause costs no database write and leaves the row free for
    // another host.
    if (!(set & QueueRowWriter::Mail) || Pausing())
        return;
    const auto wait = m_rowWaits.find(key);
    if (wait != m_rowWaits.end() && now() < wait->second.until)
        return;

    // The claim: one conditional statement, which holds the write lock while it runs, so
    // that of two hosts passing over the row only one finds the bit and moves it.
    try {
        // 12 covers both bits, and the result 4 means waiting and unclaimed. A set of 6 becomes
        // 10, so bit 2 stays as it was. The zeroed try count starts the 128 passes that the branch
        // for claimed rows waits out.
        if (db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Service_Set = MSQ_Service_Set - 4 + 8, MSQ_Try_Count = 0 "
                                      "WHERE MSQ_Sequence = ? AND (MSQ_Service_Set & 12) = 4"),
                       {key})
            == 0)
            return;
    } catch (const DbError& err) {
        log(err.message());
        return;
    }

    // Later is the starting value so that a DbError puts the row back. The builders finish their
    // queries before sendMail, so such an error means no mail went out; a query added after the
    // send would break this and could send the mail twice.
    Outcome outcome = Outcome::Later;
    try {
        outcome = Route_Message(code, record);
    } catch (const DbError& err) {
        log(err.message());
    }
    // Sent, Refused, None and Not_Sendable all end the row. Bad data, such as a wrong address, is
    // listed once and not tried again.
    if (outcome != Outcome::Later) {
        if (outcome == Outcome::Refused)
            log(QStringLiteral("Sunucunun kalıcı olarak reddettiği mail kuyruktan çıkarıldı: kod %1, kayıt %2,%3")
                    .arg(code)
                    .arg(record)
                    .arg(m_failure));
        settle(key);
        return;
    }
    // The row waits longer than the router, so that when the router tries again the rows
    // that have not failed go first and one bad row cannot hold the others back.
    Row_Wait& w = m_rowWaits[key];
    w.seconds = RetryPause::Next(w.seconds == 0 ? kFirstPause : w.seconds);
    w.until = now().addSecs(w.seconds);
    try {
        // Reverses the claim, so 10 goes back to 6 and the row is free for the next try.
        db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Service_Set = MSQ_Service_Set - 8 + 4 "
                                  "WHERE MSQ_Sequence = ? AND (MSQ_Service_Set & 8) = 8"),
                   {key});
    } catch (const DbError& err) {
        // Still claimed: given up after 128 passes, never sent twice.
        log(QStringLiteral("Kuyruk satırı %1 geri bırakılamadı: ").arg(key) + err.message());
    }
}

// Codes outside 1 to 5 give None, and Take_Queue_Row then clears the row's mail bit without a
// mail. A DbError from the builders passes through to the caller.
MailRouterLogic::Outcome MailRouterLogic::Route_Message(int code, qint32 record)
{
    if (code >= 10)
        return Outcome::None;
    if (code == 1 || code == 2)
        return Send_Message_Call(record);
    if (code >= 3 && code <= 5)
        return Send_Message_Order(record, code);
    return Outcome::None;
}

// A call without a known customer goes to employee 0, a known customer's call to the employee who
// owns the customer's region. Data that is missing on the way gives an error line and
// Not_Sendable.
MailRouterLogic::Outcome MailRouterLogic::Send_Message_Call(qint32 call)
{
    Database& db = *m_env.db;
    const QString seq = QString::number(call);
    QSqlQuery q = db.query(QStringLiteral("SELECT CAL_Sequence, CAL_Order_Sequence, CAL_Caller_Customer, CAL_Telekom_ID, "
                                          "CAL_Hour, CAL_Minute FROM CALLS WHERE CAL_Sequence = ?"),
                           {call});
    if (!q.next()) {
        addError(QStringLiteral("E.101-Hedef çağrı kaydı mevcut değil. CAL_Seq=") + seq);
        return Outcome::Not_Sendable;
    }
    const qint32 customerSeq = q.value(2).toInt();
    const QString number = displayNumber(q.value(3).toString());
    const QString time = clock(q.value(4), q.value(5));
    Customer_Data customer;
    if (customerSeq > 0)
        customer = loadCustomer(db, customerSeq);
    const QList<Body_Row> rows{{QStringLiteral("SAAT"), time},
                               {QStringLiteral("ARAYAN NUMARA"), number},
                               {QStringLiteral("MÜŞTERİ"), customer.name},
                               {QStringLiteral("AÇIK ADRESİ"), customer.address},
                               {QStringLiteral("ADRES TARİFİ"), customer.description}};
    const QString head = QStringLiteral("YENİ ÇAĞRI (") + seq + QStringLiteral(") - ") + time + QStringLiteral(" : ")
        + quoted(number) + QStringLiteral("  - ");

    if (customerSeq <= 0) {
        const Employee_Data admin = loadEmployee(db, 0);
        if (!admin.found) {
            addError(QStringLiteral("E.102-Hedef alıcı (ADMINISTRATOR) tanımlı değil. CAL_Seq=") + seq);
            return Outcome::Not_Sendable;
        }
        if (!IsValidEmailAddress(admin.address)) {
            addError(QStringLiteral("E.103-Hedef alıcı (ADMINISTRATOR) E-Mail Adresi Hatalı. CAL_Seq=") + seq);
            return Outcome::Not_Sendable;
        }
        // The two empty arguments are the lines and the total, which Mail_Body uses for orders
        // only.
        const QString html = Mail_Body(QStringLiteral("YENİ ÇAĞRI - TANIMSIZ/BİLİNMEYEN NUMARA"), false, seq, rows, {}, {});
        const Outcome sent = sendMail(admin.address, head + QStringLiteral("TANIMSIZ/BİLİNMEYEN NUMARA"), html);
        if (sent == Outcome::Sent)
            addSent(QStringLiteral("Çağrı yönlendirildi. ") + quoted(number) + QStringLiteral("(Tanımsız Müşteri) CAL_Seq=")
                    + seq + QStringLiteral(" Alıcı=ADMINISTRATOR"));
        else
            addSendError(sent, QStringLiteral("E.104-Mail Sunucu Hatası :") + m_failure);
        return sent;
    }

    QSqlQuery r = db.query(
        QStringLiteral("SELECT RGN_Code, RGN_Owner_Employee, RGN_Description FROM REGIONS WHERE RGN_Code = ?"),
        {customer.region});
    if (!r.next()) {
        addError(QStringLiteral("E.105-Müşteri bölge bilgisi tanımlı değil : MÜŞTERİ:") + customer.code
                 + QStringLiteral(" - ") + customer.name);
        return Outcome::Not_Sendable;
    }
    // A NULL owner reads as 0. Employee 0 is the administrator above, yet as a region's owner 0
    // counts as none.
    const qint32 owner = r.value(1).toInt();
    if (owner <= 0) {
        addError(QStringLiteral("E.106-Bölge sorumlusu tanımlı değil. BÖLGE:") + r.value(2).toString());
        return Outcome::Not_Sendable;
    }
    const Employee_Data employee = loadEmployee(db, owner);
    if (!employee.found) {
        addError(QStringLiteral("E.107-Hedef alıcı () tanımlı değil. CAL_Seq=") + seq);
        return Outcome::Not_Sendable;
    }
    if (!IsValidEmailAddress(employee.address)) {
        addError(QStringLiteral("E.108-Hedef alıcı (") + employee.name + QStringLiteral(") E-Mail Adresi Hatalı. CAL_Seq=")
                 + seq);
        return Outcome::Not_Sendable;
    }
    const QString html =
        Mail_Body(QStringLiteral("YENİ ÇAĞRI - BİLİNEN NUMARA - SİPARİŞ OLUŞTURULMADI"), false, seq, rows, {}, {});
    const Outcome sent =
        sendMail(employee.address, head + quoted(customer.name) + QStringLiteral(" - SİPARİŞ OLUŞTURULMADI!"), html);
    if (sent == Outcome::Sent)
        addSent(QStringLiteral("Çağrı yönlendirildi. ") + quoted(number) + u'(' + customer.name
                + QStringLiteral(") CAL_Seq=") + seq + QStringLiteral(" Alıcı=") + employee.name);
    else
        addSendError(sent, QStringLiteral("E.109-Mail Sunucu Hatası :") + m_failure);
    return sent;
}

// Goes to the order's courier. The code only selects the wording, so for code 5 too the order row
// must still be stored, or the mail ends with E.201.
MailRouterLogic::Outcome MailRouterLogic::Send_Message_Order(qint32 order, int code)
{
    Database& db = *m_env.db;
    const QString seq = QString::number(order);
    QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Customer, ORH_Porter_Employee, ORH_Order_Hour, "
                                          "ORH_Order_Minute, ORH_Delivery_Address, ORH_Address_Description, ORH_PayMethod, "
                                          "ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"),
                           {order});
    if (!q.next()) {
        addError(QStringLiteral("E.201-Hedef sipariş kaydı mevcut değil. SIP.NO: (") + seq + u')');
        return Outcome::Not_Sendable;
    }
    const qint32 customerSeq = q.value(1).toInt();
    const qint32 courier = q.value(2).toInt();
    const QString time = clock(q.value(3), q.value(4));
    const QString address = q.value(5).toString();
    const QString description = q.value(6).toString();
    const int payMethod = q.value(7).toInt();
    // What the courier collects is what was stored for the order, not a sum the mail makes.
    const Money total = Money::fromVariant(q.value(8));
    // Only 0 to 8 index payTypeNames; another value leaves the payment row blank instead of
    // reading past the array.
    const QString payName = payMethod >= 0 && payMethod < 9 ? m_env.payTypeNames[size_t(payMethod)] : QString();
    Customer_Data customer;
    if (customerSeq > 0)
        customer = loadCustomer(db, customerSeq);

    if (courier <= 0) {
        addError(QStringLiteral("E.202-Şipariş kaydında Teslimatçı tanımlanmamış. SIP.NO:(") + seq + u')');
        return Outcome::Not_Sendable;
    }
    const Employee_Data employee = loadEmployee(db, courier);
    if (!employee.found) {
        addError(QStringLiteral("E.203-Hedef alıcı () tanımlı değil. SIP.NO:(") + seq + u')');
        return Outcome::Not_Sendable;
    }
    if (!IsValidEmailAddress(employee.address)) {
        addError(QStringLiteral("E.204-Hedef alıcı (") + employee.name + QStringLiteral(") E-Mail Adresi Hatalı. SIP.NO:(")
                 + seq + u')');
        return Outcome::Not_Sendable;
    }

    QString caller;
    bool hasCall = false;
    {
        // Several calls can point to one order; the lowest CAL_Sequence supplies the number.
        QSqlQuery c = db.query(QStringLiteral("SELECT CAL_Telekom_ID FROM CALLS WHERE CAL_Order_Sequence = ? "
                                              "ORDER BY CAL_Sequence"),
                               {order});
        if (c.next()) {
            hasCall = true;
            caller = c.value(0).toString();
        }
    }
    QList<Body_Row> rows{{QStringLiteral("SAAT"), time}};
    // hasCall decides, not the text of caller: an order without a call has no such row, while a
    // call stored without a number shows an empty one.
    if (hasCall)
        rows.append({QStringLiteral("ARAYAN NUMARA"), caller});
    rows.append({QStringLiteral("MÜŞTERİ"), customer.name});
    rows.append({QStringLiteral("AÇIK ADRESİ"), address});
    rows.append({QStringLiteral("ADRES TARİFİ"), description});
    rows.append({QStringLiteral("ÖDEME ŞEKLİ"), payName});

    // Every stored line, also one whose item was deleted since: it shows the code it kept.
    QList<Order_Line_Row> lines;
    QSqlQuery d = db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ITM_Sequence, ITM_User_Code, ITM_Description, "
                                          "ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Unit_Price, ORD_Total_Price "
                                          "FROM ORDERS_D LEFT JOIN ITEMS ON ITEMS.ITM_Sequence = ORDERS_D.ORD_Item_Sequence "
                                          "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                           {order});
    const QLocale tr = Regional::Turkish();
    while (d.next()) {
        // ITM_Sequence is the joined column, so it is null when the LEFT JOIN found no item; the
        // code stored in the line then takes the place of the item's code and description.
        const QString item = d.value(1).isNull()
            ? d.value(4).toString().trimmed()
            : d.value(2).toString() + QStringLiteral(" - ") + d.value(3).toString();
        lines.append({d.value(0).toString(), item, tr.toString(d.value(5).toDouble()), tr.toString(d.value(6).toDouble()),
                      amount(Money::fromVariant(d.value(7))), amount(Money::fromVariant(d.value(8)))});
    }

    static const char* const titles[] = {"YENİ SİPARİŞ (", "SİPARİŞ DEĞİŞTİRİLDİ (", "SİPARİŞ SİLİNDİ("};
    static const char* const headings[] = {"YENİ SİPARİŞ", "SİPARİŞ DEGİŞTİRİLDİ", "SİPARİŞ SİLİNDİ"};
    // Maps 3, 4 and 5 to the indexes 0, 1 and 2. Route_Message passes nothing else; the clamp
    // keeps any other code inside the arrays.
    const int k = std::clamp(code, 3, 5) - 3;
    // An order without a call gets an empty pair of quotes: order 120 of 9:05, changed, reads
    // SİPARİŞ DEĞİŞTİRİLDİ (120) - 09:05 : "" and then the customer's name in quotes.
    const QString subject = QString::fromUtf8(titles[k]) + seq + QStringLiteral(") - ") + time + QStringLiteral(" : ")
        + quoted(caller.isEmpty() ? QString() : displayNumber(caller)) + QStringLiteral("  - ") + quoted(customer.name);
    const QString html = Mail_Body(QString::fromUtf8(headings[k]), true, seq, rows, lines, amount(total));
    const Outcome sent = sendMail(employee.address, subject, html);
    if (sent == Outcome::Sent)
        addSent(QStringLiteral("Sipariş yönlendirildi. ALICI : (") + employee.name + QStringLiteral(") SIP.NO:(") + seq
                + QStringLiteral(") MUSTERI: (") + customer.name + u')');
    else
        addSendError(sent, QStringLiteral("E.205-Mail Sunucu Hatası SIP.No:(") + seq + QStringLiteral(") HATA HESAJI:")
                               + m_failure);
    return sent;
}

// Builds the HTML by joining text, so every value passes through e, which escapes it; a customer
// name with an angle bracket would otherwise break the table. Calls get the first table only.
QString MailRouterLogic::Mail_Body(const QString& heading, bool isOrder, const QString& sequence,
                                   const QList<Body_Row>& rows, const QList<Order_Line_Row>& lines, const QString& total)
{
    const auto e = [](const QString& s) { return s.toHtmlEscaped(); };
    QString h;
    h += QStringLiteral("<span style='font-face=verdana;font-size:9pt;'><strong>") + e(heading)
        + QStringLiteral("</strong><br/><br/></span>");
    h += kTable;
    h += QStringLiteral("<tr>")
        + (isOrder ? QStringLiteral("<td width=200 bgcolor=FFFFFF>SİPARİŞ NO</td>")
                   : QStringLiteral("<td width=200 bgcolor=FFFFFF>ÇAĞRI NO</td>"))
        + QStringLiteral("<td width=397 bgcolor=FFFFFF>") + e(sequence) + QStringLiteral("</td></tr>");
    for (const Body_Row& row : rows)
        h += QStringLiteral("<tr>") + kCell + e(row.label) + QStringLiteral("</td>") + kCell + e(row.value)
            + QStringLiteral("</td></tr>");
    h += QStringLiteral("</table><br/>");
    if (!isOrder)
        return h;
    h += kTable;
    h += QStringLiteral("<tr><td  bgcolor=FFFFFF align=center>S</td><td  bgcolor=FFFFFF align=center>Ürün</td>"
                        "<td  bgcolor=FFFFFF align=center>Mik/Por</td><td  bgcolor=FFFFFF align=center>Adet</td>"
                        "<td  bgcolor=FFFFFF align=center>B.Fiyat</td><td  bgcolor=FFFFFF align=center>T.Fiyat</td></tr>");
    for (const Order_Line_Row& l : lines) {
        h += QStringLiteral("<tr>") + kCell + e(l.sub) + QStringLiteral("</td>") + kCell + e(l.item)
            + QStringLiteral("</td><td  bgcolor=FFFFFF align=center>") + e(l.qty1)
            + QStringLiteral("</td><td  bgcolor=FFFFFF align=center>") + e(l.qty2)
            + QStringLiteral("</td><td  bgcolor=FFFFFF align=right>") + e(l.unitPrice)
            + QStringLiteral("</td><td  bgcolor=FFFFFF align=right>") + e(l.totalPrice) + QStringLiteral("</td></tr>");
    }
    // The span of 5 and the total's own cell match the six columns of the header row; a new column
    // has to change both.
    h += QStringLiteral("<tr><td  bgcolor=FFFFFF colspan=5 align=right><strong>TOPLAM&nbsp;&nbsp;</strong></td>"
                        "<td  bgcolor=FFFFFF align=right><strong>")
        + e(total) + QStringLiteral("</strong></td></tr></table>");
    return h;
}

bool MailRouterLogic::IsValidEmailAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    // Refused anywhere in the address, before and after the @. The list includes the blank and the
    // plus sign, and the loop adds control characters such as CR and LF.
    static const QString forbidden = QStringLiteral("!#$%^&*()=+{}[]|\\;:'/?>,< ");
    for (const QChar c : address)
        if (forbidden.contains(c) || c.unicode() < 32 || c.unicode() == 127)
            return false;
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0)
        return false;
    // Upper case lets the check of the ending compare with A to Z alone. The split is at the first
    // @, so a second one ends up in the domain and is refused.
    const QString domain = address.mid(at + 1).toUpper();
    if (domain.contains(u'@') || !domain.contains(u'.'))
        return false;
    const QStringList labels = domain.split(u'.');
    if (labels.size() == 4) {
        // Four labels may be a numeric address. At most three digits each keeps toInt in range,
        // and the first number may be 239 but not 240. A host name with four labels fails
        // allNumbers and goes on to the test of its ending.
        bool allNumbers = true;
        std::array<int, 4> n{};
        for (int i = 0; i < 4 && allNumbers; ++i) {
            const QString& label = labels[i];
            allNumbers = !label.isEmpty() && label.size() <= 3
                && std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            n[size_t(i)] = allNumbers ? label.toInt() : 0;
        }
        if (allNumbers)
            return n[0] <= 239 && n[1] <= 255 && n[2] <= 255 && n[3] <= 255;
    }
    // Any ending of two or more letters: a fixed list would refuse .info, .biz and newer endings.
    const QString last = labels.last();
    // A domain that ends in a dot has an empty last label and fails here, as does a one-letter
    // ending.
    if (last.size() < 2)
        return false;
    for (const QChar c : last)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}
