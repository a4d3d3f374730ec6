#pragma once

#include <QString>

// What the save-as commands ask and say, without the dialogs: the save dialog of each kind of
// export (where it opens, which file type it offers), the chosen name completed with the
// type's suffix, and the message after the export. One thread.
namespace ExportLogic {

enum class Kind { Workbook, Csv, CommaText, TabText, Pdf };

struct SaveDialog {
    QString title;  // "Farklı Kaydet"
    QString folder; // where the dialog opens, with an empty file name
    QString filter; // the file type offered, e.g. "CSV Dosyaları (*.csv)"
    QString suffix; // added to a name chosen without one
};

// The user's documents folder; the home folder when there is none.
QString Documents_Folder();

// The save dialog of an export, opening in `folder`.
SaveDialog Save_Dialog(Kind kind, const QString& folder);
inline SaveDialog Save_Dialog(Kind kind)
{
    return Save_Dialog(kind, Documents_Folder());
}

// The chosen path with the type's suffix when it has none; "" (a cancelled dialog) stays "".
QString Target_Path(const SaveDialog& dialog, const QString& chosen);

struct Message {
    bool error = false;
    QString text; // "" when there is nothing to say: the dialog was cancelled
};
// What the window says after an export to `path` (`error`: the system's reason, may be ""):
// where the file was saved, or that it was not and why.
Message Result_Message(Kind kind, const QString& path, bool ok, const QString& error);

} // namespace ExportLogic
