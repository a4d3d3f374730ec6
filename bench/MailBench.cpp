// 100 order mails to an SMTP sink on 127.0.0.1 (aiosmtpd, STARTTLS and login, the tests' peer):
// the e-mail router (the order, its lines and its courier read from an SQLite database, the
// HTML body and the encoded subject built, a new mailer per mail as the router does) against
// plain libcurl sending one fixed, ready-made message per mail over the same link. Both pay
// the TLS handshake and the login for every mail; rounds interleave.
//
// Needs python3-aiosmtpd and openssl (scripts/deps.sh test). Run from the release build:
//   bench_mail [rounds]

#include "Database.h"
#include "Interleaved.h"
#include "MailRouterLogic.h"
#include "ModulePreferences.h"
#include "SchemaBuilder.h"
#include "TestSmtpPeer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>

namespace {

// Both timed sides loop to this same count, so each ratio compares equal numbers of mails; the
// table's label spells the number out as text and has to change with it.
constexpr int kMails = 100;

// Read position within one message. It borrows the bytes, so the message must outlive the
// transfer, and each mail needs a new one because nothing rewinds the position.
struct Upload {
    const QByteArray* data;
    qsizetype at = 0;
};

// libcurl calls this until it returns 0, which ends the message. With 1000 bytes to send and room
// for 400 per call, it returns 400, 400, 200 and then 0.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    // Taking the smaller of what is left and what fits keeps the copy inside both buffers, and the
    // position can never pass the end.
    const size_t n = std::min(size_t(up->data->size() - up->at), size * count);
    std::memcpy(buffer, up->data->constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

// One mail with a fresh easy handle: what a minimal libcurl program does.
bool plainSend(const QByteArray& url, const QByteArray& ca, const QByteArray& message)
{
    // A new handle has no open connection to reuse, so every mail pays for its own handshake and
    // login.
    CURL* easy = curl_easy_init();
    Upload up{&message};
    // libcurl does not copy this list, so it is freed only after the transfer has ended.
    curl_slist* rcpt = curl_slist_append(nullptr, "<kurye@ornek.com.tr>");
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Demands TLS: the transfer fails rather than going on in plain text when STARTTLS is not
    // available.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(easy, CURLOPT_USERNAME, "kurye");
    curl_easy_setopt(easy, CURLOPT_PASSWORD, "s3cret!");
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, "<siparis@ornek.com.tr>");
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(easy, CURLOPT_READDATA, &up);
    // The option is read as a variadic argument, so the size must be passed as exactly curl_off_t.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    const CURLcode code = curl_easy_perform(easy);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(easy);
    return code == CURLE_OK;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1 round; no argument gives 5.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Pin_To_One_Core();

    TestSmtpPeer peer(QStringLiteral("starttls"));
    if (!peer.ready()) {
        std::fprintf(stderr, "SMTP peer: %s\n", qPrintable(peer.error()));
        return 1;
    }
    // Declared before the database, so it is destroyed after it: the file is closed before its
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::open(ConnectionSettings::embedded(dir.filePath(QStringLiteral("ORDOLIN.MDB"))));
    SchemaBuilder::createDatabase(*db);
    db->execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_EMail_Address) VALUES (5, ?, ?)"),
                {QStringLiteral("Ali Kurye"), QStringLiteral("kurye@ornek.com.tr")});
    db->execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES (1, ?, ?)"),
                {QStringLiteral("M.0001"), QStringLiteral("Işıl Öztürk")});
    // Order 10 ties the rows together: customer 1 and courier 5 from above, and the call and the
    // five lines below, which carry its number.
    db->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Porter_Employee, ORH_Order_Hour, "
                               "ORH_Order_Minute, ORH_Delivery_Address, ORH_PayMethod) VALUES (10, 1, 5, 12, 30, ?, 0)"),
                {QStringLiteral("Çiçek Sk. 5 Kat 2")});
    db->execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence) VALUES (1, ?, 10)"),
                {QStringLiteral("05321112233")});
    for (int i = 1; i <= 5; ++i) {
        db->execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description) VALUES (?, ?, ?)"),
                    {i, QStringLiteral("P%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
        db->execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                   "ORD_Qty_2, ORD_Unit_Price, ORD_Total_Price) VALUES (10, ?, ?, 1, 1, 12.5, 12.5)"),
                    {i, i});
    }

    ModulePreferences::Preferences prefs;
    // The port is known only once the peer runs, so it is taken from there and both sides reach
    // the same sink.
    const std::pair<int, QString> rows[] = {{203, QStringLiteral("127.0.0.1")}, {204, QStringLiteral("kurye")},
                                            {205, QStringLiteral("s3cret!")},   {209, QStringLiteral("siparis@ornek.com.tr")},
                                            {210, QStringLiteral("TRUE")},      {217, QString::number(peer.port())}};
    for (const auto& [n, v] : rows)
        prefs.Preferences_Cache.push_back({n, QString(), v});
    MailRouterLogic::Environment env;
    env.db = db.get();
    env.smtp.caFile = peer.caFile();
    MailRouterLogic router(env, prefs);
    if (!router.Start_Router()) {
        std::fprintf(stderr, "router start: %s\n", qPrintable(router.Last_Failure()));
        return 1;
    }

    const QByteArray url = QStringLiteral("smtp://127.0.0.1:%1").arg(peer.port()).toUtf8();
    const QByteArray ca = peer.caFile().toLocal8Bit();
    // Composed once, outside the timed loops, so the reference pays only for sending.
    const QByteArray message = SmtpMailer::Compose(QStringLiteral("siparis@ornek.com.tr"), QStringLiteral("kurye@ornek.com.tr"),
                                                   QStringLiteral("YENİ SİPARİŞ (10)"), QStringLiteral("<p>sipariş</p>"),
                                                   QDateTime::currentDateTime());
    int plainFailures = 0;
    bench::RatioTable table;
    table.add(bench::Compare(
        "100 order mails", rounds,
        [&] {
            // Failures do not stop the loop; they are read from the router's error lines after the
            // run.
            for (int i = 0; i < kMails; ++i)
                router.Route_Message(3, 10);
        },
        [&] {
            for (int i = 0; i < kMails; ++i)
                plainFailures += plainSend(url, ca, message) ? 0 : 1;
        }));
    table.print("E-mail router against plain libcurl", "router", "libcurl");
    // The sink's count covers both sides together. Failed mails show only here, as the exit code
    // stays 0, so read this line along with the ratio.
    std::printf("router errors: %lld, plain failures: %d, mails at the sink: %lld\n",
                static_cast<long long>(router.Error_Lines().size()), plainFailures,
                static_cast<long long>(peer.mails().size()));
    return 0;
}
