#pragma once

#include "TestDatabase.h"

#include <QProcess>
#include <QStringList>
#include <memory>
#include <vector>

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

// Starts one child of `program` per argument list and waits until each prints `ready`, then lets
// them all go at once (one line on each one's input). Empty when a child did not get ready;
// `failure` then receives its error output.
inline std::vector<std::unique_ptr<QProcess>> startTogether(const QString& program, const QList<QStringList>& argLists,
                                                            QByteArray* failure = nullptr,
                                                            const QByteArray& ready = "READY")
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QStringList& args : argLists) {
        children.push_back(startProgram(program, args));
        if (!waitForLine(*children.back(), ready)) {
            if (failure)
                *failure = children.back()->readAllStandardError();
            return {};
        }
    }
    for (auto& c : children)
        c->write("\n");
    return children;
}

} // namespace Worker
