// Writes the default design of each print template type under its own file name into a folder:
// the templates the seeded settings name beside the programs.
//   make_print_templates FOLDER
#include "PrintTemplate.h"

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_print_templates FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int type = 1; type <= 7; ++type) {
        const QString path = folder.filePath(PrintTemplate::Default_File_Name(type));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(PrintTemplate::Write(PrintTemplate::Default_Design(type))) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "make_print_templates: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
