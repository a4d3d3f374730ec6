/*
 * Swaps a set of downloaded files into the program folder so that either the whole set takes
 * effect or the old files come back. Install() first stages each download beside its target, then
 * writes a journal, renames the files in one by one, and marks the journal as committed. Old files
 * wait under a hidden name until that mark is on disk. Recover() reads a journal left by an
 * install that was cut short and either finishes the clean-up or undoes the renames. Install()
 * calls it first, so two installs never mix.
 */
#include "UpdateInstaller.h"

#include "UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace UpdateInstaller {

namespace {

// Starts with neither "+" nor "=", so it cannot be read as an entry.
constexpr char kCommitted[] = "COMMITTED";

// For "app" this is ".app.update-new" in the program folder itself, so the later rename never has
// to cross file systems.
QString staged(const QDir& dir, const QString& name)
{
    return dir.filePath(QStringLiteral(".") + name + QStringLiteral(".update-new"));
}
QString aside(const QDir& dir, const QString& name)
{
    return dir.filePath(QStringLiteral(".") + name + QStringLiteral(".update-old"));
}

// flush() hands Qt's buffer to the system and fsync() sends it on to the disk; the second would
// miss data still held by the first.
bool syncFile(QFile& f)
{
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Writes the journal: one entry per file, "+" and its name for a file that is new, "=" for one
// that replaces an old file; the committed mark first once every file is in place.
bool writeJournal(const QDir& dir, const QStringList& entries, bool committed)
{
    const QString path = dir.filePath(QLatin1StringView(kJournal));
    const QString temp = path + QStringLiteral(".tmp");
    // Written under a temporary name and renamed, so a reader finds either the previous journal or
    // the complete new one. The sync comes before the rename, or a crash could leave the real name
    // on unfinished content.
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text;
    if (committed)
        text += QByteArray(kCommitted) + '\n';
    for (const QString& e : entries)
        text += e.toUtf8() + '\n';
    if (f.write(text) != text.size() || !syncFile(f))
        return false;
    f.close();
    return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// std::rename replaces an existing target, where QFile::rename would refuse.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the download beside its target, flushed to disk, with the target's mode: moved when the
// work folder is on the same file system, copied otherwise.
bool stage(const QString& source, const QString& target, const QString& into)
{
    QFile::remove(into);
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(into).constData()) == 0) {
        // Opened just to get a handle to sync; the content is not changed.
        QFile moved(into);
        if (!moved.open(QIODevice::ReadWrite) || !syncFile(moved))
            return false;
    } else {
        QFile in(source);
        QFile out(into);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        char buffer[65536];
        while (true) {
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            if (out.write(buffer, n) != n)
                return false;
        }
        if (!syncFile(out))
            return false;
    }
    // An existing target passes on its mode, including an execute bit. A new file gets 0644.
    const QFileDevice::Permissions mode = QFileInfo::exists(target)
        ? QFile::permissions(target)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return QFile::setPermissions(into, mode);
}

// Staged files not yet renamed in go back to the work folder, so that a later try need not
// fetch them again.
void giveBack(const QDir& dir, const QString& workFolder, const QStringList& names)
{
    for (const QString& n : names)
        if (QFileInfo::exists(staged(dir, n)))
            renameOver(staged(dir, n), QDir(workFolder).filePath(n));
}

// Puts back what the entries' files were: an old file moved aside returns; a new file renamed in
// (its staged copy gone) is removed; staged copies are removed.
void undo(const QDir& dir, const QStringList& entries)
{
    for (const QString& e : entries) {
        // The first character is the kind, the rest the name. For "=app" the old file returns over
        // whatever is in place; if nothing was set aside, the target was never moved and stays.
        // For "+lib" a missing staged copy means it was already renamed in, so the target goes.
        // That test must come before the staged copy is removed below.
        const QString n = e.mid(1);
        const QString target = dir.filePath(n);
        if (e.startsWith(QLatin1Char('=')) && QFileInfo::exists(aside(dir, n)))
            renameOver(aside(dir, n), target);
        else if (e.startsWith(QLatin1Char('+')) && !QFileInfo::exists(staged(dir, n)))
            QFile::remove(target);
        QFile::remove(staged(dir, n));
    }
}

} // namespace

Result Install(const QString& programFolder, const QString& workFolder, const QStringList& names,
               const std::function<void(int)>& afterRename)
{
    Result result;
    const QDir dir(programFolder);
    Recover(programFolder);
    QStringList entries;
    // Checks the whole list before touching a file, since each name is joined to both folder
    // paths.
    for (const QString& n : names) {
        if (!UpdateSignature::isPlainName(n)) {
            result.failedName = n;
            return result;
        }
    }
    for (const QString& n : names) {
        const QFileInfo target(dir.filePath(n));
        entries << (target.exists() ? QStringLiteral("=") : QStringLiteral("+")) + n;
        // A folder or other non-file in the target's place is refused. No program file has moved
        // yet, so there is nothing to rename back on this path.
        if ((target.exists() && !target.isFile()) || !stage(QDir(workFolder).filePath(n), target.filePath(), staged(dir, n))) {
            result.failedName = n;
            giveBack(dir, workFolder, names);
            return result;
        }
    }
    // giveBack() must run before undo(), which deletes staged copies. The journal goes last, so a
    // crash in between still leaves Recover() something to work from.
    auto fail = [&](const QString& name) {
        result.failedName = name;
        giveBack(dir, workFolder, names);
        undo(dir, entries);
        QFile::remove(dir.filePath(QLatin1StringView(kJournal)));
        return result;
    };
    // Must be on disk before the first rename; without it an interrupted swap could not be undone.
    if (!writeJournal(dir, entries, false))
        return fail(QLatin1StringView(kJournal));
    for (int i = 0; i < entries.size(); ++i) {
        const QString n = entries[i].mid(1);
        const QString target = dir.filePath(n);
        // An old file takes two renames and its name is briefly absent between them; a new file
        // takes one.
        if ((entries[i].startsWith(QLatin1Char('=')) && !renameOver(target, aside(dir, n))) || !renameOver(staged(dir, n), target))
            return fail(n);
        if (afterRename)
            afterRename(i);
    }
    // The turning point: before this mark an interruption brings the old files back, after it the
    // new ones stay.
    if (!writeJournal(dir, entries, true))
        return fail(QLatin1StringView(kJournal));
    for (const QString& n : names) {
        QFile::remove(aside(dir, n));
        // Still there if staging had to copy; a moved download has already left the work folder.
        QFile::remove(QDir(workFolder).filePath(n));
    }
    QFile::remove(dir.filePath(QLatin1StringView(kJournal)));
    result.ok = true;
    return result;
}

// Returns whether a journal was found, not which way it was settled.
bool Recover(const QString& programFolder)
{
    const QDir dir(programFolder);
    QFile journal(dir.filePath(QLatin1StringView(kJournal)));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    QStringList entries;
    bool committed = false;
    for (const QByteArray& line : journal.readAll().split('\n')) {
        const QString e = QString::fromUtf8(line);
        if (line == kCommitted)
            committed = true;
        else if ((e.startsWith(QLatin1Char('+')) || e.startsWith(QLatin1Char('='))) && UpdateSignature::isPlainName(e.mid(1)))
            entries << e;
    }
    journal.close();
    // The new files are already in place, so only the old ones set aside remain to be deleted.
    if (committed) {
        for (const QString& e : entries)
            QFile::remove(aside(dir, e.mid(1)));
    } else {
        undo(dir, entries);
    }
    QFile::remove(journal.fileName());
    return true;
}

} // namespace UpdateInstaller
