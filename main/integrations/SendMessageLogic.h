#pragma once
// The bulk message wizard without its window: the recipient list built from the customer
// cards, its edits, the SMS text and originator rules, the SMS run in batches of 32 numbers
// that stops at the first refused batch, the e-mail run that sends to the active rows one by
// one and goes on after a failure, and the list's CSV and .xlsx files.
//
// Runs on the UI thread. Database errors are thrown as DbError.

#include "SmtpMailer.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Database;

struct Recipient_Row {
    bool Active = true;
    QString Address;     // the number formatted for display, or the e-mail address
    QString Name;
    bool Valid = true;   // a hand-typed address that passed its check (drawn blue, else red)
};

class SendMessageLogic
{
public:
    enum Kind { Sms = 0, Email = 1 };
    enum Target { All = 0, NoOrder30 = 1, NoOrder60 = 2, Region = 3 };
    static constexpr int kBatch = 32;
    static constexpr int kSmsLength = 160;
    static constexpr int kOriginatorLength = 11;

    // SMS: customers' numbers beginning with "05"; e-mail: customers' addresses; in number or
    // address order. Targets 1 and 2 keep customers without an order on or after `today` less
    // 30 or 60 days; target 3 those whose region code begins with `regionCode` (every
    // customer when it is empty).
    static std::vector<Recipient_Row> Build_Recipient_List(Database& db, Kind kind, Target target,
                                                           const QString& regionCode, const QDate& today,
                                                           const QString& displayMask, const QStringList& validMasks);
    // A typed address: numbers are reduced to their digits and checked against the masks,
    // e-mail addresses with the router's check. Valid rows become active, others passive.
    static void Edit_Address(Recipient_Row& row, Kind kind, const QString& text, const QString& displayMask,
                             const QStringList& validMasks);

    // Turkish letters to their plain Latin ones (the SMS text).
    static QString Fold_Turkish(const QString& text);
    // "Kalan :" and 160 less the length without trailing blanks (a blank before a number that
    // is not negative); `over` is set when the text is longer than 160 characters.
    static QString Counter_Text(const QString& text, bool* over = nullptr);
    // Upper-cased without Turkish letters, cut to 11 characters.
    static QString Fold_Originator(const QString& text);

    struct Sms_Run {
        qint16 Result = 0;        // of the last gateway call
        int Batches = 0;          // gateway calls made
        QString Status;           // "Gönderildi : n/n" or "Hata !"
        QString Error;            // the gateway's refusal, for the red text
    };
    using Sms_Progress = std::function<void(int row, const QString& status)>;
    // The SMS run one batch at a time, for a sender that answers later: Next_Batch gives the
    // next batch's recipients ("" once the run is over), Answered takes the gateway's result.
    class Sms_Walk
    {
    public:
        Sms_Walk(const std::vector<Recipient_Row>& rows, const QString& text);
        const QString& message() const { return m_message; }
        QString Next_Batch(const Sms_Progress& progress = {});
        // False when the batch was refused, which ends the run.
        bool Answered(qint16 result, const Sms_Progress& progress = {});
        // The run's outcome, with its status and error texts.
        Sms_Run Result() const;

    private:
        std::vector<Recipient_Row> m_rows;
        QString m_message;
        QString m_total;
        int m_next = 0;
        int m_before = 0;
        bool m_stopped = false;
        Sms_Run m_run;
    };
    // One gateway call per 32 active rows (and one for the rest); a refused batch ends the
    // run. `progress` gets the row index and the status text as the walk goes on.
    static Sms_Run Send_Bulk_SMS(const std::vector<Recipient_Row>& rows, const QString& text,
                                 const std::function<qint16(const QString& recipients, const QString& message)>& send,
                                 const Sms_Progress& progress = {});

    // "<HTML><BODY>" + the editor's text (its generator comment dropped, "&nbsp;" when
    // empty) + "</BODY></HTML>".
    static QString Wrap_Mail_Body(const QString& editorText);
    // Sends to every active row through `send` (which carries the subject and the wrapped body,
    // on one mailer for the whole run); each outcome goes in front of `log` (newest first). Returns
    // how many mails were accepted.
    static int Send_Bulk_Mail(const std::vector<Recipient_Row>& rows,
                              const std::function<Mail_Result(const QString& to)>& send,
                              const std::function<QDateTime()>& clock, QStringList& log,
                              const std::function<void(int row)>& progress = {});

    // The SMS list as CSV: every row, active or not, "name","digits" in RFC 4180 quoting, with
    // a leading apostrophe before a cell that a spreadsheet would take for a formula.
    static QByteArray List_Csv(const std::vector<Recipient_Row>& rows);
    // The whole list as a workbook: the header row in bold, every cell as text.
    static bool Save_List_Xlsx(const std::vector<Recipient_Row>& rows, const QString& path, QString* error = nullptr);
};
