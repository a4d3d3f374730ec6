#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Independent readers of an archive: Info-ZIP's "unzip -t" and Python's zipfile, both started
// with argument lists.
namespace zipcheck {

struct Result {
    int exitCode = -1;
    QByteArray output;
};

inline Result run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(-1))
        return {};
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

inline Result unzipTest(const QString& archive)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
}

// Python's view of the archive: testzip's answer and per entry name, size, method, flags and
// the contents in hex.
inline QJsonObject pythonView(const QString& archive)
{
    static const char* script = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    out = {"testzip": z.testzip(), "entries": []}
    for i in z.infolist():
        out["entries"].append({"name": i.filename, "size": i.file_size, "csize": i.compress_size,
            "method": i.compress_type, "flags": i.flag_bits, "crc": i.CRC,
            "data": z.read(i).hex()})
print(json.dumps(out))
)";
    // The system interpreter starts faster than a version manager's shim in front of it.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    const Result r = run(python, {QStringLiteral("-c"), QString::fromUtf8(script), archive});
    EXPECT_EQ(r.exitCode, 0) << r.output.constData();
    return QJsonDocument::fromJson(r.output).object();
}

inline quint32 le16(const QByteArray& b, qint64 at)
{
    return quint8(b[at]) | (quint32(quint8(b[at + 1])) << 8);
}
inline quint32 le32(const QByteArray& b, qint64 at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// Walks the central directory and checks that each local header repeats its central header's
// fields and name byte for byte. Returns the number of entries walked.
inline int expectHeadersAgree(const QByteArray& zip)
{
    const qint64 eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    EXPECT_GE(eocd, 0);
    if (eocd < 0)
        return 0;
    const int count = int(le16(zip, eocd + 10));
    qint64 at = le32(zip, eocd + 16);
    EXPECT_EQ(at + le32(zip, eocd + 12), eocd);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(le32(zip, at), 0x02014B50u);
        const qint64 local = le32(zip, at + 42);
        EXPECT_EQ(le32(zip, local), 0x04034B50u);
        EXPECT_EQ(zip.mid(local + 4, 26), zip.mid(at + 6, 26)) << "entry " << i;
        const int nameLen = int(le16(zip, at + 28));
        EXPECT_EQ(zip.mid(local + 30, nameLen), zip.mid(at + 46, nameLen));
        EXPECT_EQ(le16(zip, local + 28), 0u); // no extra field
        EXPECT_EQ(le16(zip, at + 4), 20u);
        EXPECT_EQ(le16(zip, local + 6) & 0x0009u, 0u); // neither data descriptor nor encryption
        at += 46 + nameLen + le16(zip, at + 30) + le16(zip, at + 32);
    }
    return count;
}

} // namespace zipcheck
