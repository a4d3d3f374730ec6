#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Puts downloaded files into the program folder all together or not at all. Each file is first
// written beside its target (flushed, with the mode of the file it replaces), a journal lists
// the names, the old files are moved aside and the new ones renamed in; any failure puts every
// old file back. An install that a kill cut short is undone by Recover at the next start.
// Used on one thread; never throws.
namespace UpdateInstaller {

// The journal in the program folder while an install runs.
inline constexpr char kJournal[] = ".update-journal";

struct Result {
    bool ok = false;
    QString failedName; // the file that could not be put in place
};

// Installs `names` (plain names) from `workFolder` into `programFolder`. On success the
// downloads are deleted from the work folder. `afterRename` (tests) is called after each
// file has been renamed in, with its index.
Result Install(const QString& programFolder, const QString& workFolder, const QStringList& names,
               const std::function<void(int)>& afterRename = {});

// Finishes or undoes what an interrupted install left: when every file was in place the old
// copies are removed, otherwise every old file is put back. True when there was anything.
bool Recover(const QString& programFolder);

} // namespace UpdateInstaller
