// Every program ended by SIGTERM, SIGINT and SIGHUP closes as by its own close: the exit code
// its close gives, its close's log line, and an embedded database closed by the engine (its
// log emptied into the file and removed, as only a close does).
#include "ConnectionSettings.h"
#include "Database.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The embedded database a program starts on.
enum class Data {
    None,  // it uses none
    Fresh, // none yet: the program makes it
    Made,  // made by the main program's start, not yet set up by its first-run wizard
    SetUp, // set up as after the wizard
};

struct Kind {
    const char* name;
    QString program; // a name other than the binary's is a link to it (a run mode)
    QString binary;
    QStringList args;
    QString log;             // the program's log in the documents folder; empty: none
    QByteArray readyLine;    // in the log once it serves; empty: none
    QByteArray closeLine;    // in the log after its own close; empty: none
    int code;                // what its own close gives
    Data data;
};

// Whether the process catches the three stop signals (its handlers are installed).
bool catchesStops(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) {
            const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
            const quint64 wanted = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGHUP - 1));
            return (caught & wanted) == wanted;
        }
    return false;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class StopSignalsTest : public testing::TestWithParam<int>
{
protected:
    QTemporaryDir home;

    QString path(const QString& name) const { return QDir(home.path()).filePath(name); }

    QProcessEnvironment environment()
    {
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("ORDOLIN_STARTER_RESTARTS"));
        return env;
    }

    // A program's log (PRAVIK.LOG) in the documents folder.
    QByteArray logText(const QString& log) const
    {
        QFile f(path(QStringLiteral("Documents/Ordolin/Logs/") + log));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Both programs' settings name one embedded database file in the home folder.
    void writeSettings()
    {
        SettingsStore settings(path(QStringLiteral("config/Marvane Software/Ordolin.ini")));
        settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"), path(QStringLiteral("ORDOLIN.MDB")));
        settings.setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("ORDOLIN Database"), path(QStringLiteral("ORDOLIN.MDB")));
        settings.setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("HttpPort"), QString::number(freePort()));
    }
};

std::vector<Kind> kinds()
{
    const QString viewerReport = QStringLiteral(VIEWER_FIXTURES "/SALES.TXT");
    return {
        {"Pravik at its first-run wizard", QStringLiteral("Pravik"), QStringLiteral(PRAVIK_BINARY), {},
         QStringLiteral("PRAVIK.LOG"), "PROGRAM STARTED", "", 0, Data::Fresh},
        {"Pravik at its login", QStringLiteral("Pravik"), QStringLiteral(PRAVIK_BINARY), {}, QStringLiteral("PRAVIK.LOG"),
         "PROGRAM STARTED", "", 0, Data::SetUp},
        {"TavloConsole at its login", QStringLiteral("TavloConsole"), QStringLiteral(PRAVIK_BINARY), {},
         QStringLiteral("TAVLOCONSOLE.LOG"), "PROGRAM STARTED", "", 0, Data::SetUp},
        {"Relayon (order services)", QStringLiteral("Relayon"), QStringLiteral(PRAVIK_BINARY), {}, QStringLiteral("RELAYON.LOG"),
         "PROGRAM STARTED", "", 0, Data::Fresh},
        {"Tavlo HS", QStringLiteral("Tavlo"), QStringLiteral(TAVLO_BINARY), {QStringLiteral("HS")}, QStringLiteral("TAVLO.LOG"),
         "PROGRAM STARTED", "", 0, Data::Made},
        {"Tavlo DI", QStringLiteral("Tavlo"), QStringLiteral(TAVLO_BINARY), {QStringLiteral("DI")}, QStringLiteral("TAVLO.LOG"),
         "PROGRAM STARTED", "PROGRAM TERMINATED BY USER", 0, Data::Made},
        {"Tavlo DO", QStringLiteral("Tavlo"), QStringLiteral(TAVLO_BINARY), {QStringLiteral("DO")}, QStringLiteral("TAVLO.LOG"),
         "PROGRAM STARTED", "PROGRAM TERMINATED BY USER", 0, Data::Made},
        {"Tavlo DO DI HS", QStringLiteral("Tavlo"), QStringLiteral(TAVLO_BINARY),
         {QStringLiteral("DO"), QStringLiteral("DI"), QStringLiteral("HS")}, QStringLiteral("TAVLO.LOG"), "PROGRAM STARTED",
         "PROGRAM TERMINATED BY USER", 0, Data::Made},
        {"Tabloman", QStringLiteral("Tabloman"), QStringLiteral(TABLOMAN_BINARY), {}, {}, {}, {}, 0, Data::None},
        {"Raporix", QStringLiteral("Raporix"), QStringLiteral(RAPORIX_BINARY), {viewerReport}, {}, {}, {}, 0, Data::None},
        {"PRVUpdater", QStringLiteral("PRVUpdater"), QStringLiteral(PRVUPDATER_BINARY), {QStringLiteral("Pravik")}, {}, {}, {}, 0,
         Data::None},
    };
}

TEST_P(StopSignalsTest, EachStopSignalClosesTheProgramAsItsOwnClose)
{
    const Kind k = kinds()[size_t(GetParam())];
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(home.isValid());
    writeSettings();
    QString program = k.binary;
    if (QFileInfo(k.binary).fileName() != k.program) {
        program = path(k.program);
        ASSERT_TRUE(QFile::link(k.binary, program));
    }
    // The database made by a start of the main program's order services (no login, no
    // wizard), which a stop then ends, and set up as its wizard does.
    if (k.data == Data::Made || k.data == Data::SetUp) {
        QProcess maker;
        maker.setProcessEnvironment(environment());
        const QString relayon = path(QStringLiteral("Relayon"));
        ASSERT_TRUE(QFile::link(QStringLiteral(PRAVIK_BINARY), relayon));
        maker.start(relayon, {});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catchesStops(maker.processId()) && logText(QStringLiteral("RELAYON.LOG")).contains("PROGRAM STARTED"); }, 60000))
            << "the database is made";
        ::kill(pid_t(maker.processId()), SIGTERM);
        ASSERT_TRUE(maker.waitForFinished(60000));
    }
    if (k.data == Data::SetUp)
        Database::open(ConnectionSettings::embedded(path(QStringLiteral("ORDOLIN.MDB"))))
            ->execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = 'TRUE' WHERE PRF_Sequence = 2"));

    const std::pair<int, const char*> stops[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [number, signalName] : stops) {
        SCOPED_TRACE(signalName);
        const int closesBefore = k.closeLine.isEmpty() ? 0 : int(logText(k.log).count(k.closeLine));
        const int readyBefore = k.readyLine.isEmpty() ? 0 : int(logText(k.log).count(k.readyLine));
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, k.args);
        ASSERT_TRUE(p.waitForStarted(60000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.state() != QProcess::Running
                    || (catchesStops(p.processId()) && (k.readyLine.isEmpty() || logText(k.log).count(k.readyLine) > readyBefore));
            },
            60000))
            << "the program serves and handles the stop signals";
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().toStdString();
        if (k.data != Data::None)
            EXPECT_TRUE(QFile::exists(path(QStringLiteral("ORDOLIN.MDB-wal")))) << "the database is open";
        ASSERT_EQ(::kill(pid_t(p.processId()), number), 0);
        ASSERT_TRUE(p.waitForFinished(60000)) << "the program ends";
        const QByteArray said = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(p.exitCode(), k.code) << said.toStdString();
        if (k.data != Data::None)
            for (const char* suffix : {"-wal", "-shm"})
                EXPECT_FALSE(QFile::exists(path(QStringLiteral("ORDOLIN.MDB") + QLatin1String(suffix))))
                    << "the engine closed the database: " << suffix;
        if (!k.closeLine.isEmpty())
            EXPECT_EQ(logText(k.log).count(k.closeLine), closesBefore + 1) << logText(k.log).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StopSignalsTest, testing::Range(0, int(kinds().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name;
                             for (char c : std::string(kinds()[size_t(info.param)].name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace
