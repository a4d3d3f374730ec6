/*
 * Finds a PDF program in two passes over the desktop's own files. Find first collects entry ids
 * from the association lists and caches, strongest source first, then scans the applications
 * folders for entries that none of them named. Each candidate goes through Read_Entry and Usable
 * before its line is turned into a program and arguments, and the first that passes ends the
 * search. What depends on the process (folders, root, program lookup) comes in through
 * Environment, so the rest works on whatever folders it is given.
 */
#include "PdfViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

namespace PdfViewer {

namespace {

const QString kPdf = QStringLiteral("application/pdf");
// Desktop files are small; anything larger is not read.
constexpr qint64 kMaxFile = 1 << 20;

// A file that is missing, unreadable or too large gives empty bytes, which the callers parse as a
// file without entries, so one bad file does not stop the search.
QByteArray readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFile)
        return {};
    return f.read(kMaxFile);
}

// The lines "key=value" of one group of a key file.
QList<std::pair<QString, QString>> groupLines(const QByteArray& text, QLatin1StringView group)
{
    QList<std::pair<QString, QString>> out;
    bool inside = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Every header line sets this anew, so a group that occurs twice in a file is read
            // both times.
            inside = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        // Only the first "=" splits the line, so a value may hold more of them; a line that starts
        // with "=" has no key and is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inside && eq > 0)
            out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QStringList listValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The entries named for the PDF type in one group of the files, in the order found.
void namedIn(const QStringList& files, QLatin1StringView group, QStringList& ids)
{
    // `ids` keeps growing from call to call and an id already present keeps its place, so the
    // order of the calls is the order of preference.
    for (const QString& file : files)
        for (const auto& [key, value] : groupLines(readSmall(file), group))
            if (key == kPdf)
                for (const QString& id : listValue(value))
                    if (!ids.contains(id))
                        ids << id;
}

QString unescapeValue(const QString& value)
{
    // This undoes the escapes of the key file itself, before Exec_Arguments undoes those inside
    // quotes: `\\$` in the file becomes `\$` here and `$` there. A single backslash at the very
    // end is kept.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        out += c == QLatin1Char('s') ? QChar(u' ') : c == QLatin1Char('t') ? QChar(u'\t') : c;
    }
    return out;
}

} // namespace

Environment Environment::Of_Process()
{
    Environment env;
    env.Config_Dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    env.Data_Dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    env.Root = ::geteuid() == 0;
    env.Find_Executable = [](const QString& name) {
        if (QDir::isAbsolutePath(name))
            return QFileInfo(name).isExecutable() ? name : QString();
        return QStandardPaths::findExecutable(name);
    };
    return env;
}

std::optional<Desktop_Entry> Read_Entry(const QByteArray& text, const QString& id)
{
    // When a key is repeated, its last line wins. Keys are compared whole, so a key with a
    // language suffix does not replace the plain one.
    Desktop_Entry e;
    e.Id = id;
    bool application = false;
    for (const auto& [key, value] : groupLines(text, QLatin1StringView("Desktop Entry"))) {
        if (key == QLatin1String("Type"))
            application = value == QLatin1String("Application");
        else if (key == QLatin1String("Exec"))
            e.Exec = unescapeValue(value);
        else if (key == QLatin1String("TryExec"))
            e.Try_Exec = unescapeValue(value);
        else if (key == QLatin1String("Terminal"))
            e.Terminal = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            e.Hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Categories"))
            e.Web_Browser = listValue(value).contains(QLatin1String("WebBrowser"));
        else if (key == QLatin1String("MimeType"))
            e.Mime_Types = listValue(value);
    }
    if (!application || e.Exec.isEmpty())
        return std::nullopt;
    return e;
}

QStringList Exec_Arguments(const QString& exec, const QString& file)
{
    // Splits `exec` first and puts the file in afterwards, so a path with blanks stays one
    // argument: `view -t "a b" %f` with `/tmp/my x.pdf` gives `view`, `-t`, `a b` and `/tmp/my
    // x.pdf`. Inside quotes a percent sign is plain text and a backslash takes the next character
    // as it is.
    QStringList args;
    QString current;
    // Tells an argument that has begun from the gap between two, so that several blanks in a row
    // add nothing.
    bool started = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec[++i];
            else
                current += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = started = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (started)
                args << current;
            current.clear();
            started = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == QLatin1Char('%'))
                current += code;
            else if (QStringLiteral("fFuU").contains(code))
                current += file;
            started = true;
        } else {
            current += c;
            started = true;
        }
    }
    // A quote left open makes the whole line invalid; Usable sees the empty list and refuses the
    // entry.
    if (quoted)
        return {};
    if (started)
        args << current;
    // A dropped code that stood alone, such as `%i`, leaves an empty argument behind, which the
    // program must not receive.
    args.removeAll(QString());
    return args;
}

bool Usable(const Desktop_Entry& entry, const Environment& env)
{
    if (entry.Hidden || entry.Terminal || (env.Root && entry.Web_Browser))
        return false;
    // Only the first argument, the program, is looked up here, so any file name will do.
    const QStringList args = Exec_Arguments(entry.Exec, QStringLiteral("x.pdf"));
    if (args.isEmpty() || !env.Find_Executable || env.Find_Executable(args.first()).isEmpty())
        return false;
    return entry.Try_Exec.isEmpty() || !env.Find_Executable(entry.Try_Exec).isEmpty();
}

std::optional<Command> Find(const Environment& env, const QString& file)
{
    QStringList lists;
    for (const QString& dir : env.Config_Dirs)
        lists << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& dir : env.Data_Dirs)
        lists << QDir(dir).filePath(QStringLiteral("applications/mimeapps.list"));
    QStringList ids;
    // A default named in the last file still comes before an added association in the first,
    // because each group is read through all files before the next group.
    namedIn(lists, QLatin1StringView("Default Applications"), ids);
    namedIn(lists, QLatin1StringView("Added Associations"), ids);
    QStringList caches;
    for (const QString& dir : env.Data_Dirs)
        caches << QDir(dir).filePath(QStringLiteral("applications/mimeinfo.cache"));
    namedIn(caches, QLatin1StringView("MIME Cache"), ids);

    // An entry id is the file of the first data folder that has it.
    auto entryOf = [&env](const QString& id) -> std::optional<Desktop_Entry> {
        // The search ends at the first folder that has the file, even if the entry is then
        // refused, so a user's copy marked Hidden also hides the system's entry of the same name.
        for (const QString& dir : env.Data_Dirs) {
            const QString path = QDir(dir).filePath(QStringLiteral("applications/") + id);
            if (QFileInfo(path).isFile())
                return Read_Entry(readSmall(path), id);
        }
        return std::nullopt;
    };
    auto command = [&](const Desktop_Entry& e) -> std::optional<Command> {
        if (!Usable(e, env))
            return std::nullopt;
        // Usable has already found a program in this line, so the list holds at least the one
        // argument that takeFirst needs.
        QStringList args = Exec_Arguments(e.Exec, file);
        // A line without a file code takes the file last.
        static const QRegularExpression fileCode(QStringLiteral("%[fFuU]"));
        if (!e.Exec.contains(fileCode))
            args << file;
        const QString program = env.Find_Executable(args.takeFirst());
        return Command{program, args};
    };
    for (const QString& id : ids)
        if (const auto e = entryOf(id))
            if (const auto c = command(*e))
                return c;
    // Without a cache: every entry that names the type.
    for (const QString& dir : env.Data_Dirs) {
        const QDir apps(QDir(dir).filePath(QStringLiteral("applications")));
        for (const QString& name : apps.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            // Names already in `ids` were tried above or in an earlier folder, and entryOf would
            // only find the same file again. Unlike the ids from the lists, an entry found here
            // must name the PDF type itself.
            if (ids.contains(name))
                continue;
            ids << name;
            const auto e = entryOf(name);
            if (e && e->Mime_Types.contains(kPdf))
                if (const auto c = command(*e))
                    return c;
        }
    }
    return std::nullopt;
}

} // namespace PdfViewer
