#pragma once
// The SMS status-message router without its page: order events of the event queue become one
// waiting message per order, addressed to the customer's first mobile number, sent through
// the SMS gateway client a minute after the order's last change. The queue is kept in memory
// and mirrored into the day's queue file in the private temporary folder.
//
// Runs on the UI thread. The service host calls Operate_Message_Queue for each queue row with
// the SMS bit and Tick() once a second; a database error while an event is taken is thrown as
// DbError to the host's pass, which logs it. One message is sent at a time and its answer is
// awaited without holding the thread, so a gateway that does not answer stops no other router.

#include "ModuleKobiKom.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class Database;
class QObject;
namespace ModulePreferences {
struct Preferences;
}

struct Sms_Queue_Entry {
    enum State : qint16 { Waiting = 0, Sent = 1, Failed = 2 };
    qint32 Order_Sequence = -1;
    QString Customer;   // subscriber code, "-", name
    QString Mobile;     // the number sent to, or kNoMobile
    QDateTime Due;
    qint16 State = Waiting;
    qint16 Old_Status = -1;
    qint16 New_Status = -1;
};

struct Sms_Error_Line {
    qint32 Order_Sequence = 0;
    QString Customer;
    QString Mobile;     // formatted for display
    qint16 Code = 0;
    QString text() const; // code, " : " and the code's text
};

struct Sms_Template {
    bool Enabled = false;
    QString Text;
};

class InfoMessagesLogic
{
public:
    static constexpr int kQueueSize = 2048;
    static constexpr int kTicksPerPass = 31;
    inline static const QString kNoMobile = QStringLiteral("Tanımsız !");

    struct Environment {
        Database* db = nullptr;
        QString tempFolder;                // with its trailing separator
        QString phoneDisplayMask;
        QStringList phoneValidMasks;
        bool orderServicesMode = false;    // failures raise no health-panel notice
        ModuleKobiKom::Gateway gateway;    // used when `send` is not set
        std::function<QDateTime()> clock;  // default: the system clock
        // Sends one message and hands the gateway's result to `done`, at once or later on this
        // thread; default: ModuleKobiKom::Start_SMS with the account and gateway.
        std::function<void(const QString& recipients, const QString& text, std::function<void(qint16)> done)> send;
        // A notice for the main window's health panel (type, identifier, caption, text).
        std::function<void(quint8, quint8, const QString&, const QString&)> notice;
        // One line of the program log (place, number, text).
        std::function<void(const QString&, long, const QString&)> log;
        // The queue or the error list changed: the page redraws.
        std::function<void()> changed;
    };

    // Reads the templates (901-910), the account (201, 202, 207) and the switch (900), and
    // loads today's queue file.
    InfoMessagesLogic(Environment env, const ModulePreferences::Preferences& prefs);
    ~InfoMessagesLogic();
    InfoMessagesLogic(const InfoMessagesLogic&) = delete;
    InfoMessagesLogic& operator=(const InfoMessagesLogic&) = delete;

    // Preference 900 is "TRUE".
    bool Is_Enabled() const { return m_enabled; }
    bool Is_Running() const { return m_running; }
    // Starts the one-second pass when the router is enabled; nothing otherwise.
    void AutoStart();
    // One event of the event queue: 4 and 11 queue a message, 5 removes the order's entries.
    // Throws DbError.
    void Operate_Message_Queue(int code, qint32 record, int oldStatus, int newStatus);
    // The one-second timer: every 31st tick runs Send_Due_Messages. Nothing while stopped.
    void Tick();
    // Drops the entries sent or failed, then sends the due ones one after another, each once
    // the previous one was answered; while one is awaited a pass starts no other send.
    void Send_Due_Messages();
    // A message was sent and its answer is awaited.
    bool Sending() const { return m_sending; }
    // The delete icon of a waiting entry; false for any other index.
    bool Remove_Waiting_Entry(int index);

    const std::vector<Sms_Queue_Entry>& Queue() const { return m_queue; }
    const std::vector<Sms_Error_Line>& Errors() const { return m_errors; }
    const Sms_Template& Template(int status) const;
    QString User_Name() const { return m_user; }
    QString Originator() const { return m_originator; }
    bool Has_Password() const { return !m_password.isEmpty(); }
    // The number as the lists show it.
    QString Display_Number(const QString& number) const;

    // "SMSQUEUE-yyyy-MM-dd.DAT".
    static QString Queue_File_Name(const QDate& day);
    // One line of the queue file without its CR LF, and its reading (false: skip the line).
    static QString Queue_Line(const Sms_Queue_Entry& entry);
    static bool Parse_Queue_Line(const QString& line, Sms_Queue_Entry& entry);
    // The template row's meaning: "1" first enables it; the text is from the third character.
    static Sms_Template Parse_Template(const QString& value);

    void Save_Queue();
    void Load_Queue();

private:
    QDateTime now() const;
    void queueOrderMessage(qint32 order, int oldStatus, int newStatus);
    void removeOrderMessages(qint32 order);
    Sms_Queue_Entry* nextDue();
    void sendNext();
    void answered(qint16 result);
    void addErrorLine(const Sms_Queue_Entry& entry, qint16 code);
    void log(const QString& place, const QString& text) const;
    void changed() const;

    Environment m_env;
    std::array<Sms_Template, 10> m_templates;
    QString m_user;
    QString m_password;
    QString m_originator;
    bool m_enabled = false;
    bool m_running = false;
    int m_ticks = 0;
    bool m_sending = false;
    bool m_chaining = false;           // sendNext's loop takes the next entry itself
    Sms_Queue_Entry m_sent;            // the entry as it was when its message went out
    std::unique_ptr<QObject> m_context; // answers stop with the logic
    std::vector<Sms_Queue_Entry> m_queue;
    std::vector<Sms_Error_Line> m_errors;
};
