#pragma once

#include "TestDatabase.h"

#include <QProcess>
#include <QStringList>
#include <memory>

// Starting the child processes of the multi-program tests (tests/shared/SharedWorker.cpp).
namespace Worker {

// How a child finds the test's database.
inline QString databaseArg(const TestDatabase& t)
{
    return (t.engine() == Engine::Sqlite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + t.connectionString();
}

inline std::unique_ptr<QProcess> start(const QStringList& args,
                                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(SHARED_WORKER), args);
    return p;
}

// Waits until the child prints a line that starts with `prefix`; false when it ends first or
// stays silent for `ms`.
inline bool waitForLine(QProcess& p, const QByteArray& prefix, int ms = 60000)
{
    while (true) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            if (line.startsWith(prefix))
                return true;
        }
        if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(ms))
            return p.canReadLine() && p.readLine().startsWith(prefix);
    }
}

} // namespace Worker
