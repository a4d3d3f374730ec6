#pragma once

#include "TestDatabase.h"

#include <QProcess>
#include <QStringList>
#include <memory>

// Starting the child processes of the multi-program tests: the shared worker
// (tests/shared/SharedWorker.cpp) and the workers of other test folders.
namespace Worker {

// How a child finds the test's database.
inline QString databaseArg(const TestDatabase& t)
{
    return (t.engine() == Engine::Sqlite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + t.connectionString();
}

inline std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& args,
                                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(program, args);
    return p;
}

#ifdef SHARED_WORKER
inline std::unique_ptr<QProcess> start(const QStringList& args,
                                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return startProgram(QStringLiteral(SHARED_WORKER), args, env);
}
#endif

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
