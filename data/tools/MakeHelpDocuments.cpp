// Writes a help document of the help menu as a PDF file from its HTML page: the documents that
// ship beside the programs. Needs a font with the Turkish letters (fontconfig finds one).
//   make_help_documents PAGE.html DOCUMENT.PDF
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_documents PAGE.html DOCUMENT.PDF\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile page(source);
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_help_documents: cannot read %s\n", qPrintable(source));
        return 1;
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "make_help_documents: cannot write %s\n", qPrintable(target));
        return 1;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        pdf.setCreator(QStringLiteral("Ordolin"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
        document.print(&pdf);
    }
    if (!file.commit()) {
        std::fprintf(stderr, "make_help_documents: cannot write %s\n", qPrintable(target));
        return 1;
    }
    return 0;
}
