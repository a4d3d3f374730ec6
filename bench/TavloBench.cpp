// The point of sale's start-up and PIN login against the shared pieces they build on.
//
//   bench_tavlo [rounds] [--orders N] [--customers N] [--no-large] [--no-login]
//
// - Process start until the PIN panel is up (Tavlo's start-up, its floor window and the lock),
//   against bench_startup's child (the main program's shared start-up, INIT_PROJECT, without a
//   window), each in a child process, taking turns round by round: on a new embedded
//   database (each round a fresh folder) and on an existing one of N orders and N customers
//   (default 1,000,000 and 200,000, generated first), on SQLite and, under pg_virtualenv, on
//   PostgreSQL. The panel's 20-step slide that follows is not counted.
// - A PIN login among 50 employees with hashed PINs (the default rounds) and their fast
//   entries against one bare libcrypto PBKDF2 of the same PIN, salt and rounds, its key
//   compared with the stored one: the first employee's PIN, the last one's, and a wrong PIN
//   (no slow hash at all); and PasswordHash::verify alone against the same derivation. Every
//   result is checked and the failures counted.
// Every ratio is own / reference, median [min-max] over the rounds.
#include "BenchDatabase.h"
#include "FormDineOut.h"
#include "FormSplash.h"
#include "Interleaved.h"
#include "ModuleTavlo.h"
#include "PasswordHash.h"
#include "PinIndex.h"
#include "PinLogin.h"
#include "SchemaBuilder.h"
#include "SettingsStore.h"
#include "TavloContext.h"
#include "TavloShell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <openssl/evp.h>

namespace {

// Child: Tavlo's start until the PIN panel shows; exit code 0 on success.
int runChild(const QString& home, int argc, char** argv)
{
    QApplication app(argc, argv);
    TavloContext ctx;
    ctx.Program_Folder = QDir(home).filePath(QStringLiteral("prog"));
    ctx.Settings = SettingsStore(QDir(home).filePath(QStringLiteral("settings.ini")));
    TavloShell shell(ctx);
    ModuleTavlo::Startup_Hooks hooks;
    hooks.keepResponsive = [](TavloContext&) { QCoreApplication::processEvents(); };
    hooks.showSplash = [&shell](TavloContext&) { shell.Show_Start_Splash(); };
    const ModuleTavlo::Startup_Outcome out = ModuleTavlo::Run_Startup(ctx, hooks);
    if (!out.started) {
        std::fprintf(stderr, "%s\n", qPrintable(out.texts.join(QLatin1Char('\n'))));
        return 1;
    }
    FormDineOut window(shell);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(shell.isLocked() && shell.splash() && shell.splash()->isVisible())) {
        if (waited.elapsed() > 60000)
            return 2;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return 0;
}

double timeChild(const QString& program, const QStringList& args, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), QDir(home).filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return seconds;
}

// A home whose settings point both programs at the same database, with the picture archive.
QString makeHome(const QString& home, const benchdb::Place* place)
{
    return benchdb::Make_Home(home, place, {QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("Ordolin/Tavlo")},
                              {QStringLiteral("LOCAL.XML"), QStringLiteral("ImagesDB.arch")});
}

struct Programs {
    QString own = QCoreApplication::applicationFilePath();
    QString reference = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_startup"));
    double ownRun(const QString& home) const { return timeChild(own, {QStringLiteral("--child"), home}, home); }
    double referenceRun(const QString& home) const
    {
        return timeChild(reference, {QStringLiteral("--child"), home}, home);
    }
};

void compareNew(const Programs& programs, int rounds, bench::RatioTable& table)
{
    // Each start gets a folder of its own; making it is counted on both sides alike.
    table.add(bench::Compare(
        "new SQLite database: to PIN panel / INIT_PROJECT", rounds,
        [&] {
            QTemporaryDir dir;
            makeHome(dir.path(), nullptr);
            programs.ownRun(dir.path());
        },
        [&] {
            QTemporaryDir dir;
            makeHome(dir.path(), nullptr);
            programs.referenceRun(dir.path());
        },
        1));
}

void compareLarge(const Programs& programs, Engine engine, int rounds, long orders, long customers,
                  bench::RatioTable& table)
{
    const char* name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    benchdb::Place large(engine, QString(), QStringLiteral("LARGE.MDB"));
    {
        auto db = benchdb::open(large.location());
        SchemaBuilder::createDatabase(*db);
        std::printf("%s: %s\n", name, qPrintable(benchdb::durability(*db)));
        QElapsedTimer t;
        t.start();
        benchdb::generate(*db, orders, customers);
        std::printf("%s: generated %ld orders and %ld customers in %.1f s\n", name, orders, customers,
                    t.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    QTemporaryDir ownHome, refHome;
    makeHome(ownHome.path(), &large);
    makeHome(refHome.path(), &large);
    table.add(bench::Compare(QStringLiteral("%1, %2 orders: to PIN panel / INIT_PROJECT")
                                 .arg(QLatin1String(name))
                                 .arg(orders)
                                 .toStdString(),
                             rounds, [&] { programs.ownRun(ownHome.path()); },
                             [&] { programs.referenceRun(refHome.path()); }, 1));
}

void compareLogin(int rounds, bench::RatioTable& table)
{
    QTemporaryDir dir;
    auto db = Database::open(ConnectionSettings::embedded(QDir(dir.path()).filePath(QStringLiteral("pin.db"))));
    SchemaBuilder::createDatabase(*db);
    QString firstStored, lastStored;
    for (int e = 1; e <= 50; ++e) {
        // Stored as the employee card stores a password: the slow hash and its fast entry.
        const PinIndex::Stored_Password stored = PinIndex::Store(*db, QStringLiteral("%1").arg(1000 + e));
        if (e == 1)
            firstStored = stored.hash;
        if (e == 50)
            lastStored = stored.hash;
        db->execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Program_Password, "
                                   "EMP_PIN_Lookup) VALUES (?, ?, 1, ?, ?)"),
                    {e, QStringLiteral("Garson %1").arg(e), stored.hash, stored.entry});
    }
    // The reference: libcrypto's PBKDF2 of the PIN with the stored salt and rounds, its key
    // compared with the stored one; the wrong PIN's reference is the same one derivation.
    long failures = 0;
    const auto bareVerify = [&failures](const QByteArray& pin, const QString& stored, bool accepted) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        const QByteArray salt = QByteArray::fromBase64(parts.value(2).toLatin1());
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), parts.value(1).toInt(), EVP_sha256(), 32, key);
        const bool same = QByteArray(reinterpret_cast<const char*>(key), 32)
                          == QByteArray::fromBase64(parts.value(3).toLatin1());
        if (same != accepted)
            ++failures;
    };
    struct Case {
        const char* login;
        const char* verify; // nullptr: no verify-only row
        QString pin;
        QString stored;
        bool accepted;
    } cases[] = {{"PIN login, first of 50 / OpenSSL PBKDF2", "PasswordHash::verify / OpenSSL, first",
                  QStringLiteral("1001"), firstStored, true},
                 {"PIN login, last of 50 / OpenSSL PBKDF2", "PasswordHash::verify / OpenSSL, last",
                  QStringLiteral("1050"), lastStored, true},
                 {"PIN login, wrong PIN, 50 / OpenSSL PBKDF2", nullptr, QStringLiteral("0000"), lastStored, false}};
    // Every try a minute after the last: the wrong PINs never wait for their pause.
    static qint64 now = 1'700'000'000'000;
    for (const Case& c : cases) {
        PinLogin login(*db);
        login.Set_Clock({[] { return now; }, [] { return now += 61'000; }, [] { return QStringLiteral("bench"); }});
        const QByteArray pin = c.pin.toUtf8();
        table.add(bench::Compare(c.login, rounds, [&] {
            if ((login.Login(c.pin).status == PinLogin::Status::Accepted) != c.accepted)
                ++failures;
        }, [&] { bareVerify(pin, c.stored, c.accepted); }, 1));
        if (c.verify)
            table.add(bench::Compare(c.verify, rounds, [&] {
                if (PasswordHash::verify(c.pin, c.stored) != c.accepted)
                    ++failures;
            }, [&] { bareVerify(pin, c.stored, c.accepted); }, 1));
    }
    std::printf("PIN login: %ld wrong results (logins or reference keys)\n", failures);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--child"))
        return runChild(QString::fromLocal8Bit(argv[2]), argc, argv);
    QCoreApplication app(argc, argv);
    int rounds = 7;
    long orders = 1000000, customers = 200000;
    bool large = true, pin = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--orders"))
            orders = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--customers"))
            customers = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--no-large"))
            large = false;
        else if (args[i] == QLatin1String("--no-login"))
            pin = false;
        else
            rounds = std::max(1, args[i].toInt());
    }
    const Programs programs;
    bench::RatioTable table;
    compareNew(programs, rounds, table);
    if (large) {
        compareLarge(programs, Engine::Sqlite, rounds, orders, customers, table);
        if (qEnvironmentVariableIsSet("PGHOST"))
            compareLarge(programs, Engine::Postgres, rounds, orders, customers, table);
        else
            std::printf("PostgreSQL: skipped (no PGHOST)\n");
    }
    if (pin) {
        bench::Pin_To_One_Core();
        compareLogin(std::max(3, rounds / 2), table);
    }
    table.print("bench_tavlo", "Tavlo", "shared");
    return 0;
}
