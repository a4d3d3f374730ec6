// Writes the expected pictures of the Render table (RenderCases.h) as PNG files into the folder
// given, from the plain reference computation: make_render_fixtures tests/image/render
// They were made once this way; the tests compare Render with them and check that the
// reference still makes them.
#include "RenderCases.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    for (const RenderCases::Case& c : RenderCases::Cases()) {
        const QString path = QString::fromLocal8Bit(argv[1]) + "/" + QString::fromStdString(c.name) + ".png";
        if (!RenderCases::ExpectedImage(c).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
