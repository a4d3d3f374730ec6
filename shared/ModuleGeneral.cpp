/*
 * Runs the start of the programs and gives them shared helpers for logging, telephone numbers,
 * codes, record counts, exports and update notices. INIT_PROJECT fills the AppContext step by
 * step: temporary folder and instance lock, localisation, folders, database, schema upgrade,
 * preferences, then the caches and flags read from them. That order matters, because later steps
 * use what earlier ones left in the context, and Write_Log stays silent until the log folder is
 * known. Database and file failures are mostly thrown as DbError, while refusals that a caller
 * handles come back as return values. The update check fetches a signed info file and compares the
 * version it offers with the running one.
 */
#include "ModuleGeneral.h"

#include "AppContext.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleDBConvert.h"
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "ModuleSequencer.h"
#include "ModuleWindows.h"
#include "PrivateFiles.h"
#include "ProgramVersion.h"
#include "Regional.h"
#include "SchemaBuilder.h"
#include "SingleInstance.h"
#include "Texts.h"
#include "UpdateInfoFetch.h"
#include "UpdateSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <QUrl>
#include <QVarLengthArray>
#include <QXmlStreamWriter>
#include <algorithm>

namespace ModuleGeneral {

namespace {

// Table and column names cannot be bound as SQL parameters, so methods that paste them into a
// statement call this first. It also guarantees that the later Schema::findTable and
// Schema::findColumn lookups of the same names have something to find, as their results are used
// without a null test.
void requireColumn(const QString& table, const QString& column)
{
    if (!Schema::isKnownColumn(table, column))
        throw DbError(QStringLiteral("Bilinmeyen tablo veya alan: %1.%2").arg(table, column));
}

} // namespace

// ---- Start-up -------------------------------------------------------------------------

QString Startup_Failure_Text(const QString& errorText, const QString& connectionText)
{
    // The error text is masked as well as the connection text, since a message from the database
    // driver can quote the connection string it was given.
    const QString crlf2 = QStringLiteral("\r\n\r\n");
    return QStringLiteral("Veri tabanı, Disk veya Ağ hatası.") + crlf2 + maskPassword(errorText) + crlf2
        + maskPassword(connectionText);
}

bool Read_SQL_Connection_String(AppContext& ctx)
{
    // The marker stays in place on both failing returns, when the settings group is missing and
    // when its entry is blank. A caller must therefore go by the return value, or compare with
    // NOTFOUND, before it uses the text as a connection string.
    ctx.SQL_Connection_String = QStringLiteral("NOTFOUND");
    if (!ctx.Settings.groupExists(ctx.settingsGroup()))
        return false;
    const QString value = ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("SQL Server Connection String"));
    if (value.trimmed().isEmpty())
        return false;
    // Only blanks at the end go; blanks in front stay part of the string.
    ctx.SQL_Connection_String = Texts::rightTrimmed(value);
    return true;
}

// ORDOLIN.MDB in the program folder is used only when the settings have no group for this program.
// With a group, its entry decides, after control characters below code 32 (a tab, a line end) and
// blanks at the end are taken out, as they would become part of the file name.
QString Get_Database_Path(const AppContext& ctx)
{
    const QString fallback = QDir(ctx.Program_Folder).filePath(QStringLiteral("ORDOLIN.MDB"));
    if (!ctx.Settings.groupExists(ctx.settingsGroup()))
        return fallback;
    const QString raw = ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("ORDOLIN Database"));
    QString out;
    for (QChar ch : raw)
        if (ch.unicode() >= 32)
            out += ch;
    return Texts::rightTrimmed(out);
}

// A usable server connection string selects the server; otherwise the embedded file at
// embeddedPath is opened. Connection_Text is set before the string is parsed or the database
// opened, so that a failure of either can still be shown with the connection it concerns, and for
// a server it holds the masked form. A string that does not parse throws and does not fall back to
// the embedded file.
void Open_Program_Database(AppContext& ctx, const QString& embeddedPath)
{
    ConnectionSettings settings;
    if (Read_SQL_Connection_String(ctx)) {
        ctx.Connection_Text = maskPassword(ctx.SQL_Connection_String);
        QString error;
        if (!ConnectionSettings::parseServer(ctx.SQL_Connection_String, settings, &error))
            throw DbError(error);
        ctx.Is_SQL_Server = 1;
    } else {
        settings = ConnectionSettings::embedded(embeddedPath);
        ctx.Connection_Text = settings.embeddedPath;
        ctx.Is_SQL_Server = 0;
    }
    ctx.DB_Connection = Database::open(settings, 300);
    // Only a database without tables gets the schema here. One that already has tables is left as
    // it is, and INIT_PROJECT brings it up to date with Upgrade_Database.
    if (SchemaBuilder::isEmptyDatabase(ctx.db()))
        SchemaBuilder::createDatabase(ctx.db());
}

QString Make_Log_Folder(const AppContext& ctx)
{
    if (ctx.Documents_Folder.isEmpty())
        throw DbError(QStringLiteral("Belgeler klasörü bulunamadı."));
    const QString ordolin = QDir(ctx.Documents_Folder).filePath(QStringLiteral("Ordolin"));
    const QString logs = QDir(ordolin).filePath(QStringLiteral("Logs"));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The folders go from the outermost inwards, because mkdir makes one level at a time. Each
    // missing one is created with owner-only rights from the start; one that exists keeps its
    // rights at this point.
    for (const QString& folder : {ctx.Documents_Folder, ordolin, logs}) {
        if (!QDir(folder).exists() && !QDir().mkdir(folder, ownerOnly))
            throw DbError(QStringLiteral("Klasör oluşturulamadı: %1").arg(folder));
    }
    // The logs and the orders received hold customers' names, addresses and numbers: an older
    // version left them readable to every user of the machine.
    PrivateFiles::Tighten_Tree(logs);
    return logs;
}

bool Has_Order_Default_Items(Database& db)
{
    // The dialect supplies the true value because the two engines do not write it alike. One
    // matching row is enough for the answer, hence the limit.
    return db.exists(QStringLiteral("SELECT ITM_Sequence FROM ITEMS WHERE ITM_Order_Default = ") + db.dialect().sqlTrue()
                     + QStringLiteral(" LIMIT 1"));
}

bool Has_Region_Default_Items(Database& db)
{
    return db.exists(QStringLiteral("SELECT RGN_Default_Item FROM REGIONS WHERE RGN_Default_Item <> 0 LIMIT 1"));
}

void Delete_Received_Files(const AppContext& ctx)
{
    if (ctx.Data_Folder.isEmpty())
        return;
    QDir dir(QDir(ctx.Data_Folder).filePath(QStringLiteral("ReceivedXML")));
    if (!dir.exists())
        return;
    // The rights of the folder are tightened before the deletion, so a file that cannot be removed
    // is at least covered by that. A failed removal is not reported, and the file is tried again
    // at the next start.
    PrivateFiles::Tighten_Tree(dir.path());
    const QStringList files = dir.entryList({QStringLiteral("DATA-*.XML")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& f : files)
        dir.remove(f);
}

bool Is_Database_Set_Up(const AppContext& ctx)
{
    // The comparison is exact after trimming: "TRUE" counts, while "True", "1" or an empty
    // preference means not set up.
    return ModulePreferences::Get_Preference(ctx.Prefs, 2).trimmed() == QLatin1String("TRUE");
}

// Returns AlreadyRunning before it has touched the settings, the log folder or the database. Any
// later failure leaves as an exception, with the context filled only as far as the steps got. The
// hooks are optional, and a step whose hook is not set is skipped or keeps its default.
InitResult INIT_PROJECT(AppContext& ctx, const StartupHooks& hooks)
{
    ctx.Connection_Text.clear();

    // The private temporary folder comes first: the single-instance lock lives in it.
    ctx.Temp_Folder = ModuleWindows::Get_Temp_Folder();
    if (ctx.Temp_Folder.isEmpty())
        throw DbError(QStringLiteral("Sistem Hatası. Geçici klasör oluşturulamadı."));

    // 1. One instance per executable, unless the command line is exactly "RESTART".
    ctx.Instance_Lock = SingleInstance::acquire(ctx.Temp_Folder, ctx.Executable_Name);
    // A program started with RESTART goes on even without the lock, as the instance it replaces
    // may still be ending and holding it. Instance_Lock is then empty for this run.
    if (!ctx.Instance_Lock && ctx.Command_Line != QLatin1String("RESTART"))
        return InitResult::AlreadyRunning;

    // The settings may hold a server password: a file written by hand with a wider mode is
    // made private at every start, also when the start has nothing to write into it.
    ctx.Settings.makePrivate();

    // 10. The localisation profile is checked before anything is written: a refused profile
    // leaves no log folder and no database (a new embedded file, or tables in an empty server
    // database) behind.
    ModuleLocalization::Load_Localization(ctx);

    // 3.-5. Terminal name and folders.
    ctx.Terminal_ID = ModuleWindows::Get_Computer_Name().left(64);
    ctx.Documents_Folder = ModuleWindows::Get_Special_Folder(ModuleWindows::CSIDL_PERSONAL);
    // Write_Log drops its lines while Data_Folder is empty, so this has to come before the upgrade
    // and the counter check below, which report through it.
    ctx.Data_Folder = Make_Log_Folder(ctx);

    // 6.-7.
    ctx.Decoded.Order_Slip_Printers.fill(QStringLiteral("Seçilmedi"));
    ctx.Running_In_IDE = false;

    // 8.-9. The connection of the run; a database without any table gets the whole schema.
    Open_Program_Database(ctx, Get_Database_Path(ctx));
    Database& db = ctx.db();

    // 11. Schema upgrade.
    {
        ModuleDBConvert::Upgrade_Options options;
        // This decides how the upgrade fills empty effective quantities. A line with quantity 1 of
        // 2 and quantity 2 of 3 becomes 6 in console mode and 2 otherwise.
        options.pointOfSaleQuantities = ctx.Is_Console_Mode;
        // Assigned only when the hook is set: an empty function would replace the default
        // Make_Item_Thumbnail and leave the thumbnails of an upgraded item table empty.
        if (hooks.makeThumbnail)
            options.makeThumbnail = hooks.makeThumbnail;
        // A long upgrade runs on this thread, so pending events are handled between its table and
        // column changes. Event handlers can therefore run while the schema is only partly
        // upgraded.
        options.keepResponsive = [] { QCoreApplication::processEvents(); };
        options.log = [&ctx](const QString& text) { Write_Log(ctx, QStringLiteral("Upgrade_Database()"), 0, text); };
        ModuleDBConvert::Upgrade_Database(db, QLatin1StringView(SchemaBuilder::kSchemaTag), options);
    }

    // 12. Preferences.
    ModulePreferences::Init_Preferences(ctx);

    // 13. Key counters.
    ModuleSequencer::Check_Sequencer(db, hooks.confirmCounterRepair, [&ctx](const QString& text) {
        Write_Log(ctx, QStringLiteral("Check_Sequencer()"), 0, text);
    });
    // 14. Caller-ID host address.
    ModulePreferences::Load_Host_Address(ctx.Settings, ctx.settingsGroup(), ctx.Caches);

    // 15.
    Refresh_Record_Counts(ctx, 0);

    // 16. Decoded preferences.
    ctx.Decoded = ModulePreferences::Decode_Preferences(ctx.Prefs, ctx.Profile, ctx.Is_Console_Mode, ctx.Terminal_ID,
                                                        ctx.Program_Folder);

    // 17.
    ctx.Items_Have_Order_Defaults = Has_Order_Default_Items(db);
    ctx.Regions_Have_Default_Items = Has_Region_Default_Items(db);

    // 18. Couriers, warehouses, stock document type names.
    ModulePreferences::Load_Porters(&db, ctx.Caches);
    ModulePreferences::Load_Warehouses(&db, ctx.Caches);
    ModulePreferences::Load_Stock_Type_Names(ctx.Caches);

    // 19.-20.
    if (hooks.loadMDGroupsCache)
        hooks.loadMDGroupsCache(ctx);
    if (hooks.loadCodeTrees)
        hooks.loadCodeTrees(ctx);

    // 21.
    Prepare_Map_Page(ctx, ModulePreferences::Get_Preference(ctx.Prefs, 256));

    // 22.-23.
    if (hooks.getSystemCustomer3)
        ctx.Auto_Assigned_Account = hooks.getSystemCustomer3(ctx);
    ctx.All_Items_List_Source = Item_List_Source(&db);

    // 24. Orphan rows.
    ModuleCheckIntegrations::Clean_Orphan_Rows(db);
    // 25. The picture bridge is installed by the program before its start-up.

    // 26.-27.
    Delete_Received_Files(ctx);
    // Written only when every step above has returned, so a log without this line for a start
    // means that the start was refused or broke off.
    Write_Log(ctx, QStringLiteral("INIT_PROJECT()"), 0, QStringLiteral("PROGRAM STARTED"));
    return InitResult::Started;
}

// ---- Log ------------------------------------------------------------------------------

QString Log_Line(const QDateTime& when, const QString& place, long number, const QString& text, bool minutesOnly)
{
    // Gives lines such as "<date>  14:05:09 : Check_Sequencer() : 0 : text", or 14:05 with
    // minutesOnly. The date has the regional short form, so its length and order can differ
    // between machines. Line breaks inside the text are kept, and such an entry covers several
    // lines.
    return Regional::Short_Date(when.date()) + QStringLiteral("  ")
        + when.time().toString(minutesOnly ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss")) + QStringLiteral(" : ") + place + QStringLiteral(" : ")
        + QString::number(number) + QStringLiteral(" : ") + text + QStringLiteral("\r\n");
}

// Appends one line to the log named after the executable. The line is built once before the
// attempts, so it carries the time of the event and not that of the write. After 128 failed
// attempts it is dropped without an error, so that logging does not stop the work it reports on.
void Write_Log(const AppContext& ctx, const QString& place, long number, const QString& text)
{
    if (ctx.Data_Folder.isEmpty())
        return;
    const QString path = QDir(ctx.Data_Folder).filePath(ctx.Executable_Name.toUpper() + QStringLiteral(".LOG"));
    const QByteArray line = Log_Line(QDateTime::currentDateTime(), place, number, text, ctx.Log_Minutes_Only).toUtf8();
    for (int attempt = 0; attempt < 128; ++attempt) {
        QFile f(path);
        if (PrivateFiles::Open(f, QIODevice::WriteOnly | QIODevice::Append) && f.write(line) == line.size() && f.flush())
            return;
        // Handling events between attempts gives the holder of the file some time, but it also
        // lets timers and slots run in the middle of the caller's work.
        QCoreApplication::processEvents();
    }
}

// ---- Telephone numbers, codes, times ------------------------------------------------------

QString Phone_Digits(const QString& text)
{
    // The plus sign is kept here, unlike in Normalize_Phone_Number, which drops it: "+90 (532)"
    // gives "+90532".
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('+'))
            out += ch;
    return out;
}

// Brings the ways of writing a number to one form. "+90 532 123 45 67" has the digits
// 905321234567; the leading 9 goes and 05321234567 remains. "532 123 45 67" has ten digits without
// a leading 0 and gets one, which gives the same result. Shorter local numbers such as 1234567
// stay as they are.
QString Normalize_Phone_Number(const QString& text)
{
    // The digits alone, with room in front for the leading 0 added below; built in place, as
    // imports normalise every number of every row.
    QVarLengthArray<char16_t, 64> buffer(text.size() + 1);
    // Writing starts one place into the buffer, which leaves a free place in front for the 0. The
    // buffer can never overflow, as at most every character of the text is a digit.
    char16_t* start = buffer.data() + 1;
    qsizetype n = 0;
    bool changed = false;
    for (QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            start[n++] = ch.unicode();
        else
            changed = true;
    }
    // The test for more than 8 digits keeps a short local number that happens to begin with 9
    // whole. It must run before the test for ten digits, which counts what is left after the 9 is
    // gone.
    if (n > 8 && start[0] == u'9') {
        ++start;
        --n;
        changed = true;
    }
    if (n == 10 && start[0] != u'0') {
        *--start = u'0';
        ++n;
        changed = true;
    }
    if (n > 25) {
        n = 25;
        changed = true;
    }
    // A number already in its form comes back as it is, without a copy.
    if (!changed && !text.isEmpty())
        return text;
    // An empty or null text also ends here and comes back as an empty string that is not null.
    return QString(reinterpret_cast<const QChar*>(start), n);
}

// Lays the number over the mask from the right, so that a short number fills the last places: with
// the mask "XXXX XXX XX XX", 05321234567 becomes "0532 123 45 67" and 1234567 becomes "123 45 67".
// Both arguments are changed: number is trimmed and formatted is filled even when the result is
// false. The result only tells whether the number fits one of validMasks; displayMask plays no
// part in it.
bool Format_Phone_Number(QString& number, QString& formatted, const QString& displayMask, const QStringList& validMasks)
{
    number = number.trimmed();
    // A text without a digit ("FASTSALE" of a hot sale's call) is no number to lay over the mask.
    if (std::none_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); })) {
        formatted = number;
        return false;
    }
    QString built;
    qsizetype n = number.size() - 1;
    // The loop ends with the first text that runs out. Mask characters left of the last digit
    // placed are not written, and digits beyond the X places of the mask are missing from the
    // formatted text but stay in number.
    for (qsizetype m = displayMask.size() - 1; m >= 0 && n >= 0; --m) {
        if (displayMask[m] == QLatin1Char('X'))
            built.prepend(number[n--]);
        else
            built.prepend(displayMask[m]);
    }
    qsizetype lead = 0;
    while (lead < built.size() && built[lead] == QLatin1Char(' '))
        ++lead;
    formatted = built.mid(lead);
    return Is_Valid_Phone_Number(number, validMasks);
}

// A number is valid when one mask of the same length fits it completely: X stands for a digit 0 to
// 9, and every other character must be equal. 05321234567 fits "05XXXXXXXXX" but not "05XXXXXXXX",
// which is one place shorter. Without masks no number is valid.
bool Is_Valid_Phone_Number(const QString& number, const QStringList& validMasks)
{
    for (const QString& mask : validMasks) {
        if (mask.size() != number.size())
            continue;
        bool ok = true;
        for (qsizetype i = 0; i < mask.size() && ok; ++i) {
            if (mask[i] == QLatin1Char('X'))
                ok = number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9');
            else
                ok = number[i] == mask[i];
        }
        if (ok)
            return true;
    }
    return false;
}

// Checks a code typed by a user and collects every complaint in message, one per line, so that all
// can be corrected at once; only an empty code returns early. The code loses its trailing blanks
// in place, and the caller should store that form, since it is the one compared with the table.
// Lower-case letters are refused, not converted.
bool Validate_User_Code(Database& db, QString& code, QString& message, const QString& table, const QString& codeColumn,
                        const QString& keyColumn, long ownKey)
{
    requireColumn(table, codeColumn);
    requireColumn(table, keyColumn);
    code = Texts::rightTrimmed(code);
    message.clear();
    const QString crlf = QStringLiteral("\r\n");
    if (code.trimmed().isEmpty()) {
        message = QStringLiteral("Kod boş bırakılamaz ") + crlf;
        return false;
    }
    // A blank is outside the allowed characters too, so "AB 1" gets this message and the one about
    // invalid characters.
    if (code.contains(QLatin1Char(' ')))
        message += QStringLiteral("Kod içinde boşluk var ") + crlf;
    bool invalid = false;
    for (QChar ch : code) {
        const bool allowed = (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            || ch == QLatin1Char('.');
        if (!allowed)
            invalid = true;
    }
    if (invalid)
        message += QStringLiteral("Kod içinde geçersiz karakter var (Kodda sadece A-Z, 0-9 ve nokta kullanılabilir.) ") + crlf;
    // The names come from the catalogue entries and not from the arguments. The row with ownKey is
    // left out, so that a record saved again with its code unchanged does not collide with itself.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? AND %3 <> ? LIMIT 1")
                            .arg(Schema::findColumn(table, codeColumn)->name, Schema::findTable(table)->name,
                                 Schema::findColumn(table, keyColumn)->name);
    if (db.exists(sql, {code, qlonglong(ownKey)}))
        message += QStringLiteral("Bu kod başka bir kayda ait. ") + crlf;
    return message.isEmpty();
}

// The form is strict: 09:30 passes, 9:30 does not. Hour 24 is accepted, so that the end of a day
// can be written as 24:00. The length is tested first, which makes the indexed reads below valid.
bool Is_Valid_Clock_Time(const QString& text)
{
    if (text.size() != 5 || text[2] != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 3, 4})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return text.left(2).toInt() <= 24 && text.mid(3, 2).toInt() <= 59;
}

// ---- Counters and lists ---------------------------------------------------------------------

void Refresh_Record_Counts(AppContext& ctx, int kind, const QDate& today)
{
    // Without a connection the counts keep their previous values. Kind 0 refreshes all of them,
    // another kind only its own, and a kind not listed here none.
    if (!ctx.DB_Connection)
        return;
    Database& db = ctx.db();
    auto count = [&](const QString& sql, const QVariantList& binds = {}) -> long {
        return long(db.scalar(sql, binds).toLongLong());
    };
    // Counting 200,000 customers at every start costs more than the rest of it: they are
    // counted where the number is shown.
    if (kind == 0 || kind == 2)
        ctx.Customer_Count = -1;
    if (kind == 0 || kind == 3)
        ctx.Item_Count = count(QStringLiteral("SELECT COUNT(*) AS ICNT FROM ITEMS"));
    if (kind == 0 || kind == 4)
        ctx.Employee_Count = count(QStringLiteral("SELECT COUNT(EMP_Sequence) AS ECNT FROM EMPLOYEES WHERE EMP_Sequence > 0"));
    if (kind == 0 || kind == 6)
        ctx.Today_Order_Count = count(QStringLiteral("SELECT COUNT(ORH_Sequence) AS OCNT FROM ORDERS_H WHERE ORH_Action_Date = ?"),
                                      {db.dialect().bindDate(today)});
}

// Counts on first use and keeps the number in the context until Refresh_Record_Counts sets it back
// to -1. Without a connection it returns 0 but leaves the -1 in place, so the count is made once a
// connection exists.
long Customer_Count_Of(AppContext& ctx)
{
    // The keys are never NULL, so COUNT(*) gives the same number, and SQLite takes it from the
    // smallest index instead of reading every row.
    if (ctx.Customer_Count < 0 && ctx.DB_Connection)
        ctx.Customer_Count = long(ctx.db().scalar(QStringLiteral("SELECT COUNT(*) AS CCNT FROM CUSTOMERS")).toLongLong());
    return std::max(ctx.Customer_Count, 0L);
}

long Order_Count(Database& db)
{
    return long(db.scalar(QStringLiteral("SELECT COUNT(*) AS OCNT FROM ORDERS_H")).toLongLong());
}

long Call_Count(Database& db)
{
    return long(db.scalar(QStringLiteral("SELECT COUNT(*) AS CCNT FROM CALLS")).toLongLong());
}

// The number is the distance of the order's key from the lowest key of its day, plus 1: with 501
// as the lowest, order 504 is number 4. Keys are not counted, so a deleted order 502 changes
// nothing, but deleting 501 moves the numbers of that day.
long Daily_Order_Number(Database& db, const QDate& actionDate, long orderSequence)
{
    const QVariant min = db.scalar(QStringLiteral("SELECT MIN(ORH_Sequence) AS MXS FROM ORDERS_H WHERE ORH_Action_Date = ?"),
                                   {db.dialect().bindDate(actionDate)});
    // MIN over no rows gives one row holding NULL, so a day without orders makes its first order
    // number 1.
    if (!min.isValid() || min.isNull())
        return 1;
    return orderSequence - long(min.toLongLong()) + 1;
}

// Builds a tab-separated list of "key|text" entries that starts with the entry for no choice, for
// example "0000|Yok / Seçilmedi", tab, "0012|A1 - Name". Keys are padded to at least four digits,
// and longer ones keep all of theirs. Without items or without a database the text ends with a
// tab, so it holds at least one separator in every case.
QString Item_List_Source(Database* db)
{
    QString out = QStringLiteral("0000|Yok / Seçilmedi");
    if (!db)
        return out + QLatin1Char('\t');
    QSqlQuery q = db->query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS "
                                           "ORDER BY ITM_User_Code"));
    bool any = false;
    while (q.next()) {
        any = true;
        out += QLatin1Char('\t') + QStringLiteral("%1").arg(q.value(0).toLongLong(), 4, 10, QLatin1Char('0'))
            + QLatin1Char('|') + Texts::rightTrimmed(q.value(1).toString()) + QStringLiteral(" - ")
            + Texts::rightTrimmed(q.value(2).toString());
    }
    if (!any)
        out += QLatin1Char('\t');
    return out;
}

// ---- Other programs and files ------------------------------------------------------------

QString Report_Viewer_Path(const AppContext& ctx)
{
    return QDir(ctx.Program_Folder).filePath(QStringLiteral("Raporix"));
}

bool Open_Report_Viewer(const AppContext& ctx, const QString& reportPath)
{
    return ModuleWindows::Shell_Execute_Program(Report_Viewer_Path(ctx), {reportPath});
}

bool Start_Updater(const AppContext& ctx)
{
    return ModuleWindows::Shell_Execute_Program(QDir(ctx.Program_Folder).filePath(QStringLiteral("PRVUpdater")),
                                                {ctx.Executable_Name}, true);
}

// Writes a whole table as XML, with one element per row and one per catalogue column, in the
// catalogue's column order. Binary values become Base64, and NULL gives an empty element just like
// an empty text. rowElement goes in as it is and must be a valid element name. The document is
// built in memory before the file is opened.
void Export_Table_To_Xml(Database& db, const QString& path, const QString& table, const QString& rowElement,
                         const QString& orderColumn)
{
    requireColumn(table, orderColumn);
    const Schema::TableDef* t = Schema::findTable(table);
    QStringList cols;
    for (const Schema::ColumnDef& c : t->columns)
        cols << QLatin1StringView(c.name);
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(cols.join(QStringLiteral(", ")), QLatin1StringView(t->name),
                                    QLatin1StringView(Schema::findColumn(table, orderColumn)->name)));
    // Characters that Windows-1254 cannot hold become character references.
    QStringEncoder encoder("windows-1254", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("windows-1254", QStringConverter::Flag::Stateless);
    auto escape = [](const QString& value) {
        QString out;
        for (QChar ch : value) {
            switch (ch.unicode()) {
            case '&': out += QStringLiteral("&amp;"); break;
            case '<': out += QStringLiteral("&lt;"); break;
            case '>': out += QStringLiteral("&gt;"); break;
            case '"': out += QStringLiteral("&quot;"); break;
            default:
                if (ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
                    break; // not allowed in XML 1.0
                out += ch;
            }
        }
        return out;
    };
    // Works on text that is already escaped. The order matters: the references added here begin
    // with an ampersand, which escape would turn into "&amp;".
    auto encode = [&](const QString& text) {
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t cp = text.at(i).unicode();
            // The two halves of a surrogate pair are joined first, because a character reference
            // must name the whole code point and not each half.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            if (cp < 0x80) {
                out += char(cp);
                continue;
            }
            const QString one = QString::fromUcs4(&cp, 1);
            const QByteArray b = encoder.encode(one);
            // The converter puts a substitute for a character the code page lacks, so only a byte
            // that decodes back to the same character is taken. The letter ş passes as one byte,
            // while U+4E2D does not and becomes "&#20013;".
            if (b.size() == 1 && QString(decoder.decode(b)) == one)
                out += b;
            else
                out += "&#" + QByteArray::number(uint(cp)) + ';';
        }
        return out;
    };
    QByteArray body = "<?xml version=\"1.0\" encoding=\"Windows-1254\" ?>\r\n";
    const QString root = QLatin1StringView(t->name);
    body += encode(QLatin1Char('<') + root + QStringLiteral(">\r\n"));
    while (q.next()) {
        body += encode(QLatin1Char('<') + rowElement + QStringLiteral(">\r\n"));
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = q.value(i);
            QString text;
            if (v.typeId() == QMetaType::QByteArray)
                text = QString::fromLatin1(v.toByteArray().toBase64());
            else if (v.typeId() == QMetaType::QDateTime)
                text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            else if (!v.isNull())
                text = Texts::rightTrimmed(v.toString());
            body += encode(QLatin1Char('<') + cols[i] + QLatin1Char('>') + escape(text) + QStringLiteral("</") + cols[i]
                           + QStringLiteral(">\r\n"));
        }
        body += encode(QStringLiteral("</") + rowElement + QStringLiteral(">\r\n"));
    }
    body += encode(QStringLiteral("</") + root + QStringLiteral(">\r\n"));
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier export as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size() || !f.commit())
        throw DbError(QStringLiteral("Dosya yazılamadı: %1").arg(path));
}

// Renumbers the properties of an item from 1, those that are not external first, each group in its
// former order. If rows 1 and 3 are external and 2 and 4 are not, the new order is 2, 4, 1, 3. The
// rows are deleted and inserted again in one transaction, so a failure between the two cannot lose
// them. A column added to IPROPERTIES must also go into the SELECT, Option and the INSERT, or its
// values vanish here.
void Reorder_Item_Properties(Database& db, long itemSequence)
{
    struct Option {
        QVariant description, procedure, priceOrRatio, shortCut, stockLink, preSelected, tandemGroup;
        bool external;
    };
    TransactionScope tx(db);
    QSqlQuery q = db.query(QStringLiteral("SELECT IPR_Description, IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, "
                                          "IPR_ShortCut, IPR_Stock_Link, IPR_PreSelected, IPR_Tandem_Group "
                                          "FROM IPROPERTIES WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                           {qlonglong(itemSequence)});
    // All rows are read into memory before the DELETE. The fourth selected column, IPR_isExternal,
    // is put last in the braces because external is the last member of Option.
    std::vector<Option> rows;
    while (q.next())
        rows.push_back({q.value(0), q.value(1), q.value(2), q.value(4), q.value(5), q.value(6), q.value(7),
                        q.value(3).toInt() != 0});
    if (rows.empty())
        return;
    db.execute(QStringLiteral("DELETE FROM IPROPERTIES WHERE IPR_Item_Sequence = ?"), {qlonglong(itemSequence)});
    int sub = 0;
    for (bool external : {false, true}) {
        for (const Option& o : rows) {
            if (o.external != external)
                continue;
            db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                      "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                      "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {qlonglong(itemSequence), ++sub, o.description, o.procedure, o.priceOrRatio, external ? 1 : 0,
                        o.shortCut, o.stockLink, o.preSelected, o.tandemGroup});
        }
    }
    tx.commit();
}

// Writes the map page into the temporary folder, with the key inserted after every occurrence of
// the marker in the template. Without a key the template is not needed, and a page that says the
// key is missing takes its place. With a key, a missing template throws, which also ends
// INIT_PROJECT.
void Prepare_Map_Page(const AppContext& ctx, const QString& mapKey)
{
    QString page;
    if (!mapKey.isEmpty()) {
        QFile templ(QDir(ctx.Program_Folder).filePath(QStringLiteral("single-location.html")));
        if (!templ.open(QIODevice::ReadOnly | QIODevice::Text))
            throw DbError(QStringLiteral("Harita şablonu bulunamadı: %1").arg(templ.fileName()));
        QTextStream in(&templ);
        while (!in.atEnd())
            page += QStringLiteral("\r\n") + in.readLine();
        // The key is typed by a user: it goes into the address encoded, never as markup.
        const QString marker = QStringLiteral("maps.googleapis.com/maps/api/js?key=");
        const QString key = QString::fromLatin1(QUrl::toPercentEncoding(mapKey));
        qsizetype at = 0;
        // The position moves past the marker and then past the inserted key, so the search goes on
        // behind them and each marker gets the key once.
        while ((at = page.indexOf(marker, at)) >= 0) {
            at += marker.size();
            page.insert(at, key);
            at += key.size();
        }
    } else {
        page = QStringLiteral("<html><body><strong>API Anahtarı tanımlı değil.</strong><br/>Lütfen Google Maps için  "
                              "Api Anahtarı oluşturun.</body></html>");
    }
    // The file name is joined without a separator, so Temp_Folder has to end with one.
    QSaveFile out(ctx.Temp_Folder + QStringLiteral("single-location.html"));
    const QByteArray bytes = page.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw DbError(QStringLiteral("Dosya yazılamadı: %1").arg(out.fileName()));
}

// Reads lines of the form KEY:value. Keys must start the line in capitals, and unknown ones are
// passed over. A repeated VERSION or COMPILE replaces the earlier one. Values are cut to 100
// characters, and a DOWNLOAD value keeps its blanks while the others are trimmed.
Update_Info Parse_Update_Info(const QByteArray& bytes)
{
    Update_Info info;
    // A hash line belongs to the file line right before it.
    bool lastWasDownload = false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            lastWasDownload = false;
            continue;
        }
        const QByteArray key = line.left(colon + 1);
        const QString value = QString::fromUtf8(line.mid(colon + 1)).left(100);
        if (key == "VERSION:") {
            info.version = value.trimmed();
        } else if (key == "COMPILE:") {
            const QString v = value.trimmed();
            // Only the leading digits count: "803 beta" gives 803. With no digit in front, or a
            // number too large for long, the result is -1.
            qsizetype n = 0;
            while (n < v.size() && v[n].isDigit())
                ++n;
            bool ok = false;
            const long c = v.left(n).toLong(&ok);
            info.compile = ok ? c : -1;
        } else if (key == "DOWNLOAD:") {
            // Every DOWNLOAD line is counted but only 16 are stored, so downloadLines shows when
            // there were more. From the 17th on the flag stays false; otherwise the hash of such a
            // line would overwrite that of the 16th file.
            ++info.downloadLines;
            if (info.files.size() < 16)
                info.files.push_back({value, {}});
            lastWasDownload = info.downloadLines <= 16;
            continue;
        } else if (key == "SHA256:" && lastWasDownload) {
            info.files.back().sha256 = value.trimmed().toLower();
        }
        lastWasDownload = false;
    }
    return info;
}

// Gives an empty address for an executable without an info file or for a blank server address, and
// Read_Update_Info then returns without fetching anything. A single slash at the end of the base
// is taken off to avoid a double one.
QUrl Update_Info_Url(const AppContext& ctx, const QString& serverBaseUrl)
{
    QString file;
    if (ctx.Executable_Name == QLatin1String("Pravik"))
        file = QStringLiteral("PRAVIK.UPDATE.INFO");
    else if (ctx.Executable_Name == QLatin1String("TavloConsole"))
        file = QStringLiteral("TAVLO.UPDATE.INFO");
    else
        return {};
    QString base = serverBaseUrl.trimmed();
    if (base.isEmpty())
        return {};
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/download/update/") + file);
}

bool Newer_Build_In(const AppContext& ctx, const QByteArray& info, const QByteArray& signature, const ProgramVersion& running)
{
    // The notice trusts the info file as the updater does: the same signature under the same
    // key, else a file anyone can put on the server would announce a version.
    const UpdateSignature::Key key = UpdateSignature::Publisher_Key(ctx.Settings, ctx.settingsGroup());
    const UpdateSignature::Checked checked = UpdateSignature::Check_Update_Info(info, signature, key.publicKey);
    // When the key itself could not be read, its error is logged in place of the check's reason,
    // as it is the actual cause.
    if (!checked.valid) {
        Write_Log(ctx, QStringLiteral("Read_Update_Info()"), 0,
                  QStringLiteral("Yeni sürüm duyurulmadı: %1").arg(key.error.isEmpty() ? checked.reason : key.error));
        return false;
    }
    // The offer is taken from checked.info, and only after the signature has passed. An equal or
    // older version returns false without a log line, as that is the normal case.
    const ProgramVersion offered = ProgramVersion::Offered(checked.info.version, checked.info.compile);
    if (!offered.valid()) {
        Write_Log(ctx, QStringLiteral("Read_Update_Info()"), 0,
                  QStringLiteral("Yeni sürüm duyurulmadı: ") + ProgramVersion::Unreadable_Offer_Text(checked.info.version));
        return false;
    }
    return ProgramVersion::Compare(offered, running) == ProgramVersion::Order::Newer;
}

// Waits for the fetch in a local event loop, so that the caller gets a plain true or false. User
// input is held back meanwhile, while timers and network events still run.
bool Read_Update_Info(const AppContext& ctx, const QString& serverBaseUrl, const ProgramVersion& running)
{
    const QUrl url = Update_Info_Url(ctx, serverBaseUrl);
    if (url.isEmpty())
        return false;
    UpdateInfoFetch fetch;
    UpdateInfoFetch::Result result;
    QEventLoop loop;
    // The loop is the context of the connection and is declared after result, so it is destroyed
    // first and takes the connection with it. No later signal can then write to a result that is
    // gone.
    QObject::connect(&fetch, &UpdateInfoFetch::finished, &loop, [&](const UpdateInfoFetch::Result& r) {
        result = r;
        loop.quit();
    });
    fetch.start(url);
    // A fetch that already ended inside start has called quit on a loop that was not yet running,
    // which has no effect. Entering the loop then would wait for a signal that has already passed.
    if (fetch.running())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result.ok && Newer_Build_In(ctx, result.info, result.signature, running);
}

} // namespace ModuleGeneral
