#pragma once

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

// Walks a waiter through the handheld pages of the server on 127.0.0.1:`port` in headless
// Chromium (HandheldWalk.py: login, table, item with its option, basket, execution) as `user`.
// Returns what the walk printed: "WALK-OK" at its end when every step passed, else where it
// stopped. Waits at most two minutes for the browser, another process.
inline QString Run_Handheld_Walk(quint16 port, const QString& user, const QString& password)
{
    for (const char* program : {"/usr/bin/chromedriver", "/usr/bin/chromium"})
        if (!QFile::exists(QString::fromLatin1(program)))
            return QString::fromLatin1(program) +
                   QStringLiteral(" is missing: scripts/deps.sh test installs chromium-driver and python3-selenium");
    QTemporaryDir profileFolder;
    QProcess walk;
    walk.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&walk, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&walk, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    walk.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(HANDHELD_WALK), QString::number(port), user, password, profileFolder.path()});
    guard.start(120 * 1000);
    loop.exec();
    if (walk.state() != QProcess::NotRunning) {
        walk.kill();
        walk.waitForFinished();
        return QString::fromUtf8(walk.readAll()) + QStringLiteral("\nthe walk took more than two minutes");
    }
    return QString::fromUtf8(walk.readAll());
}
