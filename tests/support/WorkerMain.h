#pragma once

#include "DbError.h"
#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

// The frame of the tests' child processes: lines to the test on standard output, and a main
// that runs one mode and prints a failure's text on standard error.
namespace Worker {

inline void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Runs `run` with the arguments after the program's name; a database failure or a program end
// gives 1.
inline int runMain(int argc, char** argv, const std::function<int(const QStringList&)>& run)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const ProgramEnd& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    }
    return 1;
}

} // namespace Worker
