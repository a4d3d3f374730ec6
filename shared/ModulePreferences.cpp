/*
 * Turns numbered text rows of a database table into a sorted in-memory cache, and that cache into
 * typed settings, lookup lists and a conflict-aware save. Init_Preferences fills the cache first;
 * Get_Preference, Own_Printer_Rows, Preference_Rows and Decode_Preferences then read that cache
 * and not the table. Writes go straight to the table, so the cache shows them only after another
 * load. A settings page takes its rows from Preference_Rows, and Kept_Preference_Rows works out
 * which have changed and writes them together or not at all. The start-up loaders at the end fill
 * Start_Caches, each from its own source.
 */
#include "ModulePreferences.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleLocalization.h"
#include "PreferenceCatalogue.h"
#include "SettingsStore.h"
#include "Texts.h"
#include "TransactionScope.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace ModulePreferences {

namespace {

// Pads to at least three digits, so 7 becomes "007" and 1234 stays "1234".
QString threeDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The numeric value of a text rounded into [low, high]; `fallback` when it does not fit.
qint64 wholeValue(const QString& text, qint64 low, qint64 high, qint64 fallback)
{
    return ModuleLocalization::Round_Whole(ModuleLocalization::Numeric_Value(text), low, high).value_or(fallback);
}

// The text up to its first control character (a registry string's terminating zero), trimmed.
QString cutAtControl(const QString& text)
{
    // The scan stops at the first character below 32, so a tab or line break ends the text just as
    // a terminating zero does.
    qsizetype n = 0;
    while (n < text.size() && text[n].unicode() >= 32)
        ++n;
    return text.left(n).trimmed();
}

} // namespace

void Load_Preferences(Database& db, Preferences& prefs)
{
    // The rows are gathered aside and moved in at the end, so a query that throws leaves the old
    // cache whole.
    std::vector<Preference_Record> rows;
    // The ascending order is a precondition of the binary search in Get_Preference; without it,
    // existing rows could be reported as missing.
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence, PRF_Description, PRF_Value FROM PREFERENCES "
                                          "ORDER BY PRF_Sequence"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().left(kMaxText), q.value(2).toString().left(kMaxText)});
    prefs.Preferences_Cache = std::move(rows);
}

void Init_Preferences(AppContext& ctx)
{
    Load_Preferences(ctx.db(), ctx.Prefs);
    Write_Default_Preferences(ctx);
    // Rows added to the table are not in the cache read before them, so a second load brings them
    // in at their sorted places.
    if (ctx.Prefs.Preferences_Added) {
        ctx.Prefs.Preferences_Cache.clear();
        Load_Preferences(ctx.db(), ctx.Prefs);
    }
}

QString Preference_Date_Text(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDateTime Preference_Date_Value(const QString& text)
{
    // The forms are tried in this order and the first that fits the whole text wins. Slashed dates
    // are read day first: "03/04/2024" is 3 April. A form without a time gives midnight.
    static const char* const kForms[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy",
                                         "dd/MM/yyyy", "d/M/yyyy", "dd.MM.yyyy hh:mm:ss", "d.M.yyyy H:mm:ss",
                                         "dd/MM/yyyy hh:mm:ss", "d/M/yyyy H:mm:ss", "yyyy-MM-dd hh:mm"};
    const QString trimmed = text.trimmed();
    for (const char* form : kForms) {
        const QDateTime when = QDateTime::fromString(trimmed, QLatin1StringView(form));
        if (when.isValid())
            return when;
    }
    return {};
}

void Set_Last_Backup(Database* db, const QDateTime& when)
{
    Set_Preference(db, 11, Preference_Date_Text(when));
}

// Reads the cache, while Set_Last_Backup writes the table: a backup made since the last load is
// not seen here.
QDateTime Last_Backup(const Preferences& prefs)
{
    return Preference_Date_Value(Get_Preference(prefs, 11));
}

QString Get_Preference(const Preferences& prefs, int number)
{
    const auto& cache = prefs.Preferences_Cache;
    // lower_bound stops at the first row not below the number, which need not be the row asked
    // for. With rows 101 and 105, asking for 102 stops at 105, and the check below turns that into
    // an empty text.
    const auto it = std::lower_bound(cache.begin(), cache.end(), number,
                                     [](const Preference_Record& r, int n) { return r.PRF_Sequence < n; });
    if (it == cache.end() || it->PRF_Sequence != number)
        return {};
    return Texts::rightTrimmed(it->PRF_Value);
}

void Set_Preference(Database* db, int number, const QString& value)
{
    if (!db)
        return;
    // The number of rows updated is not looked at, so a caller does not learn that the row was
    // missing.
    db->execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"),
                {Texts::rightTrimmed(value).left(kMaxText), number});
}

std::vector<Preference_Change> Changed_Preferences(const QHash<int, QString>& stored, const QHash<int, QString>& shownAtLoad,
                                                   const QHash<int, QString>& shownNow, const std::vector<int>& order)
{
    // Duplicates in the order are dropped, keeping the first place, so that a row yields at most
    // one change. A second change for the same row would compare with a value the first had
    // already replaced.
    std::vector<int> rows;
    for (int row : order)
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    std::vector<int> rest;
    for (auto it = shownNow.cbegin(); it != shownNow.cend(); ++it)
        if (std::find(rows.begin(), rows.end(), it.key()) == rows.end())
            rest.push_back(it.key());
    // A QHash iterates in no fixed order, so the remaining rows are sorted to make the result
    // repeatable. With order {5, 3, 5} and shown rows 3, 5, 7 and 9, the sequence is 5, 3, 7, 9.
    std::sort(rest.begin(), rest.end());
    rows.insert(rows.end(), rest.begin(), rest.end());

    std::vector<Preference_Change> changes;
    for (int row : rows) {
        const auto now = shownNow.constFind(row);
        if (now == shownNow.constEnd() || !stored.contains(row))
            continue;
        // Shown text is compared with shown text, never with the stored form. A row that has no
        // value in shownAtLoad counts as changed.
        const auto then = shownAtLoad.constFind(row);
        if (then != shownAtLoad.constEnd() && *then == *now)
            continue;
        // The stored text goes along as Loaded, because the save compares it with the column
        // itself.
        changes.push_back({row, stored.value(row), *now});
    }
    return changes;
}

std::vector<int> Save_Changed_Preferences(Database& db, const std::vector<Preference_Change>& changes)
{
    std::vector<int> clashes;
    if (changes.empty())
        return clashes;
    TransactionScope tx(db);
    for (const Preference_Change& c : changes) {
        // Normalised once, so that the text written and the text compared after a missed update
        // are the same.
        const QString value = Texts::rightTrimmed(c.Value).left(kMaxText);
        // Compare and set in one statement: a row another program saved since the page read it
        // is not matched, and on the server a writer of it meanwhile waits for this commit.
        if (db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ? "
                                      "AND COALESCE(PRF_Value, '') = ?"),
                       {value, c.Row, c.Loaded.isNull() ? QStringLiteral("") : c.Loaded})
            > 0)
            continue;
        // No row matched, which has three possible causes: the row is gone, it holds another
        // value, or it already holds the value wanted. Only the first two are clashes. The loop
        // goes on after a clash so that the caller can name all of them.
        const QVariant now = db.scalar(QStringLiteral("SELECT COALESCE(PRF_Value, '') FROM PREFERENCES WHERE PRF_Sequence = ?"),
                                       {c.Row});
        if (!now.isValid() || Texts::rightTrimmed(now.toString()) != value)
            clashes.push_back(c.Row);
    }
    // One clash is enough to withhold the commit, which also drops the updates that did match in
    // this loop.
    if (clashes.empty())
        tx.commit();
    return clashes;
}

// Values are returned untrimmed, unlike those of Get_Preference, because Save_Changed_Preferences
// matches them against the exact column text. Trimming here would make a row with trailing blanks
// look changed by someone else.
QHash<int, QString> Preference_Rows(const Preferences& prefs, const std::vector<int>& rows)
{
    QHash<int, QString> stored;
    for (const Preference_Record& r : prefs.Preferences_Cache)
        if (std::find(rows.begin(), rows.end(), r.PRF_Sequence) != rows.end())
            stored.insert(r.PRF_Sequence, r.PRF_Value);
    return stored;
}

Kept_Preference_Rows::Kept_Preference_Rows(QHash<int, QString> loaded, QHash<int, QString> shownAtLoad, std::vector<int> order)
    : m_loaded(std::move(loaded)), m_shown(std::move(shownAtLoad)), m_order(std::move(order))
{
}

std::vector<int> Kept_Preference_Rows::Save(Database& db, const QHash<int, QString>& shownNow)
{
    const std::vector<Preference_Change> changes = Changed_Preferences(m_loaded, m_shown, shownNow, m_order);
    std::vector<int> clashes = Save_Changed_Preferences(db, changes);
    // After a clash, or when the save throws, the kept values stay as they were. Saving again from
    // this object compares with the same old texts, so the caller has to read the rows anew to get
    // past the clash.
    if (!clashes.empty())
        return clashes;
    for (const Preference_Change& c : changes) {
        // The two maps take different forms of the value: m_loaded gets the text as it was written
        // to the table, m_shown the text as the page holds it. Mixing them up would cause a false
        // clash or a needless write at the next save.
        m_loaded.insert(c.Row, Texts::rightTrimmed(c.Value).left(kMaxText));
        m_shown.insert(c.Row, c.Value);
    }
    return clashes;
}

QString Preference_Conflict_Message(const QStringList& names)
{
    QStringList lines;
    for (const QString& name : names)
        lines << QStringLiteral("\"%1\" ayarı, sayfa açıldıktan sonra başka bir yerde değiştirildi.").arg(name.trimmed());
    return lines.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nHiçbir şey kaydedilmedi; ayarların son hali gösteriliyor. Lütfen değişikliklerinizi "
                            "yeniden yapın.");
}

// ---- Decoded settings and caches ------------------------------------------------------------

QString Resolve_Template_File(const QString& file, const QString& programFolder)
{
    // Without a program folder, the default in Decode_Preferences, a bare name is passed through
    // unresolved.
    if (file.isEmpty() || programFolder.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    return QDir(programFolder).filePath(file);
}

// The counterpart of Resolve_Template_File, which turns a bare name back into a path in the
// program folder.
QString Stored_Template_File(const QString& path, const QString& programFolder)
{
    if (path.isEmpty() || programFolder.isEmpty())
        return path;
    const QFileInfo file(path);
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    // Only the file's immediate folder is compared, so a template in a subfolder keeps its full
    // path. Both sides are cleaned first, so that a trailing slash or a ".." does not make equal
    // folders differ.
    return QDir::cleanPath(file.absolutePath()) == folder ? file.fileName() : path;
}

// The pointers lead into prefs.Preferences_Cache and become invalid when that cache is reloaded or
// changed.
std::vector<const Preference_Record*> Own_Printer_Rows(const Preferences& prefs, const QString& terminalId)
{
    const QString ownRows = QLatin1String(kPrinterRowPrefix) + terminalId;
    std::vector<const Preference_Record*> rows;
    for (const Preference_Record& r : prefs.Preferences_Cache) {
        // The limit of three matches the size of Order_Slip_Printers, which Decode_Preferences
        // fills from this list without a bounds check of its own. Raise both together.
        if (rows.size() == 3)
            break;
        if (r.PRF_Sequence > 710 && Texts::rightTrimmed(r.PRF_Description) == ownRows)
            rows.push_back(&r);
    }
    return rows;
}

Decoded_Preferences Decode_Preferences(const Preferences& prefs, const ModuleLocalization::Localization& profile,
                                       bool consoleMode, const QString& terminalId, const QString& programFolder)
{
    const QString kTrue = QStringLiteral("TRUE");
    auto get = [&](int n) { return Get_Preference(prefs, n); };
    // Only the upper-case word counts: "true" or "1" reads as false. isTrue ignores trailing
    // blanks, isTrimmedTrue leading ones as well.
    auto isTrue = [&](int n) { return get(n) == kTrue; };
    auto isTrimmedTrue = [&](int n) { return get(n).trimmed() == kTrue; };
    Decoded_Preferences d;

    if (consoleMode) {
        d.Application_Style_Index = 1;
    } else {
        const QString style = get(101);
        // 10 lies one past the last of the ten styles searched and stays when no description
        // equals the setting. The first match wins.
        d.Application_Style_Index = 10;
        for (quint8 i = 0; i < 10; ++i) {
            if (profile.App_Styles[i].DESC == style) {
                d.Application_Style_Index = i;
                break;
            }
        }
    }
    d.Call_Definition_Behavior = get(102);
    const QString recording = get(150);
    d.Auto_Order_On_Call = recording == QLatin1String("NORMAL") || recording == QLatin1String("POPUP");
    d.Defined_Call_Popup = isTrue(105);
    d.AutoPrint_Order_Slip = isTrue(353);

    for (int i = 0; i < 9; ++i) {
        // The two added tabs guarantee a second field, even for a missing row: an empty value
        // splits into three empty fields, and "Cash" into "Cash" and two empty ones.
        const QStringList fields = (get(400 + i).trimmed() + QStringLiteral("\t\t")).split(QLatin1Char('\t'));
        d.Pay_Type_List[i] = {Texts::rightTrimmed(fields[0]), fields[1]};
    }
    QStringList payItems;
    // The ninth pay type, row 408, is decoded above but left out of this list. Each item keeps its
    // own index, so a gap does not renumber the rest: with only 0 and 2 named, the list is
    // "0|Cash", TAB, "2|Card".
    for (int i = 0; i < 8; ++i)
        if (!d.Pay_Type_List[i].Name.trimmed().isEmpty())
            payItems << QString::number(i) + QLatin1Char('|') + d.Pay_Type_List[i].Name;
    d.Pay_Type_List_Source = payItems.join(QLatin1Char('\t'));

    d.Barcode_Support = isTrue(500);
    d.Weighed_Item_Flag = get(501);
    d.Counted_Item_Flag = get(502);

    d.Order_Slip_Printers.fill(QStringLiteral("Not Selected"));
    size_t slot = 0;
    for (const Preference_Record* r : Own_Printer_Rows(prefs, terminalId)) {
        // The text before the first comma is the printer: "Slip,2" gives "Slip".
        const qsizetype comma = r->PRF_Value.indexOf(QLatin1Char(','));
        // A value without the copy count is a bare printer name.
        d.Order_Slip_Printers[slot++] = comma >= 0 ? r->PRF_Value.left(comma) : Texts::rightTrimmed(r->PRF_Value);
    }

    d.Work_Order_Printer = get(707);
    // A style that is no number from 0 to 255 prints no work orders.
    d.Work_Order_Printing_Style = quint8(wholeValue(get(708), 0, 255, 0));

    for (int i = 0; i < 8; ++i) {
        Print_Document_Setting& s = d.Print_Document_Settings[i];
        const QString text = get(301 + i);
        // Two separators mean three fields; the one appended below makes sure that f[3] exists
        // when the paper is absent. Texts with more fields have the extra ones ignored.
        if (text.count(QLatin1Char(';')) >= 2) {
            const QStringList f = (text + QLatin1Char(';')).split(QLatin1Char(';'));
            s.Template_Path = Resolve_Template_File(f[0], programFolder);
            s.Orientation = f[1];
            // Copies that are no number from 0 to 255 print one copy.
            s.Copies = quint8(wholeValue(f[2], 0, 255, 1));
            s.Paper = f[3];
        } else {
            // With fewer than two separators only the first field is used, and orientation, copies
            // and paper keep the defaults of Print_Document_Setting.
            s.Template_Path = Resolve_Template_File(text.section(QLatin1Char(';'), 0, 0), programFolder);
        }
    }

    d.YS_User_Name = get(802);
    d.YS_Password = get(803);

    constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
    constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();
    d.Target_Time_Offset.Enabled = isTrue(160);
    // The full signed range is accepted, so an offset may also point backwards; what does not fit
    // becomes 0.
    d.Target_Time_Offset.Days = qint32(wholeValue(get(161), kMin32, kMax32, 0));
    d.Target_Time_Offset.Hours = qint32(wholeValue(get(162), kMin32, kMax32, 0));
    d.Target_Time_Offset.Minutes = qint32(wholeValue(get(163), kMin32, kMax32, 0));

    d.MassDispatch_Mode = get(151) == QLatin1String("MANUAL");
    // Row 152 has an effect only while row 151 is "MANUAL"; otherwise it reads as off.
    d.MassDispatch_Service_Integration = d.MassDispatch_Mode && isTrue(152);
    d.Services_Terminal_ID = get(200);
    d.Address_Completion = isTrimmedTrue(165);
    d.Show_Calls_List = isTrimmedTrue(120);
    d.Order_Detail_Module = isTrimmedTrue(180);
    d.Collection_Detail_Module = isTrimmedTrue(181);
    d.Scan_Pieces = isTrimmedTrue(182);
    d.Autostart_Sonexa = isTrue(223);
    d.Run_Zestro_As_Service = isTrue(227);
    d.Autostart_Mail_Router = isTrue(210);
    d.SMS_Information_Enabled = isTrue(900);

    // "interval,delay" in seconds; a part that is missing or no 16-bit number keeps 120.
    const QString zestro = get(226);
    const qsizetype zComma = zestro.indexOf(QLatin1Char(','));
    constexpr qint64 kMin16 = std::numeric_limits<qint16>::min();
    constexpr qint64 kMax16 = std::numeric_limits<qint16>::max();
    // "60,30" gives interval 60 and delay 30. "60" alone sets the interval and leaves the delay at
    // its default of 120. "40000" exceeds the 16-bit limit of 32767 and becomes 120.
    d.Zestro_Interval = qint16(wholeValue(zComma >= 0 ? zestro.left(zComma) : zestro, kMin16, kMax16, 120));
    if (zComma >= 0)
        d.Zestro_Delay_Time = qint16(wholeValue(zestro.mid(zComma + 1, 10), kMin16, kMax16, 120));

    // "latitude , longitude"; without a comma the text is the latitude alone.
    const QString position = get(255).trimmed();
    const qsizetype pComma = position.indexOf(QLatin1Char(','));
    // "10.5 , 20.25" is cut at the first comma into latitude 10.5 and longitude 20.25. Without a
    // comma the longitude is 0.
    d.Central_Latitude = ModuleLocalization::Numeric_Value(pComma >= 0 ? position.left(pComma) : position);
    d.Central_Longitude = pComma >= 0 ? ModuleLocalization::Numeric_Value(position.mid(pComma + 1, 100)) : 0;
    return d;
}

void Load_Host_Address(SettingsStore& settings, const QString& group, Start_Caches& caches)
{
    struct Value {
        const char* name;
        QString text;
    } values[] = {{"Hostrel IP Adress", QStringLiteral("127.0.0.1")}, {"Hostrel Port Number", QStringLiteral("1468")}};
    // The group is checked before anything is written, since storing a default could otherwise
    // bring it into being. When it is absent, the defaults in the table above are used unchanged.
    if (settings.groupExists(group)) {
        for (Value& v : values) {
            const QString name = QLatin1String(v.name);
            if (settings.contains(group, name))
                v.text = settings.value(group, name).left(kMaxText);
            else
                settings.setValue(group, name, v.text);
        }
    }
    caches.Host_IP_Address = cutAtControl(values[0].text);
    // A stored port outside the 32-bit range gives 0, not the default 1468, which serves only when
    // the value or the group is missing.
    caches.Host_Port_Number = qint32(wholeValue(cutAtControl(values[1].text), std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max(), 0));
}

void Load_Porters(Database* db, Start_Caches& caches)
{
    // Without a connection the lists keep what they held, whereas Load_Warehouses empties its
    // lists first.
    if (!db)
        return;
    // The query runs before anything is cleared, so an error here also leaves the old lists in
    // place.
    QSqlQuery q = db->query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Sequence > 0 "
                                           "AND EMP_Is_Porter = ")
                            + db->dialect().sqlTrue() + QStringLiteral(" ORDER BY EMP_Sequence"));
    caches.Porter_Names.clear();
    // The full list opens with a "none" entry under key 000. It cannot collide with a real
    // employee because the query takes only sequences above 0.
    caches.Porter_List_Source = QStringLiteral("000|Yok / Belirtilmiyor");
    caches.Porter_Only_List_Source.clear();
    caches.First_Porter_Code.clear();
    bool first = true;
    while (q.next()) {
        const int sequence = q.value(0).toInt();
        const QString name = q.value(1).toString();
        const QString item = threeDigits(sequence) + QLatin1Char('|') + name;
        caches.Porter_Names.insert(sequence, name);
        caches.Porter_List_Source += QLatin1Char('\t') + item;
        // The first item is added without a leading tab and also supplies the first code.
        // Employees 7 and 12 give a courier-only list with keys 007 and 012 and the first code
        // "007"; the full list has 000 before them.
        if (first) {
            caches.First_Porter_Code = threeDigits(sequence);
            caches.Porter_Only_List_Source = item;
            first = false;
        } else {
            caches.Porter_Only_List_Source += QLatin1Char('\t') + item;
        }
    }
}

QString Porter_Name(const Start_Caches& caches, int employeeSequence)
{
    // An unknown number gives an empty name and adds nothing to the cache.
    return caches.Porter_Names.value(employeeSequence);
}

void Load_Warehouses(Database* db, Start_Caches& caches)
{
    caches.Warehouses_List_Source.clear();
    caches.Warehouses_Cache.clear();
    if (!db)
        return;
    QSqlQuery q = db->query(QStringLiteral("SELECT WRH_Sequence, WRH_Description FROM WAREHOUSES ORDER BY WRH_Sequence"));
    QStringList items;
    while (q.next()) {
        Warehouse_Record w{q.value(0).toInt(), q.value(1).toString()};
        // The list item is built before the record is moved into the cache, because the move may
        // leave its description empty.
        items << threeDigits(w.WRH_Sequence) + QLatin1Char('|') + w.WRH_Description;
        caches.Warehouses_Cache.push_back(std::move(w));
    }
    caches.Warehouses_List_Source = items.join(QLatin1Char('\t'));
}

void Load_Stock_Type_Names(Start_Caches& caches)
{
    // Clearing all 16 slots first leaves the numbers without a type, such as 5 to 7, with an empty
    // name. The names and the list below are separate texts, so a new type that users may choose
    // has to be added to both.
    caches.Stock_Type_Names.fill(QString());
    caches.Stock_Type_Names[0] = QStringLiteral("Satış Hareketi");
    caches.Stock_Type_Names[1] = QStringLiteral("Stok Çıkış fişi");
    caches.Stock_Type_Names[2] = QStringLiteral("Stok Giriş Fişi");
    caches.Stock_Type_Names[3] = QStringLiteral("İade (Depodan) Fişi");
    caches.Stock_Type_Names[4] = QStringLiteral("İade (Depoya) Fişi");
    caches.Stock_Type_Names[8] = QStringLiteral("Sayım Açılış Fişi");
    caches.Stock_Type_Names[9] = QStringLiteral("Depolararası Sevk Fişi");
    // Type 0, the sales movement, comes only from the order postings and is not offered.
    caches.Stock_Type_List_Source = QStringList{QStringLiteral("1|Stok Çıkış Fişi"), QStringLiteral("2|Stok Giriş Fişi"),
                                                QStringLiteral("3|İade (Depodan) Fişi"),
                                                QStringLiteral("4|İade (Depoya) Fişi"),
                                                QStringLiteral("9|Depolar Arası Sevk"),
                                                QStringLiteral("8|Sayım Açılış Fişi")}
                                        .join(QLatin1Char('\t'));
}

QString Warehouse_Name(const Start_Caches& caches, int position)
{
    // The position is an index into the cache, not a WRH_Sequence: with warehouses 1 and 5 loaded,
    // position 1 is warehouse 5. Negative positions also give an empty text.
    if (position < 0 || position >= int(caches.Warehouses_Cache.size()))
        return {};
    return caches.Warehouses_Cache[position].WRH_Description;
}

} // namespace ModulePreferences
