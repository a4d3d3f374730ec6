/*
 * Exercises the ModuleWindows functions with GoogleTest against real local resources: temporary
 * folders, a TCP server on the loopback address and a small shell script in place of a browser.
 * The download tests start an HttpPeer, pass its url() to the download function and then inspect
 * the target file. The peer lives in the test's own thread, so it can answer only while the call
 * under test lets Qt process events there. A QCoreApplication has to exist, because the version
 * test asks it for the program's own path.
 */
#include "ModuleWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ModuleWindows;

TEST(Windows, TempFolderIsPrivateAndEndsWithSeparator)
{
    QTemporaryDir base;
    qputenv("TMPDIR", base.path().toUtf8());
    const QString folder = Get_Temp_Folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(folder.startsWith(base.path()));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask drops the owner's bits, so mode 0700 passes, while 0750 would leave ReadGroup and
    // ExeGroup set and fail.
    EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions());
    EXPECT_EQ(Get_Temp_Folder(), folder); // the same folder every time

    // A fixed name that is a link (planted by someone) is not used.
    QTemporaryDir base2;
    qputenv("TMPDIR", base2.path().toUtf8());
    const QString planted = QDir(base2.path()).filePath(QStringLiteral("ordolin-%1").arg(::geteuid()));
    ASSERT_TRUE(QFile::link(base.path(), planted));
    const QString other = Get_Temp_Folder();
    EXPECT_FALSE(other.isEmpty());
    // The separator is added because returned folders end with one; without it the two strings
    // would differ even if the link had been used.
    EXPECT_NE(other, planted + QLatin1Char('/'));
}

TEST(Windows, ParentFolder)
{
    EXPECT_EQ(Get_Parent_Folder(QStringLiteral("/opt/ordolin/Raporix")), QStringLiteral("/opt/ordolin"));
    EXPECT_EQ(Get_Parent_Folder(QStringLiteral("Raporix")), QString());
    // Both a bare name and an entry directly under the root give an empty string, not "." or "/".
    EXPECT_EQ(Get_Parent_Folder(QStringLiteral("/Raporix")), QString());
}

TEST(Windows, VersionBlock)
{
    File_Version_Info info;
    // A leftover value shows that a failed parse also clears the fields.
    info[0] = QStringLiteral("stale");
    EXPECT_FALSE(Parse_Version_Block("no block here", info));
    EXPECT_TRUE(info[0].isEmpty());
    // Built from parts, so that this test program does not carry a block itself.
    const QByteArray bytes = QByteArray("\x7f" "ELF....") + QByteArray("ORDOLIN-VERSION") + "-BLOCK:Marvane Software\n"
        "Pravik Sipariş Takibi\n5.1.0\nPravik\nMarvane Software\nPravik\nOrdolin\n5.1.0\n" + QByteArray(10, '\0');
    // The literal "\x7f" is closed before "ELF" because E is a hex digit and would be read as part
    // of the escape.
    ASSERT_TRUE(Parse_Version_Block(bytes, info));
    EXPECT_EQ(info[1], QStringLiteral("Pravik Sipariş Takibi"));
    EXPECT_EQ(info[2], QStringLiteral("5.1.0"));
    // Fields count from 0 after the marker's colon, one per line, so index 7 is the eighth and
    // last. The shortened copy below ends after index 5.
    EXPECT_EQ(info[7], QStringLiteral("5.1.0"));
    // Cut off in the middle: no block.
    EXPECT_FALSE(Parse_Version_Block(bytes.left(bytes.indexOf("Ordolin\n")), info));
    EXPECT_FALSE(Get_File_Version_Info(QStringLiteral("/nonexistent/file"), info));
    // The test program itself was not built with a block.
    EXPECT_FALSE(Get_File_Version_Info(QCoreApplication::applicationFilePath(), info));
}

namespace {

// A one-shot HTTP peer on 127.0.0.1 that answers every request with the given bytes.
class HttpPeer
{
public:
    explicit HttpPeer(QByteArray response) : m_response(std::move(response))
    {
        // Port 0 lets the system choose a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                // A request may arrive in several pieces, so they are collected until the blank
                // line that ends the headers. The buffer is not cleared afterwards, so use a new
                // peer for each exchange.
                if (m_request.contains("\r\n\r\n")) {
                    s->write(m_response);
                    // Pending bytes are still sent before the socket closes.
                    s->disconnectFromHost();
                }
            });
        });
    }
    // The path follows the port directly, so it must begin with a slash.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

} // namespace

TEST(Windows, DownloadWritesTheWholeFileOnlyOnSuccess)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("UPDATE.INFO"));
    {
        HttpPeer peer("HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nVERSION:5.2");
        EXPECT_TRUE(Download_Url_To_File(peer.url(QStringLiteral("/x")), target, 10000));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("VERSION:5.2"));
    }
    {
        // The five-byte body is complete, so only the status can make this download fail.
        HttpPeer peer("HTTP/1.0 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!");
        EXPECT_FALSE(Download_Url_To_File(peer.url(QStringLiteral("/x")), target, 10000));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("VERSION:5.2")); // the old file stays
    }
    {
        // The body breaks off before its announced length.
        HttpPeer peer("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
        // Only 7 of 1000 bytes arrive; a fresh name makes any leftover partial file visible.
        const QString other = dir.filePath(QStringLiteral("other"));
        EXPECT_FALSE(Download_Url_To_File(peer.url(QStringLiteral("/x")), other, 10000));
        EXPECT_FALSE(QFile::exists(other));
    }
    EXPECT_FALSE(Download_Url_To_File(QStringLiteral("file:///etc/passwd"), dir.filePath(QStringLiteral("p")), 1000));
}

TEST(Windows, BrowserWindowWaitsForTheProcess)
{
    QTemporaryDir dir;
    const QString stub = dir.filePath(QStringLiteral("browser"));
    QFile f(stub);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/seen\"\nsleep 0.3\n");
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Open_In_Chrome_App(QStringLiteral("file:///tmp/page.html"), {stub}), ChromeResult::Closed);
    QFile seen(dir.filePath(QStringLiteral("seen")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll().trimmed(), QByteArray("--app=file:///tmp/page.html"));
    EXPECT_EQ(Open_In_Chrome_App(QStringLiteral("x"), {QStringLiteral("no-such-browser-here")}), ChromeResult::NotInstalled);
    EXPECT_EQ(Chrome_Error_Text(ChromeResult::NotInstalled), QStringLiteral("Chrome web tarayıcısı yüklü değil."));
}
