/*
 * Runs the program's start and end, and holds the helpers the start needs: command-line modes, the
 * picture archive, database path and version checks. Run_Startup calls INIT_PROJECT, which fills
 * the shared TavloContext step by step, and turns a thrown refusal or error into a title and texts
 * for the caller. The steps depend on their order: folders come before pictures, the connection
 * before the schema upgrade, and the upgrade before preferences and the version check. The picture
 * archive is an SQLite file opened through a separate connection, so it never touches the
 * program's own one. Destruct_Project releases the item tree and the connection at the end.
 */
#include "ModuleTavlo.h"

#include "Database.h"
#include "ModuleDBConvert.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "ModuleSequencer.h"
#include "ModuleWindows.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "TavloAccounting.h"
#include "TavloContext.h"
#include "Texts.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ModuleTavlo {

namespace {

// A connection of its own for the archive, gone when this object goes.
class ArchiveConnection
{
public:
    ArchiveConnection(const QString& path, bool readOnly)
    {
        // Qt keeps connections in a global table by name, and adding a name already there replaces
        // the earlier connection. The counter gives each object its own name, so two archives can
        // be open side by side.
        static QAtomicInt counter;
        m_name = QStringLiteral("tavlo-icons-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Connect options count only when set before open(). Without the read-only option SQLite
        // would create an empty file for a path that does not exist.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw DbError(QStringLiteral("Resim arşivi açılamadı: %1 (%2)").arg(path, db.lastError().text()));
    }
    ~ArchiveConnection()
    {
        {
            // The inner block ends this handle before removeDatabase runs; Qt warns and leaves
            // queries unusable when a handle is still alive at removal. For the same reason
            // callers declare their queries after the ArchiveConnection, so that these are
            // destroyed first. The false argument only looks the connection up and does not open
            // it.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

// ---- Run modes ------------------------------------------------------------------------------

Run_Modes Parse_Command_Line(const QString& commandLine)
{
    // QString's upper-casing ignores the system locale, so "di" becomes "DI" under Turkish
    // settings too. The codes are searched anywhere in the line, so "/do /hs" sets two modes at
    // once.
    const QString line = Texts::rightTrimmed(commandLine).toUpper();
    Run_Modes m;
    m.Dine_Out_Mode = line.contains(QLatin1String("DO"));
    m.Dine_In_Mode = line.contains(QLatin1String("DI"));
    m.Server_Mode = line.contains(QLatin1String("HS"));
    if (!m.Dine_Out_Mode && !m.Dine_In_Mode && !m.Server_Mode)
        m.Dine_Out_Mode = true;
    // Must follow the default above: an empty line has already become dine-out there and so is not
    // dine-in only. "DI" alone gives true, "DI HS" gives false.
    m.Dine_In_Only = !m.Dine_Out_Mode && !m.Server_Mode;
    return m;
}

// ---- Files and folders ----------------------------------------------------------------------

QString Archive_File_Name(const QString& entryName)
{
    // Both separators count, whatever the platform. Without one, both searches give -1 and the
    // whole name is kept; for "a/b\c.bmp" the cut is 3 and "c.bmp" remains. Dropping the folders
    // keeps each picture directly inside the icon folder.
    const qsizetype cut = std::max(entryName.lastIndexOf(QLatin1Char('/')), entryName.lastIndexOf(QLatin1Char('\\')));
    const QString base = entryName.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    for (QChar ch : base)
        if (ch.unicode() < 32 || ch.unicode() == 127)
            return {};
    return base;
}

Extract_Result Extract_Icon_Archive(const QString& archivePath, const QString& tempFolder)
{
    // Two kinds of failure: a missing folder or an unreadable archive throws, while a single entry
    // with an unusable name or a failed write is listed in refused and the loop goes on.
    Extract_Result result;
    const QString folder = QDir(tempFolder).filePath(QLatin1String(kIconFolderName));
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("Klasör oluşturulamadı: %1").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    result.folder = folder + QLatin1Char('/');
    if (!QFileInfo::exists(archivePath))
        throw DbError(QStringLiteral("Resim arşivi bulunamadı: %1").arg(archivePath));
    ArchiveConnection archive(archivePath, true);
    QSqlQuery q(archive.db());
    // Rows are read once from first to last, so the driver need not keep earlier pictures in
    // memory.
    q.setForwardOnly(true);
    // The order decides between entries with the same file name: the one with the higher sequence
    // is written last and stays. Both are counted as written.
    if (!q.exec(QStringLiteral("SELECT IMG_Name, IMG_Ole FROM IMAGES ORDER BY IMG_Sequence")))
        throw DbError(QStringLiteral("Resim arşivi okunamadı: %1").arg(q.lastError().text()));
    while (q.next()) {
        const QString entry = q.value(0).toString();
        const QString name = Archive_File_Name(entry);
        if (name.isEmpty()) {
            result.refused << entry;
            continue;
        }
        const QByteArray bytes = q.value(1).toByteArray();
        QFile f(QDir(folder).filePath(name));
        // Truncating: an older, longer file of the same name keeps no tail.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
            ++result.written;
        else
            result.refused << entry;
    }
    return result;
}

QString Icon_Path(const QString& iconFolder, const QString& name)
{
    const QDir dir(iconFolder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    // Reached only when the exact spelling is absent, which matters on file systems that
    // distinguish case: "Logo.bmp" is then found as "logo.BMP".
    for (const QString& file : dir.entryList(QDir::Files))
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    // No match at all still returns a path, so a caller cannot take a non-empty result as proof
    // that the file exists.
    return exact;
}

void Write_Icon_Archive(const QString& archivePath, const QList<std::pair<QString, QByteArray>>& files)
{
    // An archive left from before would already hold the IMAGES table and make CREATE TABLE fail.
    QFile::remove(archivePath);
    ArchiveConnection archive(archivePath, false);
    QSqlDatabase db = archive.db();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IMAGES (IMG_Sequence SMALLINT PRIMARY KEY, IMG_Name VARCHAR(255), "
                               "IMG_Ole BLOB)")))
        throw DbError(q.lastError().text());
    // One transaction for all rows; otherwise SQLite would commit each insert separately, which is
    // much slower.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO IMAGES (IMG_Sequence, IMG_Name, IMG_Ole) VALUES (?, ?, ?)"));
    int sequence = 0;
    for (const auto& [name, bytes] : files) {
        // Numbers start at 1 and follow the list, so Extract_Icon_Archive reads the files back in
        // the same order.
        q.bindValue(0, ++sequence);
        q.bindValue(1, name);
        q.bindValue(2, bytes);
        if (!q.exec())
            throw DbError(q.lastError().text());
    }
    db.commit();
}

QString Read_Database_Path(const TavloContext& ctx)
{
    const QString own = QDir(ctx.Program_Folder).filePath(QStringLiteral("ORDOLIN.MDB"));
    const QString path = ModuleGeneral::Get_Database_Path(ctx);
    // A settings group without the value would otherwise open a database named "".
    if (path.isEmpty() || path.left(7).toUpper() == QLatin1String("(LOCAL)"))
        return own;
    return path;
}

bool Settings_Name_Open_Database(const TavloContext& ctx)
{
    // With no connection open there is nothing the settings could disagree with.
    if (!ctx.DB_Connection)
        return true;
    const QString server = ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("SQL Server Connection String"));
    const Database& db = *ctx.DB_Connection;
    if (db.engine() == Engine::Postgres)
        return !server.trimmed().isEmpty() && Texts::rightTrimmed(server) == ctx.SQL_Connection_String;
    // For an embedded database two things must hold: no server string is set, and both paths are
    // equal once made absolute, so a relative and a full spelling of one file match.
    return server.trimmed().isEmpty()
        && QFileInfo(Read_Database_Path(ctx)).absoluteFilePath() == QFileInfo(db.settings().embeddedPath).absoluteFilePath();
}

bool Is_First_Setup_Done(const TavloContext& ctx)
{
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    // The comparison is case-sensitive and looks at the beginning only: "YES" and "YES 1" count as
    // done, "yes" does not.
    return ctx.Settings.groupExists(group)
        && ctx.Settings.value(group, QStringLiteral("First Time Setup Complated")).startsWith(QLatin1String("YES"));
}

// ---- Database -------------------------------------------------------------------------------

QStringList Version_Refusal_Texts()
{
    // Windows line breaks, which Run_Startup replaces by spaces when it logs the text. Each list
    // element is the text of one box.
    const QString gap = QStringLiteral("\r\n\r\n");
    return {QStringLiteral("Mevcut veri tabanınız programın bu sürümü ile uyumlu değil.") + gap
                + QStringLiteral("Sizlere daha gelişmiş ürünler sunabilmek için, programlarımızda yaptığımız geliştirme "
                                 "çalışmaları sırasında bazen veri yapılarında değişiklikler yapmak ihtiyacı duyuyoruz.")
                + gap
                + QStringLiteral("Verilerinizi kullanabilmeniz için veri tabanınızda yer alan kayıtlarınızın yeni veri "
                                 "tabanı yapısına aktarılması gerekmektedir. Veri tabanınızın yükseltilebilmesi için "
                                 "lütfen bizimle irtibat kurun.")
                + gap + QStringLiteral("İletişim bilgilerimize ") + QStringLiteral("www.example.com")
                + QStringLiteral(" adresinden ulaşabilirsiniz"),
            QStringLiteral("Verilerinizi korumak için program sonlandırılacaktır.")};
}

bool Database_Version_Is_Current(const QString& preferenceOne)
{
    return preferenceOne == QLatin1String(SchemaBuilder::kSchemaTag);
}

QString Get_Prefered_Region(Database& db)
{
    // The literal for true comes from the dialect because the database engines write it
    // differently.
    const QVariant code =
        db.scalar(QStringLiteral("SELECT RGN_Code FROM REGIONS WHERE RGN_Prefered = ") + db.dialect().sqlTrue());
    // No preferred region and a preferred region with a NULL code both give the marker text, so
    // the result is never a null value.
    return code.isValid() && !code.isNull() ? code.toString() : QStringLiteral("NOPREFEREDREGION");
}

// ---- Start-up -------------------------------------------------------------------------------

void INIT_PROJECT(TavloContext& ctx, const Startup_Hooks& hooks)
{
    // Hooks are optional, hence the test before the call. The same lambda is handed to the schema
    // upgrade below.
    auto responsive = [&] {
        if (hooks.keepResponsive)
            hooks.keepResponsive(ctx);
    };
    // Run_Startup puts this text into its failure message, so one left from an earlier attempt
    // must not show up there.
    ctx.Connection_Text.clear();
    ctx.Settings.makePrivate();

    // 1.-4. Folders and the pictures.
    ctx.Temp_Folder = ModuleWindows::Get_Temp_Folder();
    if (ctx.Temp_Folder.isEmpty())
        throw DbError(QStringLiteral("Sistem Hatası. Geçici klasör oluşturulamadı."));
    ctx.Documents_Folder = ModuleWindows::Get_Special_Folder(ModuleWindows::CSIDL_PERSONAL);
    ctx.Data_Folder = ModuleGeneral::Make_Log_Folder(ctx);
    const Extract_Result icons =
        Extract_Icon_Archive(QDir(ctx.Program_Folder).filePath(QLatin1String(kIconArchive)), ctx.Temp_Folder);
    ctx.Icon_Folder = icons.folder;
    // A refused picture is only logged; the start goes on without it.
    for (const QString& entry : icons.refused)
        Write_Log(ctx, QStringLiteral("Extract_Icon_Archive()"), 0,
                  QStringLiteral("Resim yazılmadı: %1").arg(entry.left(255)));

    // 5.-7.
    responsive();
    responsive();
    ctx.Current_Operator = {};
    // Set before Load_POS_Settings, which reads the settings for this terminal. Cut to 64
    // characters.
    ctx.Terminal_ID = (hooks.computerName ? hooks.computerName() : ModuleWindows::Get_Computer_Name()).left(64);
    ctx.Dialog_Busy = false;

    // 8. The connection; a database without any table gets the whole schema.
    ModuleGeneral::Open_Program_Database(ctx, Read_Database_Path(ctx));
    Database& db = ctx.db();

    // 9. Schema upgrade, with the point of sale's effective quantities.
    {
        // Runs before the preferences are read, so the version check below sees the database as
        // the upgrade left it.
        ModuleDBConvert::Upgrade_Options options;
        options.pointOfSaleQuantities = true;
        options.keepResponsive = responsive;
        options.log = [&ctx](const QString& text) { Write_Log(ctx, QStringLiteral("Upgrade_Database()"), 0, text); };
        ModuleDBConvert::Upgrade_Database(db, QLatin1StringView(SchemaBuilder::kSchemaTag), options);
    }

    // 10.-11. Preferences and the version row.
    TavloPreferences::Init_Preferences(ctx);
    // A version that still differs after the upgrade ends the start here, before the sequencer
    // check and the loading steps.
    if (!Database_Version_Is_Current(ModulePreferences::Get_Preference(ctx.Prefs, 1)))
        throw Startup_Refusal(QString::fromUtf8(kVersionRefusalTitle), Version_Refusal_Texts());

    // 12.-13.
    ModuleSequencer::Check_Sequencer(db, {}, [&ctx](const QString& text) {
        Write_Log(ctx, QStringLiteral("Check_Sequencer()"), 0, text);
    });
    ModuleLocalization::Load_Localization(ctx);

    // 14.-16.
    ctx.POS = TavloPreferences::Load_POS_Settings(ctx.Prefs, ctx.Terminal_ID, [&ctx](const QString& text) {
        Write_Log(ctx, QStringLiteral("Load_POS_Settings()"), 0, text);
    }, ctx.Program_Folder);
    ModulePreferences::Load_Host_Address(ctx.Settings, ctx.settingsGroup(), ctx.Caches);
    responsive();
    ctx.Order_Slots = {};
    ctx.Customer_Slots = {};

    // 17.-19.
    TavloAccounting::Load_Warehouses(ctx.DB_Connection.get(), ctx.Courier_Warehouses);
    if (hooks.getFastSaleCustomer)
        ctx.Fast_Sale_Customer = hooks.getFastSaleCustomer(ctx);
    if (hooks.showSplash)
        hooks.showSplash(ctx);

    // 20.-22.
    ctx.Prefered_Region_Code = Get_Prefered_Region(db);
    if (hooks.loadItemTree)
        hooks.loadItemTree(ctx);
    if (hooks.loadLounges)
        hooks.loadLounges(ctx);
    responsive();

    // 23.-24.
    ModuleGeneral::Delete_Received_Files(ctx);
    // Reached only when no step above has thrown.
    Write_Log(ctx, QStringLiteral("INIT_PROJECT()"), 0, QStringLiteral("PROGRAM STARTED"));
}

Startup_Outcome Run_Startup(TavloContext& ctx, const Startup_Hooks& hooks)
{
    Startup_Outcome out;
    const QString place = QStringLiteral("INIT_PROJECT()");
    try {
        // The handlers below go from the program's own exception types to std::exception, since
        // the first that fits is taken and a general one placed earlier could hide the others.
        INIT_PROJECT(ctx, hooks);
        out.started = true;
        return out;
    } catch (const Startup_Refusal& r) {
        out.title = r.title();
        out.texts = r.texts();
    } catch (const ProgramEnd& e) {
        out.title = e.title();
        out.texts = {e.text()};
    } catch (const DbError& e) {
        out.title = QString::fromUtf8(ModuleGeneral::kStartupFailureTitle);
        out.texts = {ModuleGeneral::Startup_Failure_Text(e.message(), ctx.Connection_Text)};
    } catch (const std::exception& e) {
        out.title = QString::fromUtf8(ModuleGeneral::kStartupFailureTitle);
        out.texts = {ModuleGeneral::Startup_Failure_Text(QString::fromLocal8Bit(e.what()), ctx.Connection_Text)};
    }
    // One line per box, its line breaks flattened: the log keeps one entry per line.
    for (const QString& text : out.texts)
        Write_Log(ctx, place, 1, out.title + QStringLiteral(": ") + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    return out;
}

// ---- Log and end ----------------------------------------------------------------------------

void Write_Log(const TavloContext& ctx, const QString& place, long number, const QString& text)
{
    ModuleGeneral::Write_Log(ctx, place, number, text);
}

void Destruct_Project(TavloContext& ctx)
{
    ModuleItemTree::Free_Item_Tree(ctx.Tree);
    if (ctx.DB_Connection)
        ctx.DB_Connection->close();
    // Leaves the pointer null, so a later call skips close().
    ctx.DB_Connection.reset();
}

} // namespace ModuleTavlo
