/*
 * Keeps a list of order status messages and carries each from event to gateway answer.
 * queueOrderMessage adds or re-arms an entry, Tick counts up to a pass, Send_Due_Messages clears
 * finished entries, and sendNext hands due ones to m_env.send, whose result comes back through
 * answered. m_sending allows one message out at a time, and m_sent keeps a copy of its entry for
 * matching the answer, since the list may change meanwhile. The constructor already loads the
 * list, but Tick starts no pass before AutoStart.
 */
#include "InfoMessagesLogic.h"

#include "Database.h"
#include "PhoneDisplay.h"
#include "ModulePreferences.h"

#include <QFile>
#include <QObject>
#include <QSaveFile>

namespace {

constexpr char kDueFormat[] = "yyyy-MM-dd hh:mm:ss";
// The pass compares due times as this text, to the second.
constexpr char kCompareFormat[] = "yyyy.MM.dd-hh:mm:ss";

// The number at the start of a field, blanks around it ignored; 0 when there is none.
qint64 leadingNumber(const QString& field)
{
    const QString t = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 value = 0;
    // The bound stops well before qint64 overflows and leaves the exact range to the caller's
    // clamp: 99999999999999 ends as 9999999999999, which a 32-bit clamp turns into 2147483647. A
    // character that is no digit also ends the loop, so "12x" gives 12.
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9' && value < (qint64(1) << 40); ++i)
        value = value * 10 + (t[i].unicode() - '0');
    return negative ? -value : value;
}

} // namespace

QString Sms_Error_Line::text() const
{
    return QString::number(Code) + QLatin1String(" : ") + ModuleKobiKom::SMS_Result_Text(Code);
}

InfoMessagesLogic::InfoMessagesLogic(Environment env, const ModulePreferences::Preferences& prefs)
    : m_env(std::move(env))
    , m_context(std::make_unique<QObject>())
{
    using ModulePreferences::Get_Preference;
    for (int status = 0; status < 10; ++status)
        m_templates[size_t(status)] = Parse_Template(Get_Preference(prefs, 901 + status));
    m_user = Get_Preference(prefs, 201);
    m_password = Get_Preference(prefs, 202);
    m_originator = Get_Preference(prefs, 207);
    m_enabled = Get_Preference(prefs, 900) == QLatin1String("TRUE");
    if (!m_env.send) {
        m_env.send = [this](const QString& recipients, const QString& text, std::function<void(qint16)> done) {
            ModuleKobiKom::Start_SMS(m_env.gateway, m_user, m_password, recipients, m_originator, text,
                                     QStringLiteral("ORDER-SEND"), m_context.get(), std::move(done));
        };
    }
    // Last, because it needs m_env for folder and clock. It also calls the changed callback, which
    // can therefore run before the constructor has returned.
    Load_Queue();
}

// Defined here because the header only declares QObject, and deleting m_context needs the full
// type.
InfoMessagesLogic::~InfoMessagesLogic() = default;

// The text loses blanks at its end only: "1;Yolda  " gives Enabled and "Yolda". A value shorter
// than three characters gives an empty text.
Sms_Template InfoMessagesLogic::Parse_Template(const QString& value)
{
    Sms_Template t;
    t.Enabled = value.startsWith(u'1');
    QString text = value.mid(2, 255);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    t.Text = text;
    return t;
}

// A status outside 0 to 9 gets a shared disabled template, so queueOrderMessage drops such an
// event without a range check of its own.
const Sms_Template& InfoMessagesLogic::Template(int status) const
{
    static const Sms_Template none;
    return status >= 0 && status < 10 ? m_templates[size_t(status)] : none;
}

QDateTime InfoMessagesLogic::now() const
{
    return m_env.clock ? m_env.clock() : QDateTime::currentDateTime();
}

void InfoMessagesLogic::log(const QString& place, const QString& text) const
{
    if (m_env.log)
        m_env.log(place, 0, text);
}

void InfoMessagesLogic::changed() const
{
    if (m_env.changed)
        m_env.changed();
}

QString InfoMessagesLogic::Display_Number(const QString& number) const
{
    return Phone_Display_Text(number, m_env.phoneDisplayMask, m_env.phoneValidMasks);
}

void InfoMessagesLogic::AutoStart()
{
    if (!m_enabled)
        return;
    m_running = true;
    m_ticks = 0;
    changed();
}

void InfoMessagesLogic::Operate_Message_Queue(int code, qint32 record, int oldStatus, int newStatus)
{
    if (code == 4 || code == 11)
        queueOrderMessage(record, oldStatus, newStatus);
    else if (code == 5)
        removeOrderMessages(record);
}

void InfoMessagesLogic::queueOrderMessage(qint32 order, int oldStatus, int newStatus)
{
    if (!Template(newStatus).Enabled)
        return;
    // The LEFT JOIN keeps a customer without a phone number as one row with a null number, so the
    // message is still queued and later listed as an error. The sub-sequence decides which mobile
    // counts as first.
    QSqlQuery q = m_env.db->query(
        QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CLI_Phone_Number FROM ORDERS_H "
                       "INNER JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                       "LEFT JOIN CLIDATA ON CUSTOMERS.CST_Sequence = CLIDATA.CLI_Customer_Sequence "
                       "WHERE ORDERS_H.ORH_Sequence = ? ORDER BY CLIDATA.CLI_Sub_Sequence"),
        {order});
    if (!q.next())
        return; // the order or its customer is gone
    const QString customer = q.value(0).toString() + u'-' + q.value(1).toString();
    QString mobile;
    do {
        const QString number = q.value(2).toString().trimmed();
        if (number.size() > 7 && number.startsWith(QLatin1String("05"))) {
            mobile = number;
            break;
        }
    } while (q.next());
    if (mobile.isEmpty())
        mobile = kNoMobile;

    const QDateTime due = now().addSecs(60);
    for (Sms_Queue_Entry& entry : m_queue) {
        if (entry.Order_Sequence != order)
            continue;
        if (newStatus != entry.Old_Status) {
            // Re-arming restarts the minute and makes a sent or failed entry wait again. An entry
            // for 1 to 2 due at 10:01:00 that meets 2 to 3 at 10:00:40 becomes due at 10:01:40,
            // and only the text of status 3 goes out.
            entry.Due = due;
            entry.State = Sms_Queue_Entry::Waiting;
            entry.Old_Status = qint16(oldStatus);
            entry.New_Status = qint16(newStatus);
        }
        changed();
        Save_Queue();
        return;
    }
    // Tested after the search, so a full queue still takes changes to orders it already holds.
    if (int(m_queue.size()) >= kQueueSize) {
        log(QStringLiteral("Queue_Order_Message()"),
            QStringLiteral("SMS kuyruğu dolu, mesaj kuyruğa alınmadı. Sipariş=") + QString::number(order));
        return;
    }
    Sms_Queue_Entry entry;
    entry.Order_Sequence = order;
    entry.Customer = customer;
    entry.Mobile = mobile;
    entry.Due = due;
    entry.Old_Status = qint16(oldStatus);
    entry.New_Status = qint16(newStatus);
    m_queue.push_back(entry);
    changed();
    Save_Queue();
}

void InfoMessagesLogic::removeOrderMessages(qint32 order)
{
    std::erase_if(m_queue, [order](const Sms_Queue_Entry& e) { return e.Order_Sequence == order; });
    changed();
    Save_Queue();
}

// An entry whose message is out still counts as Waiting and can be removed; answered then finds
// nothing to mark.
bool InfoMessagesLogic::Remove_Waiting_Entry(int index)
{
    if (index < 0 || index >= int(m_queue.size()) || m_queue[size_t(index)].State != Sms_Queue_Entry::Waiting)
        return false;
    m_queue.erase(m_queue.begin() + index);
    changed();
    return true;
}

void InfoMessagesLogic::Tick()
{
    if (!m_running)
        return;
    if (++m_ticks < kTicksPerPass)
        return;
    m_ticks = 0;
    Send_Due_Messages();
}

void InfoMessagesLogic::Send_Due_Messages()
{
    const auto before = m_queue.size();
    // Finished entries stay listed until the next pass, so their result can be seen. The entry
    // being sent is still Waiting and survives this.
    std::erase_if(m_queue, [](const Sms_Queue_Entry& e) { return e.State != Sms_Queue_Entry::Waiting; });
    if (m_queue.size() != before) {
        changed();
        Save_Queue();
    }
    sendNext();
}

Sms_Queue_Entry* InfoMessagesLogic::nextDue()
{
    // The format has a fixed width with the largest unit first, so text order is time order. The
    // test is strict: an entry due at 10:01:00 goes from 10:01:01 on. Entries are taken in queue
    // order, not by due time, and the returned pointer holds only until m_queue changes.
    const QString current = now().toString(QLatin1String(kCompareFormat));
    for (Sms_Queue_Entry& entry : m_queue)
        if (entry.Order_Sequence > 0 && entry.State == Sms_Queue_Entry::Waiting
            && current > entry.Due.toString(QLatin1String(kCompareFormat)))
            return &entry;
    return nullptr;
}

void InfoMessagesLogic::sendNext()
{
    // A loop rather than a call from each answer: a sender that answers at once would
    // otherwise nest one call per queued message.
    m_chaining = true;
    while (!m_sending) {
        Sms_Queue_Entry* entry = nextDue();
        if (!entry)
            break;
        if (entry->Mobile.contains(QStringLiteral("Tanımsız"))) {
            addErrorLine(*entry, 13);
            // The state must change before the loop goes on, or nextDue would return this entry
            // again and again.
            entry->State = Sms_Queue_Entry::Failed;
            entry->Due = now().addSecs(60);
            changed();
            Save_Queue();
            continue;
        }
        // Set before the call, because send may answer inside it and answered ignores a result
        // while m_sending is false. After an immediate answer the loop goes on; otherwise it ends
        // here and the later answer calls sendNext.
        m_sending = true;
        m_sent = *entry;
        m_env.send(ModuleKobiKom::Recipient_Element(entry->Mobile), Template(entry->New_Status).Text,
                   [this](qint16 result) { answered(result); });
    }
    m_chaining = false;
}

void InfoMessagesLogic::answered(qint16 result)
{
    if (!m_sending)
        return;
    m_sending = false;
    if (result != ModuleKobiKom::kSuccess)
        addErrorLine(m_sent, result);
    // An entry re-armed or removed while its message was out keeps what happened to it since.
    for (Sms_Queue_Entry& entry : m_queue) {
        // Due tells apart an entry re-armed for the same New_Status, since re-arming moves it.
        if (entry.Order_Sequence != m_sent.Order_Sequence || entry.State != Sms_Queue_Entry::Waiting
            || entry.New_Status != m_sent.New_Status || entry.Due != m_sent.Due)
            continue;
        entry.State = result == ModuleKobiKom::kSuccess ? Sms_Queue_Entry::Sent : Sms_Queue_Entry::Failed;
        entry.Due = now().addSecs(60);
        break;
    }
    changed();
    Save_Queue();
    if (!m_chaining)
        sendNext();
}

// Leaves the redraw to its callers, which call changed() afterwards. Codes 3, 6 and 13 are listed
// without a notice.
void InfoMessagesLogic::addErrorLine(const Sms_Queue_Entry& entry, qint16 code)
{
    Sms_Error_Line line;
    line.Order_Sequence = entry.Order_Sequence;
    line.Customer = entry.Customer;
    line.Mobile = Display_Number(entry.Mobile);
    line.Code = code;
    m_errors.push_back(line);
    if (code != 3 && code != 6 && code != 13 && !m_env.orderServicesMode && m_env.notice) {
        m_env.notice(0, 0, QStringLiteral("SMS Bilgilendirme"),
                     now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" - SMS GÖNDERİM HATASI : ")
                         + line.text());
    }
}

QString InfoMessagesLogic::Queue_File_Name(const QDate& day)
{
    return QLatin1String("SMSQUEUE-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".DAT");
}

QString InfoMessagesLogic::Queue_Line(const Sms_Queue_Entry& e)
{
    return QStringList{QString::number(e.Order_Sequence), e.Customer, e.Mobile,
                       e.Due.toString(QLatin1String(kDueFormat)), QString::number(e.State),
                       QString::number(e.Old_Status), QString::number(e.New_Status)}
        .join(u'\t');
}

// Writes entry only on success. Numbers out of range are clamped, not refused: a state of 7
// becomes 2, Failed, and the next pass drops the entry. A due time that cannot be read rejects the
// line.
bool InfoMessagesLogic::Parse_Queue_Line(const QString& line, Sms_Queue_Entry& entry)
{
    const QStringList f = line.split(u'\t');
    if (f.size() != 7)
        return false;
    const QDateTime due = QDateTime::fromString(f[3].trimmed(), QLatin1String(kDueFormat));
    if (!due.isValid())
        return false;
    Sms_Queue_Entry e;
    e.Order_Sequence = qint32(std::clamp<qint64>(leadingNumber(f[0]), INT32_MIN, INT32_MAX));
    e.Customer = f[1];
    e.Mobile = f[2];
    e.Due = due;
    e.State = qint16(std::clamp<qint64>(leadingNumber(f[4]), 0, 2));
    e.Old_Status = qint16(std::clamp<qint64>(leadingNumber(f[5]), -32768, 32767));
    e.New_Status = qint16(std::clamp<qint64>(leadingNumber(f[6]), -32768, 32767));
    entry = e;
    return true;
}

// Rewrites the whole list each time. QSaveFile replaces the old file only at commit, so a failed
// write leaves the previous one. The name follows the current day: the first save after midnight
// puts the full list into a new file.
void InfoMessagesLogic::Save_Queue()
{
    if (m_env.tempFolder.isEmpty())
        return;
    QSaveFile file(m_env.tempFolder + Queue_File_Name(now().date()));
    QByteArray bytes;
    for (const Sms_Queue_Entry& e : m_queue)
        bytes += Queue_Line(e).toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        log(QStringLiteral("Save_Queue()"), QStringLiteral("SMS kuyruk dosyası yazılamadı: ") + file.errorString());
}

// A missing file leaves the queue empty. The piece after the last CR LF is empty and fails the
// field count, and entries beyond kQueueSize are left out.
void InfoMessagesLogic::Load_Queue()
{
    m_queue.clear();
    if (!m_env.tempFolder.isEmpty()) {
        QFile file(m_env.tempFolder + Queue_File_Name(now().date()));
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1String("\r\n"));
            for (const QString& line : lines) {
                Sms_Queue_Entry e;
                if (int(m_queue.size()) < kQueueSize && Parse_Queue_Line(line, e))
                    m_queue.push_back(e);
            }
        }
    }
    changed();
}
