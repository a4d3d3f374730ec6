/*
 * Supplies the texts and paths around an export without opening a dialog or writing a file. The
 * private kindText table gives the filter, suffix and noun of a kind; Save_Dialog uses the first
 * two and Result_Message the third. Target_Path works on the SaveDialog made before, so the suffix
 * matches the filter that was offered.
 */
#include "ExportLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ExportLogic {

namespace {

struct KindText {
    const char* filter;
    const char* suffix;
    const char* what; // the saved thing, as the messages name it
};

KindText kindText(Kind kind)
{
    switch (kind) {
    case Kind::Workbook:
        return {"Excel Çalışma Sayfası (*.xlsx)", "xlsx", "Çalışma sayfası"};
    case Kind::Csv:
        return {"CSV Dosyaları (*.csv)", "csv", "CSV dosyası"};
    // Both text kinds share one filter and suffix, so the file name does not tell them apart.
    case Kind::CommaText:
    case Kind::TabText:
        return {"Txt Dosyaları (*.txt)", "txt", "Metin dosyası"};
    case Kind::Pdf:
        return {"PDF Dosyaları (*.pdf)", "pdf", "PDF dosyası"};
    }
    return {"", "", ""};
}

} // namespace

QString Documents_Folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform may name a folder that does not exist, hence the isDir test.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

SaveDialog Save_Dialog(Kind kind, const QString& folder)
{
    const KindText t = kindText(kind);
    return {QStringLiteral("Farklı Kaydet"), folder, QString::fromUtf8(t.filter), QString::fromUtf8(t.suffix)};
}

QString Target_Path(const SaveDialog& dialog, const QString& chosen)
{
    // With suffix "csv", "rapor" becomes "rapor.csv", while "rapor.v2" already has a suffix and
    // stays.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QLatin1Char('.') + dialog.suffix;
}

Message Result_Message(Kind kind, const QString& path, bool ok, const QString& error)
{
    if (path.isEmpty())
        return {};
    const QString what = QString::fromUtf8(kindText(kind).what);
    const QString file = QDir::toNativeSeparators(path);
    if (ok)
        return {false, what + QStringLiteral(" kaydedildi:\n") + file};
    return {true, what + QStringLiteral(" kaydedilemedi:\n") + file
                      + (error.isEmpty() ? QString() : QStringLiteral("\n") + error)};
}

} // namespace ExportLogic
