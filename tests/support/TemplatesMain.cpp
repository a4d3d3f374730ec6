// Makes or drops the filled databases that every test program of one run clones:
//   test_templates make|drop <file>
// The file names them (see RunTemplates in TestDatabase.h).
#include "TestDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "make") != 0 && std::strcmp(argv[1], "drop") != 0)) {
        std::fprintf(stderr, "usage: test_templates make|drop <file>\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[2]);
    return std::strcmp(argv[1], "make") == 0 ? RunTemplates::make(file) : RunTemplates::drop(file);
}
