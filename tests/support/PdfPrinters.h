#pragma once

#include "PrintTemplate.h"
#include "Printer_Access.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// Printers that write PDF files into a folder: the installed names are given, the dialog
// answers as told.
class Pdf_Printers final : public PrintForms::Printer_Access
{
public:
    explicit Pdf_Printers(QString folder, QStringList installed = {})
        : m_folder(std::move(folder)), installed(std::move(installed))
    {
    }
    QStringList Installed_Printers() override { return installed; }
    std::unique_ptr<QPrinter> Open(const QString& name) override
    {
        opened << name;
        return pdf(name);
    }
    std::unique_ptr<QPrinter> Current() override { return pdf(QStringLiteral("dialog")); }
    bool Ask(QPrinter&) override
    {
        ++asked;
        return answer;
    }

    QString m_folder;
    QStringList installed;
    QStringList opened;
    QStringList files;
    int asked = 0;
    bool answer = true;

private:
    std::unique_ptr<QPrinter> pdf(const QString& name)
    {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setPageSize(QPageSize(QPageSize::A4));
        const QString file = QDir(m_folder).filePath(QStringLiteral("%1-%2.pdf").arg(files.size()).arg(name));
        p->setOutputFileName(file);
        files << file;
        return p;
    }
};

// Writes the default design of a template type into a file; false when it cannot be written.
inline bool Write_Default_Design(const QString& path, int type)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(PrintTemplate::Write(PrintTemplate::Default_Design(type))) > 0;
}

// The default design of each print slot's template type, one file per slot in `folder`, set as
// the slots' template paths; false when one cannot be written.
template <class Slot_Settings>
bool Write_Slot_Designs(const QString& folder, Slot_Settings& settings)
{
    const int types[8] = {1, 2, 3, 5, 4, 7, 4, 4};
    for (size_t slot = 0; slot < 8; ++slot) {
        settings[slot].Template_Path = QDir(folder).filePath(QStringLiteral("slot%1.xml").arg(slot));
        if (!Write_Default_Design(settings[slot].Template_Path, types[slot]))
            return false;
    }
    return true;
}

// A word of `pdftotext -bbox`, in millimetres from the page's top-left corner.
struct Pdf_Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

inline std::vector<Pdf_Word> pdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Pdf_Word> out;
    const double mm = 25.4 / 72;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.push_back({text, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                       m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm});
    }
    return out;
}

inline const Pdf_Word* findWord(const std::vector<Pdf_Word>& words, const QString& text)
{
    for (const Pdf_Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// The first page as a grey image at `dpi`.
inline QImage pdfPage(const QString& file, int dpi)
{
    QTemporaryDir dir;
    QProcess p;
    const QString base = dir.filePath(QStringLiteral("page"));
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"), file, base});
    p.waitForFinished(60000);
    return QImage(base + QStringLiteral(".pgm"));
}
