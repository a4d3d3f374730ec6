/*
 * Builds, edits, sends to and exports a list of message recipients. A list comes from one database
 * query, may be changed row by row, and then goes to an SMS run, a mail run or a file; the two
 * runs skip rows whose Active flag is off, while the two exports keep them. The sending itself is
 * a function handed in by the caller. Sms_Walk holds the position of an SMS run, and its
 * Next_Batch and Answered have to be called in turn; Send_Bulk_SMS is the same walk driven in one
 * loop.
 */
#include "SendMessageLogic.h"

#include "Database.h"
#include "MailRouterLogic.h"
#include "ModuleGeneral.h"
#include "ModuleKobiKom.h"
#include "PhoneDisplay.h"
#include "Spreadsheet.h"

namespace {

// Trims the end only: blanks in front of the text still count towards the SMS length.
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Each letter of `from` becomes the letter at its place in `to`; the others stay, upper-cased
// when asked.
QString replaceLetters(const QString& text, const QString& from, const QString& to, bool upper)
{
    QString out = text;
    for (QChar& c : out) {
        // The position found in `from` indexes `to` directly, so both strings need the same length
        // and order.
        const qsizetype i = from.indexOf(c);
        c = i >= 0 ? to[i] : (upper ? c.toUpper() : c);
    }
    return out;
}

// The apostrophe goes in before the quoting, so it lands inside the quotes: =1+1 becomes "'=1+1",
// and a"b becomes "a""b".
QString csvCell(QString value)
{
    // A spreadsheet reads these first characters as the start of a formula.
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(u'\'');
    value.replace(u'"', QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

} // namespace

// The SMS list joins customers to their numbers, so a customer with two numbers gives two rows and
// one without a number gives none. Equal addresses are not merged.
std::vector<Recipient_Row> SendMessageLogic::Build_Recipient_List(Database& db, Kind kind, Target target,
                                                                  const QString& regionCode, const QDate& today,
                                                                  const QString& displayMask,
                                                                  const QStringList& validMasks)
{
    // Both queries put the address in the third column, which lets one loop read either. The mail
    // query's "1 = 1" gives the conditions added below a WHERE to follow.
    QString sql = kind == Sms ? QStringLiteral("SELECT CST_Sequence, CST_Name, CLI_Phone_Number FROM CUSTOMERS, CLIDATA "
                                               "WHERE CUSTOMERS.CST_Sequence = CLIDATA.CLI_Customer_Sequence")
                              : QStringLiteral("SELECT CST_Sequence, CST_Name, CST_EMail_Address FROM CUSTOMERS WHERE 1 = 1");
    QVariantList binds;
    if (target == Region && !regionCode.isEmpty()) {
        sql += QStringLiteral(" AND ") + SqlDialect::likeClause(QStringLiteral("CST_Region_Code"));
        binds << SqlDialect::likePattern(regionCode, false, true);
    } else if (target == NoOrder30 || target == NoOrder60) {
        // An order dated exactly on the limit still excludes the customer: with today 31 March and
        // 30 days the limit is 1 March, and an order of 1 March counts as recent.
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                              "AND ORDERS_H.ORH_Action_Date >= ?)");
        binds << db.dialect().bindDate(today.addDays(target == NoOrder30 ? -30 : -60));
    }
    sql += kind == Sms ? QStringLiteral(" ORDER BY CLI_Phone_Number, CST_Sequence")
                       : QStringLiteral(" ORDER BY CST_EMail_Address, CST_Sequence");
    std::vector<Recipient_Row> rows;
    QSqlQuery q = db.query(sql, binds);
    while (q.next()) {
        const QString address = q.value(2).toString().trimmed();
        // The prefix is tested on the stored text before it is formatted, so a number stored with
        // a country code in front is left out. Mail addresses are not checked here; their rows
        // keep Valid at its default, true.
        if (address.isEmpty() || (kind == Sms && !address.startsWith(QLatin1String("05"))))
            continue;
        Recipient_Row row;
        row.Name = q.value(1).toString();
        row.Address = kind == Sms ? Phone_Display_Text(address, displayMask, validMasks) : address;
        rows.push_back(row);
    }
    return rows;
}

void SendMessageLogic::Edit_Address(Recipient_Row& row, Kind kind, const QString& text, const QString& displayMask,
                                    const QStringList& validMasks)
{
    if (kind == Email) {
        row.Address = text.trimmed();
        row.Valid = MailRouterLogic::IsValidEmailAddress(row.Address);
    } else {
        QString digits = ModuleGeneral::Phone_Digits(text);
        QString formatted;
        row.Valid = ModuleGeneral::Format_Phone_Number(digits, formatted, displayMask, validMasks);
        // Text that fails the check is kept as typed, so it stays visible in the list for
        // correction.
        row.Address = row.Valid ? formatted : text;
    }
    // The check overrides the earlier flag in both directions: a row that was switched off becomes
    // active again when its new address passes.
    row.Active = row.Valid;
}

// The replacement is one letter for one, so the length, and with it the remaining count, does not
// change. Other letters keep their case.
QString SendMessageLogic::Fold_Turkish(const QString& text)
{
    return replaceLetters(text, QStringLiteral("ĞÜŞİÖÇğüşıöç"), QStringLiteral("GUSIOCgusioc"), false);
}

QString SendMessageLogic::Counter_Text(const QString& text, bool* over)
{
    const int left = kSmsLength - int(rightTrimmed(text).size());
    // The limit is tested on the untrimmed text, as the walk cuts that text at 160 too. With 158
    // letters and 5 trailing blanks the counter shows 2 left, yet `over` is set because 163 is
    // above 160.
    if (over)
        *over = text.size() > kSmsLength;
    // 150 characters give "Kalan : 10", and 165 give "Kalan :-5", where the minus sign takes the
    // place of the blank.
    return QStringLiteral("Kalan :") + (left >= 0 ? QStringLiteral(" ") : QString()) + QString::number(left);
}

// For example "şiş kebap ev" becomes "SIS KEBAP EV", 12 characters, and is cut to "SIS KEBAP E".
QString SendMessageLogic::Fold_Originator(const QString& text)
{
    return replaceLetters(text, QStringLiteral("ğĞüÜşŞiİıöÖçÇ"), QStringLiteral("GGUUSSIIIOOCC"), true)
        .left(kOriginatorLength);
}

// The walk keeps its own copy of the rows, so edits to the caller's list during a run change
// neither the recipients nor the positions. The total counts passive rows too.
SendMessageLogic::Sms_Walk::Sms_Walk(const std::vector<Recipient_Row>& rows, const QString& text)
    : m_rows(rows)
    , m_message(text.left(kSmsLength))
    , m_total(QString::number(rows.size()))
{
}

QString SendMessageLogic::Sms_Walk::Next_Batch(const Sms_Progress& progress)
{
    QString recipients;
    // A refused run answers like a finished one, with an empty string, so a caller needs one end
    // test.
    if (m_stopped)
        return recipients;
    int collected = 0;
    for (; m_next < int(m_rows.size()); ++m_next) {
        const int i = m_next;
        if (!m_rows[size_t(i)].Active)
            continue;
        if (progress)
            progress(i, QStringLiteral("Gönderiliyor : ") + QString::number(i) + u'/' + m_total);
        recipients += ModuleKobiKom::Recipient_Element(m_rows[size_t(i)].Address);
        // With 70 active rows the batches end at indexes 31 and 63, and a third one carries the
        // remaining 6. With exactly 64 the third call finds nobody and returns the empty string
        // that ends the run.
        if (++collected == kBatch) {
            m_before = i;
            // The return skips the loop's own increment; without this step the next batch would
            // begin with the number just collected.
            ++m_next;
            return recipients;
        }
    }
    // After the last batch this is the row count, not an index, so the text reads "70/70" and the
    // progress function receives 70 as its row.
    m_before = int(m_rows.size());
    return recipients;
}

// Call it once for each non-empty batch, before asking for the next. Zero means accepted; a
// refused batch is counted in Batches as well.
bool SendMessageLogic::Sms_Walk::Answered(qint16 result, const Sms_Progress& progress)
{
    m_run.Result = result;
    ++m_run.Batches;
    m_stopped = result != 0;
    if (!m_stopped && progress)
        progress(m_before, QStringLiteral("Gönderildi : ") + QString::number(m_before) + u'/' + m_total);
    return !m_stopped;
}

// Judges by the last answer alone, so it describes the run once Next_Batch has returned an empty
// string or Answered has returned false. Result starts at 0, so a walk that made no call takes the
// success text.
SendMessageLogic::Sms_Run SendMessageLogic::Sms_Walk::Result() const
{
    Sms_Run run = m_run;
    if (run.Result != 0) {
        run.Status = QStringLiteral("Hata !");
        run.Error = QStringLiteral("SMS servisi olumsuz yanıt verdi\n\nSunucu Mesajı : \n\n") + QString::number(run.Result)
            + QStringLiteral(" : ") + ModuleKobiKom::SMS_Result_Text(run.Result);
    } else {
        run.Status = QStringLiteral("Gönderildi : ") + m_total + u'/' + m_total;
    }
    return run;
}

SendMessageLogic::Sms_Run SendMessageLogic::Send_Bulk_SMS(
    const std::vector<Recipient_Row>& rows, const QString& text,
    const std::function<qint16(const QString& recipients, const QString& message)>& send, const Sms_Progress& progress)
{
    Sms_Walk walk(rows, text);
    for (QString recipients = walk.Next_Batch(progress); !recipients.isEmpty(); recipients = walk.Next_Batch(progress))
        if (!walk.Answered(send(recipients, walk.message()), progress))
            break;
    return walk.Result();
}

QString SendMessageLogic::Wrap_Mail_Body(const QString& editorText)
{
    QString body = editorText;
    if (body.startsWith(QLatin1String("<!-- Generated"))) {
        const qsizetype end = body.indexOf(QLatin1String("-->"));
        // Skips the three characters of "-->". A comment that is not closed leaves no body at all,
        // which then becomes "&nbsp;" below.
        body = end >= 0 ? body.mid(end + 3) : QString();
    }
    if (body.isEmpty())
        body = QStringLiteral("&nbsp;");
    return QStringLiteral("<HTML><BODY>") + body + QStringLiteral("</BODY></HTML>");
}

int SendMessageLogic::Send_Bulk_Mail(const std::vector<Recipient_Row>& rows,
                                     const std::function<Mail_Result(const QString& to)>& send,
                                     const std::function<QDateTime()>& clock, QStringList& log,
                                     const std::function<void(int row)>& progress)
{
    int accepted = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const Recipient_Row& row = rows[size_t(i)];
        if (!row.Active)
            continue; // the operator took it out of the list
        if (progress)
            progress(i);
        const Mail_Result r = send(row.Address);
        // The time is taken after `send` returns, so it marks the outcome and not the start. An
        // empty `clock` falls back to the system time.
        const QString when = (clock ? clock() : QDateTime::currentDateTime()).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (r.accepted) {
            ++accepted;
            log.prepend(when + QStringLiteral(" - mesaj gönderildi -> ") + row.Address);
        } else {
            log.prepend(when + QStringLiteral(" - Mesaj Gönderilemedi ") + row.Address + QStringLiteral(" Hata: ")
                        + QString::number(r.number) + QStringLiteral(": ") + r.description);
        }
    }
    return accepted;
}

// There is no header line, and an empty list gives an empty array. The display formatting of the
// number is taken off again by Digits_Only.
QByteArray SendMessageLogic::List_Csv(const std::vector<Recipient_Row>& rows)
{
    QByteArray out;
    for (const Recipient_Row& row : rows)
        out += (csvCell(row.Name) + u',' + csvCell(ModuleKobiKom::Digits_Only(row.Address)) + QStringLiteral("\r\n")).toUtf8();
    return out;
}

bool SendMessageLogic::Save_List_Xlsx(const std::vector<Recipient_Row>& rows, const QString& path, QString* error)
{
    Spreadsheet::Writer writer(path);
    // The first two columns have blank headings. The rows below fill columns 1 to 3; column 0 and
    // the last two carry a heading cell only.
    const QStringList header{QString(), QString(), QStringLiteral("Adres / GSM No"), QStringLiteral("Kişi/müşteri"),
                             QStringLiteral("pOrdNo"), QStringLiteral("pCustNo")};
    for (int c = 0; c < header.size(); ++c)
        writer.writeText(0, c, header[c], true);
    for (int r = 0; r < int(rows.size()); ++r) {
        const Recipient_Row& row = rows[size_t(r)];
        // Row 0 holds the header, so list row r goes to sheet row r + 1.
        writer.writeText(r + 1, 1, row.Active ? QStringLiteral("Aktif") : QStringLiteral("Pasif"));
        writer.writeText(r + 1, 2, row.Address);
        writer.writeText(r + 1, 3, row.Name);
    }
    return writer.close(error);
}
