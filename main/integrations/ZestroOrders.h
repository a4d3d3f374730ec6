#pragma once
// The sending half of the web ordering client: whether an order event may be queued, the
// ORDCRT / ORDUPT / ORDDEL requests and one ORDDTL per line, the outcome in ORH_Live_Status
// (1 sent, 2 refused or unanswered, 3 not readable) and ORH_Status (0 -> 1), and the warning
// of orders left unsent. Runs on the UI thread from the router's queue pass; a database
// failure is logged under the operation's name and never stops the pass.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Database;
class Money;

class ZestroOrders
{
public:
    struct Environment {
        Database* db = nullptr;
        // One exchange (the short wait); an empty reply is a failure already reported.
        std::function<QString(const QString& request)> send;
        // Why the last exchange brought no reply (empty: not known).
        std::function<QString()> lastFailure;
        std::array<QString, 9> payTypeNames; // pay types 0 to 8
        QString phoneDisplayMask;
        QStringList phoneValidMasks;
        bool massDispatchMode = false;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // A line of the sent list and of the send log; of the error list and the error log.
        // With `courier` given, `customer` is the order's "code - name" as sent (no reading).
        std::function<void(const QString& text, qint32 order, const QString& customer, const QString* courier)> setList;
        std::function<void(const QString& text)> setErrorList;
        std::function<void(int type, const QString& text)> notice;
        std::function<void(const QString& place, long number, const QString& text)> log;
        // Raised after the state's transaction committed.
        std::function<void(qint32 order, int oldStatus, int newStatus)> orderStatusChanged;
        // A live status other than 0 was stored: statistics dirty, progress call-back.
        std::function<void(int liveStatus)> stateStored;
    };

    // What the queue pass hands over of a work-list entry.
    struct Entry {
        int Message_Type = 0;
        qint32 Node_Sequence = 0;
        int Try_Count = 0;
    };

    explicit ZestroOrders(Environment env);

    bool Is_Suitable_For_Send(qint32 order);
    // Reads these orders and their lines with two statements, for the sends that follow; an
    // order read ahead is not read again when it is sent. A failure is logged and the sends
    // read for themselves.
    void Read_Ahead(const QList<qint32>& orders);
    void Forget_Read_Ahead();
    // Orders read ahead by one call; the statements keep one text each.
    static constexpr int kReadAhead = 32;
    // The request, or "ERROR-LISTED" when the order cannot be read with its customer.
    QString Get_Order_Record(qint32 order, int messageType, int tryCount);
    bool Send_Order_Details(qint32 order);
    // Sends one event; true when it is done.
    bool OperasteRequestOrder(const Entry& entry);
    // Live status and, with the lines accepted, status 0 -> 1, in one short transaction.
    void Set_Order_State(qint32 order, bool linesAccepted, int liveStatus);
    void Trace_Unsended_Datas();

    inline static const QString kErrorListed = QStringLiteral("ERROR-LISTED");

    // "yyyy-mm-dd"; empty for no date.
    static QString Format_Service_Date(const QDate& date);
    // Whole part and hundredths, both truncated toward zero: 12.3456 -> "12.34", 8 -> "8.00".
    static QString Two_Decimals(const Money& value);
    // The order's number on the wire: the service's own above 2,000,000,000, else ours.
    static qint64 Wire_Order_Id(qint64 sequence, qint64 commonSequence);

private:
    void log(const QString& place, const QString& text) const;
    // The error list's text for a reply that accepted nothing: the service's own words; for no
    // reply, why none came; for a reply without words, what came.
    QString Refusal_Text(const QString& reply, const QString& said) const;
    // The order's row of the order query; empty when there is no such order with its customer.
    std::vector<QVariant> orderRow(qint32 order);
    // The ORDDTL requests of the order's lines.
    QStringList detailRequests(qint32 order);

    // What Get_Order_Record read for the sent list, so that the list line reads nothing again.
    struct Read_Order {
        qint32 order = 0;
        QString customer;
        QString courier;
    };

    Environment m_env;
    std::optional<Read_Order> m_read;
    // What Read_Ahead found: every order asked for has an entry, empty when it was not found.
    QHash<qint32, std::vector<QVariant>> m_aheadRows;
    QHash<qint32, QStringList> m_aheadDetails;
};
