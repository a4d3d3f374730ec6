/*
 * Seeds the numbered PREFERENCES rows at program start and brings older forms of some rows up to
 * date. Write_Preferences decides from the loaded cache whether anything is due, and then runs the
 * steps in one locked transaction: missing rows, the conversion of row 102, empty templates, rows
 * named later, printer rows. The statements check the table again, because another workstation may
 * have changed it since the cache was loaded. The steps leave the cache as it is and set
 * Preferences_Added to say that it is out of date.
 */
#include "PreferenceCatalogue.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "PrintTemplate.h"
#include "Texts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <set>

namespace ModulePreferences {

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Binary search, so Preferences_Cache must be sorted by ascending PRF_Sequence; otherwise a row
// that is present could be reported missing. The probe record carries just the number because the
// comparison looks at nothing else.
bool isCached(const Preferences& prefs, int number)
{
    const auto& cache = prefs.Preferences_Cache;
    return std::binary_search(cache.begin(), cache.end(), Preference_Record{number, {}, {}},
                              [](const Preference_Record& a, const Preference_Record& b) {
                                  return a.PRF_Sequence < b.PRF_Sequence;
                              });
}

// Only the stored side is trimmed, so `description` must come without trailing blanks. The cache
// is ordered by number, which is why this scans it from the start.
bool hasCachedDescription(const Preferences& prefs, const QString& description)
{
    return std::any_of(prefs.Preferences_Cache.begin(), prefs.Preferences_Cache.end(),
                       [&](const Preference_Record& r) { return Texts::rightTrimmed(r.PRF_Description) == description; });
}

// This text is also the key by which a terminal finds its rows again, in the cache and in the
// table. A changed prefix or terminal name makes the terminal look new and takes three more
// numbers from the range.
QString printerRowDescription(const QString& terminalId)
{
    return QLatin1String(kPrinterRowPrefix) + terminalId;
}

// Both texts are compared with stored descriptions, so their spelling is data. Correcting the old
// one would leave unconverted rows unrecognised.
constexpr QLatin1StringView kOldCallDescription("Use Call Defination Form");
constexpr QLatin1StringView kNewCallDescription("Call Defination Behavior (NONE/USER/AUTO)");

} // namespace

QString Shipped_Template_File(int number)
{
    // Rows to the form types of the shipped designs.
    switch (number) {
    case 301: return PrintTemplate::Default_File_Name(1);
    case 302: return PrintTemplate::Default_File_Name(2);
    case 303: return PrintTemplate::Default_File_Name(3);
    // Rows 304 and 305 cross over: form type 5 is HESAP_PUSULASI.PVF, the account note, and type 4
    // is SIPARIS_FISI.PVF, the order receipt. Computing the type as number - 300 would swap the
    // two designs.
    case 304: return PrintTemplate::Default_File_Name(5);
    case 305: return PrintTemplate::Default_File_Name(4);
    case 308: return PrintTemplate::Default_File_Name(6);
    // Also reached by 306 and 307, the second and third order receipts, which have no design of
    // their own. The empty name makes emptyTemplates pass over such rows.
    default: return {};
    }
}

// The number is the key. Descriptions may repeat, as "Pay Type" does for 400 to 408, but a second
// entry with a number already listed would be dropped by the ON CONFLICT clause of the insert.
// Changing a default here reaches databases that lack the row; a row that already holds a value
// keeps it.
std::vector<Catalogue_Entry> Preference_Catalogue(const QString& applicationStyle, const QDate& today)
{
    const QString date = ModulePreferences::Preference_Date_Text(today.startOfDay());
    // The value is a file name followed by settings, separated by semicolons: row 301 becomes
    // FATURA.PVF;Dikey;1;NS. emptyTemplates falls back to the same tail, so the two literals
    // belong together.
    auto tmpl = [](int number) { return Shipped_Template_File(number) + QStringLiteral(";Dikey;1;NS"); };
    return {
        {10, S("Last Update Check Time"), date},
        {11, S("Last Backup Time"), date},
        {12, S("Backup Position"), QString()},
        {13, S("Force Backup On Exit"), S("TRUE")},
        {14, S("AU Pending Algorithm"), S("NORMAL")},
        {101, S("Application Style"), applicationStyle},
        {102, S("Call Defination Strategy"), S("USER")},
        {103, S("Use A-La-Carte Order Form"), S("FALSE")},
        {104, S("Auto Start Order Record (Tavlo)"), S("TRUE")},
        {105, S("Defined Calls Pup Up"), S("TRUE")},
        {110, S("FAST SALE - Use Customer Selection"), S("TRUE")},
        {111, S("ADDITION  - Use Customer Selection"), S("TRUE")},
        {112, S("ORDER DETAIL - Merge Order Detail Items"), S("TRUE")},
        {113, S("PROPERTIES - Auto Open Properties On Add Item"), S("TRUE")},
        {114, S("Region For Undefined-Call-Customer"), S(".001")},
        {115, S("Enable Common Numbers (Tavlo)"), S("FALSE")},
        {120, S("Show CALLS-LIST"), S("FALSE")},
        {130, S("Set Debit To Porter - Dine-Out"), S("TRUE")},
        {131, S("Set Debit To Porter - Dine-IN"), S("TRUE")},
        {135, S("Can User Set Price And Discount"), S("FALSE")},
        {150, S("Order Recording Style"), S("NORMAL")},
        {151, S("Order Handling Type"), S("AUTO")},
        {152, S("Mass Dispatch-Zestro Entegration"), S("FALSE")},
        {160, S("Auto Calc Order Target Delivery Time"), S("FALSE")},
        {161, S("Auto Calc Plus Day"), S("0")},
        {162, S("Auto Calc Plus Hour"), S("0")},
        {163, S("Auto Calc Plus Minute"), S("0")},
        {165, S("Enable Address Complation"), S("TRUE")},
        {166, S("Enable Duplicated Customer Trap"), S("TRUE")},
        {167, S("Use Search Button On TV Console"), S("FALSE")},
        {180, S("Enable Order Detail Module"), S("TRUE")},
        {181, S("Enable Collection Detail Module"), S("TRUE")},
        {182, S("Enable Scan Pieces"), S("FALSE")},
        {200, S("Services Server Terminal ID"), QString()},
        {201, S("SMS Service UserName"), S("SMS Servis Kullanıcı Kodu")},
        {202, S("SMS Service Password"), QString()}, // password: seeded empty
        {203, S("SMTP Server Name"), S("mail.example.com")},
        {204, S("SMTP User Name"), S("siparis@example.com")},
        {205, S("SMTP Password"), QString()}, // password: seeded empty
        {206, S("Sender Mail Address"), S("siparis@example.com")},
        {207, S("SMS Orginator ID"), S("MARVANESOFT")},
        {208, S("Autostart Order SMS Tool"), S("FALSE")},
        {209, S("SMTP E-Mail Address"), S("siparis@example.com")},
        {210, S("Autostart Order MAIL Tool"), S("FALSE")},
        {211, S("DROPBOX Local Folder"), S("/")},
        {212, S("Autostart DROPBOX Tool"), S("FALSE")},
        {213, S("FTP Address"), S("ftp.example.com")},
        {214, S("FTP User Name"), S("ftpuser")},
        {215, S("FTP Password"), QString()}, // password: seeded empty
        {216, S("Autostart FTP Tool"), S("FALSE")},
        {217, S("SMTP PORT"), S("587")},
        {218, S("SMTP USE SSL"), S("FALSE")},
        {220, S("Sonexa Member Id"), S("SonexaMemberId")},
        {221, S("Sonexa User Name"), S("SonexaUser")},
        {222, S("FTP Password"), QString()}, // password: seeded empty
        {223, S("Autostart Sonexa"), S("FALSE")},
        {224, S("Sonexa Listener Client"), QString()},
        {225, S("Sonexa Server URL"), S("https://sonexa.example.com/")},
        {226, S("Zestro: Interval,DelayTime"), S("120,120")},
        {227, S("Run Zestro as Service"), S("FALSE")},
        {255, S("Central GPS Position"), S("39.965934273013225 , 32.81219939176283")},
        {256, S("Google Maps Api Key"), QString()},
        {301, S("Invoice Template"), tmpl(301)},
        {302, S("Waybill Template"), tmpl(302)},
        {303, S("Pay Receipt Template"), tmpl(303)},
        {304, S("Account Note Template"), tmpl(304)},
        {305, S("Order Receipt Template"), tmpl(305)},
        {306, S("2. Order Receipt Template"), S(";Dikey;1;NS")},
        {307, S("3. Order Receipt Template"), S(";Dikey;1;NS")},
        {308, S("Work Order Template"), tmpl(308)},
        {350, S("AutoPrint Order Fiche On Dine-Out"), S("FALSE")},
        {351, S("AutoPrint Order Fiche On Dine-In"), S("FALSE")},
        {352, S("AutoPrint Order Fiche On TVT"), S("FALSE")},
        {353, S("AutoPrint Order Fiche On PRV"), S("FALSE")},
        {400, S("Pay Type"), S("Nakit")},
        {401, S("Pay Type"), S("Kredi Kartı")},
        {402, S("Pay Type"), S("Yemek Çeki")},
        {403, S("Pay Type"), S("YS Online Ödeme")},
        {404, S("Pay Type"), S("Web Online Ödeme")},
        {405, S("Pay Type"), QString()},
        {406, S("Pay Type"), QString()},
        {407, S("Pay Type"), QString()},
        {408, S("Pay Type"), S("Dip İskonto*")},
        {500, S("Barcode Support"), S("FALSE")},
        {501, S("W Item Flag"), S("29")},
        {502, S("C Item Flag"), S("28")},
        {600, S("Reservation Start Clock"), S("08")},
        {601, S("Reservation End Clock"), S("23")},
        {602, S("Reservation Interval"), S("15")},
        {603, S("Reservation Method"), S("By Employee")},
        {707, S("Work Order Printer"), S("Not Selected")},
        {708, S("Work Order Printing Style"), S("0")},
        {801, S("YemekSepeti Entegrasyonu"), S("FALSE")},
        {802, S("YemekSepeti UserName"), S("ysUserName")},
        {803, S("YemekSepeti Password"), QString()}, // password: seeded empty
        {804, S("YemekSepeti Catalog Name"), QString()},
        {805, S("YemekSepeti Category Name"), QString()},
        {811, S("YemekMotoru Entegrasyonu"), S("FALSE")},
        {812, S("YemekMotoru UserName"), S("ymUserName")},
        {813, S("YemekMotoru Password"), QString()}, // password: seeded empty
        {900, S("Enable Information Messaging (SMS)"), S("FALSE")},
        {901, S("Information Messages (SMS)"), S("0-")},
        {902, S("Information Messages (SMS)"), S("0-")},
        {903, S("Information Messages (SMS)"), S("0-")},
        {904, S("Information Messages (SMS)"), S("0-")},
        {905, S("Information Messages (SMS)"), S("0-")},
        {906, S("Information Messages (SMS)"), S("0-")},
        {907, S("Information Messages (SMS)"), S("0-")},
        {908, S("Information Messages (SMS)"), S("0-")},
        {909, S("Information Messages (SMS)"), S("0-")},
        {910, S("Information Messages (SMS)"), S("0-")},
        {951, S("Report Field Selections 1"), S("111111111111111111111111111111")},
        {952, S("Report Field Selections 1"), S("111111111111111111111111111111")},
        {953, S("Report Field Selections 1"), S("111111111111111111111111111111")},
        {954, S("Report Field Selections 1"), S("111111111111111111111111111111")},
        {955, S("Report Field Selections 1"), S("111111111111111111111111111111")},
        {956, S("Report Field Selections 1"), S("111111111111111111111111111111")},
    };
}

void Add_Preference_If_Missing(Database& db, Preferences& prefs, int number, const QString& description,
                               const QString& value)
{
    // Spares a statement for a row already known. ON CONFLICT below covers a row inserted since
    // the cache was loaded, which would otherwise break the unique key on PRF_Sequence.
    if (isCached(prefs, number))
        return;
    db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?) "
                              "ON CONFLICT (PRF_Sequence) DO NOTHING"),
               {number, description.left(kMaxText), value.left(kMaxText)});
    // Also when another workstation inserted the row first: the cache lacks it either way.
    prefs.Preferences_Added = true;
}

void Migrate_Call_Definition_Preference(Database& db, Preferences& prefs)
{
    // The cached description is the trigger, so a database that was converted before the cache was
    // loaded costs no statement here. The UPDATE changes the description together with the value,
    // and that is what makes the conversion run once: a row left with the old description would
    // have its new "USER" turned into "NONE" at the next start. A NULL value fails the comparison
    // with "TRUE" and becomes "NONE".
    if (!hasCachedDescription(prefs, QString(kOldCallDescription)))
        return;
    // A row that another workstation converted meanwhile keeps its new value.
    db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Description = ?, "
                              "PRF_Value = CASE WHEN RTRIM(PRF_Value) = ? THEN ? ELSE ? END "
                              "WHERE PRF_Sequence = 102 AND RTRIM(PRF_Description) <> ?"),
               {QString(kNewCallDescription), QStringLiteral("TRUE"), QStringLiteral("USER"), QStringLiteral("NONE"),
                QString(kNewCallDescription)});
    // Set even when the UPDATE matched no row, since the cache still holds the old description in
    // that case too.
    prefs.Preferences_Added = true;
}

namespace {

// The template rows that would be filled, with their filled values.
std::vector<std::pair<Preference_Record, QString>> emptyTemplates(const Preferences& prefs, const QString& programFolder)
{
    std::vector<std::pair<Preference_Record, QString>> out;
    // An empty path would make QDir look in the working directory and could find a file there by
    // chance.
    if (programFolder.isEmpty())
        return out;
    for (const Preference_Record& r : prefs.Preferences_Cache) {
        const QString file = Shipped_Template_File(r.PRF_Sequence);
        // The file name is the part before the first semicolon. ";Dikey;1;NS" and a blank value
        // both have an empty name and qualify; "X.PVF;Dikey;1;NS" does not. The file has to exist
        // at this moment, so that a row is not pointed at a design the program folder lacks.
        if (file.isEmpty() || !r.PRF_Value.section(QLatin1Char(';'), 0, 0).trimmed().isEmpty() ||
            !QFileInfo(QDir(programFolder).filePath(file)).isFile())
            continue;
        // Keeps the user's settings from the first semicolon on: for row 301, ";Dikey;2;NS"
        // becomes "FATURA.PVF;Dikey;2;NS". A value without a semicolon is blank at this point and
        // gets the default tail.
        const QString rest = r.PRF_Value.contains(QLatin1Char(';')) ? r.PRF_Value.mid(r.PRF_Value.indexOf(QLatin1Char(';')))
                                                                    : QStringLiteral(";Dikey;1;NS");
        // The record goes along because Fill_Empty_Templates needs the old value as the condition
        // of its UPDATE.
        out.emplace_back(r, file + Texts::rightTrimmed(rest));
    }
    return out;
}

// Rows a later version named that older databases hold empty: pay type 4 for web orders paid
// online.
constexpr int kNamedLater[] = {404};

// The catalogue's rows of kNamedLater that the cache holds empty, when the catalogue names them.
std::vector<Catalogue_Entry> emptyNamedRows(const Preferences& prefs, const std::vector<Catalogue_Entry>& catalogue)
{
    std::vector<Catalogue_Entry> out;
    for (const Catalogue_Entry& e : catalogue) {
        // An entry that is itself blank has no name to give, and writing it would make the row
        // count as empty again at the next start.
        if (e.value.trimmed().isEmpty() || std::find(std::begin(kNamedLater), std::end(kNamedLater), e.number) == std::end(kNamedLater))
            continue;
        // A row that the cache lacks altogether is not reported here; Add_Preference_If_Missing
        // inserts it with its catalogue value.
        const auto cached = std::find_if(prefs.Preferences_Cache.begin(), prefs.Preferences_Cache.end(),
                                         [&](const Preference_Record& r) { return r.PRF_Sequence == e.number; });
        if (cached != prefs.Preferences_Cache.end() && cached->PRF_Value.trimmed().isEmpty())
            out.push_back(e);
    }
    return out;
}

} // namespace

void Fill_Empty_Named_Rows(Database& db, Preferences& prefs, const std::vector<Catalogue_Entry>& catalogue)
{
    // The list is worked out again from the cache, the same way Write_Preferences did for its
    // check, so both agree on what is due. In the UPDATE, NULL and a value of blanks both count as
    // empty.
    for (const Catalogue_Entry& e : emptyNamedRows(prefs, catalogue)) {
        // A value another workstation wrote meanwhile is kept.
        db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ? AND COALESCE(RTRIM(PRF_Value), '') = ''"),
                   {e.value.left(kMaxText), e.number});
        // Set whether or not the UPDATE matched: if it did not, the table holds another
        // workstation's text and the cache is just as outdated.
        prefs.Preferences_Added = true;
    }
}

void Fill_Empty_Templates(Database& db, Preferences& prefs, const QString& programFolder)
{
    for (const auto& [row, value] : emptyTemplates(prefs, programFolder)) {
        // The whole stored value must still equal the cached one, not merely have an empty file
        // name. If another workstation changed ";Dikey;1;NS" to ";Dikey;2;NS" meanwhile, the row
        // does not match and its two copies are not lost. Both sides are trimmed on the right and
        // NULL counts as empty, so padding does not prevent a match.
        db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ? AND COALESCE(RTRIM(PRF_Value), '') = COALESCE(?, '')"),
                   {value.left(kMaxText), row.PRF_Sequence, Texts::rightTrimmed(row.PRF_Value)});
        prefs.Preferences_Added = true;
    }
}

int Allocate_Terminal_Printer_Rows(Database& db, const QString& terminalId, const std::array<QString, 3>& values)
{
    // Cut before the lookup as well as before the insert, so that a long terminal name is compared
    // in the form in which it is stored.
    const QString description = printerRowDescription(terminalId).left(kMaxText);
    // The terminals share one range of numbers, so the search for a gap and the three inserts have
    // to happen under one lock; without it two workstations could pick the same numbers. When the
    // call comes from Write_Preferences, this scope opens inside that function's scope with the
    // same lock name.
    TransactionScope tx(db, QLatin1String(kPreferencesLock));
    // Another program of this workstation may have added them since the cache was loaded.
    if (db.exists(QStringLiteral("SELECT PRF_Sequence FROM PREFERENCES WHERE RTRIM(PRF_Description) = ?"), {description})) {
        tx.commit();
        return -1;
    }
    std::set<int> used;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence FROM PREFERENCES WHERE PRF_Sequence >= ? AND PRF_Sequence <= ?"),
                           {kFirstPrinterRow, kLastPrinterRow});
    while (q.next())
        used.insert(q.value(0).toInt());
    int first = 0;
    // The bound n + 2 keeps the whole triple inside the range, so the last possible start is 798.
    // With 711 to 713 and 715 in use, 714 fails because of 715 and the result is 716. Zero can
    // stand for "none found" because the range starts above it.
    for (int n = kFirstPrinterRow; n + 2 <= kLastPrinterRow && first == 0; ++n)
        if (!used.count(n) && !used.count(n + 1) && !used.count(n + 2))
            first = n;
    if (first == 0) {
        tx.commit();
        return 0;
    }
    // The three rows share one description and differ by number alone, so the order of `values` is
    // the order of the printers.
    for (int i = 0; i < 3; ++i)
        db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                   {first + i, description, values[i].left(kMaxText)});
    tx.commit();
    return first;
}

void Add_Terminal_Printer_Preference(AppContext& ctx)
{
    if (hasCachedDescription(ctx.Prefs, printerRowDescription(ctx.Terminal_ID)))
        return;
    // The printers of the older layout, rows 701 to 706: name and copies, three times.
    std::array<QString, 3> values;
    // Names stand in the odd rows and copies in the even ones: i = 1 reads 703 and 704. A name
    // with two copies is stored as "name,2". Where the rounding gives no number within 32 bits,
    // the copies become 0.
    for (int i = 0; i < 3; ++i) {
        const QString name = Get_Preference(ctx.Prefs, 701 + 2 * i);
        const qint64 copies = ModuleLocalization::Round_Whole(
                                  ModuleLocalization::Numeric_Value(Get_Preference(ctx.Prefs, 702 + 2 * i)),
                                  std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())
                                  .value_or(0);
        values[i] = name + QLatin1Char(',') + QString::number(copies);
    }
    const int first = Allocate_Terminal_Printer_Rows(ctx.db(), ctx.Terminal_ID, values);
    // A full range is logged rather than thrown, so the rows written by the earlier steps still
    // get committed. The flag is not touched here because this step added nothing.
    if (first == 0) {
        ModuleGeneral::Write_Log(ctx, QStringLiteral("Add_Terminal_Printer_Preference()"), 0,
                                 QStringLiteral("Yazıcı satırları için yer kalmadı (%1-%2), terminal: %3")
                                     .arg(kFirstPrinterRow)
                                     .arg(kLastPrinterRow)
                                     .arg(ctx.Terminal_ID));
        return;
    }
    // Also for -1: the table then has the terminal's rows but the cache does not, and it needs
    // loading again.
    ctx.Prefs.Preferences_Added = true;
}

void Write_Default_Preferences(AppContext& ctx)
{
    const int style = ctx.Is_Console_Mode ? 1 : 0;
    Write_Preferences(ctx, Preference_Catalogue(ctx.Profile.App_Styles[style].DESC, QDate::currentDate()));
}

void Write_Preferences(AppContext& ctx, const std::vector<Catalogue_Entry>& catalogue)
{
    Preferences& prefs = ctx.Prefs;
    // Cleared ahead of the early return, so that the result of an earlier call does not linger
    // when nothing is due.
    prefs.Preferences_Added = false;
    // These five checks read the cache and look for template files, so a start with nothing to do
    // takes neither the lock nor a transaction. Each step below has its check here; a new step
    // without one would run only when some other step happened to be due.
    const bool rowsMissing = std::any_of(catalogue.begin(), catalogue.end(),
                                         [&](const Catalogue_Entry& e) { return !isCached(prefs, e.number); });
    const bool oldLayout = hasCachedDescription(prefs, QString(kOldCallDescription));
    const bool printersMissing = !hasCachedDescription(prefs, printerRowDescription(ctx.Terminal_ID));
    const bool templatesEmpty = !emptyTemplates(prefs, ctx.Program_Folder).empty();
    const bool namesEmpty = !emptyNamedRows(prefs, catalogue).empty();
    if (!rowsMissing && !oldLayout && !printersMissing && !templatesEmpty && !namesEmpty)
        return;
    // One transaction: a new database gets its rows in one commit, and workstations that
    // start together take turns.
    Database& db = ctx.db();
    TransactionScope tx(db, QLatin1String(kPreferencesLock));
    // The later steps look at the cache, which does not contain the rows inserted by this loop.
    // Such rows need no filling, since they already carry their catalogue values.
    for (const Catalogue_Entry& e : catalogue)
        Add_Preference_If_Missing(db, prefs, e.number, e.description, e.value);
    Migrate_Call_Definition_Preference(db, prefs);
    Fill_Empty_Templates(db, prefs, ctx.Program_Folder);
    Fill_Empty_Named_Rows(db, prefs, catalogue);
    Add_Terminal_Printer_Preference(ctx);
    // Reached when no step threw; a DbError leaves the function before the commit.
    tx.commit();
}

} // namespace ModulePreferences
