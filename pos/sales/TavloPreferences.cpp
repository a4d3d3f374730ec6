/*
 * Turns rows of the PREFERENCES table into settings the till can use, and looks up the rights of
 * the employee at it. Init_Preferences runs first: it fills the shared cache, seeds from a trimmed
 * and reordered copy of the common catalogue, and reloads the cache if rows were added.
 * Load_POS_Settings then decodes that cache alone, without touching the database. The kitchen
 * printer pair can later be refreshed straight from the table, through the same decoding step,
 * while the rest of the settings stay as they were.
 */
#include "TavloPreferences.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleLocalization.h"
#include "PreferenceCatalogue.h"
#include "Texts.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace TavloPreferences {

using ModulePreferences::Catalogue_Entry;
using ModulePreferences::Get_Preference;
using ModulePreferences::Preferences;

namespace {

// Decides which catalogue rows are seeded. seedRank repeats these ranges in its own two arrays, so
// a change here must be made there too: a number listed only here is still seeded, but sorts last.
bool inSeedRange(int n)
{
    static const std::pair<int, int> ranges[] = {
        {11, 13},   {101, 105}, {110, 113}, {150, 151}, {114, 115}, {160, 163}, {201, 218}, {220, 225},
        {301, 308}, {350, 353}, {400, 408}, {500, 502}, {600, 603}, {707, 708}, {801, 805}};
    return std::any_of(std::begin(ranges), std::end(ranges), [n](const auto& r) { return n >= r.first && n <= r.second; });
}

// The order of the seeding: the ranges as listed, 150 and 151 before 114 and 115.
int seedRank(int n)
{
    // The two arrays pair up by index, and that index is the range's place in the order. 151 lies
    // in range 3 and ranks 3 * 1000 + 1 = 3001, ahead of 114, which opens range 4 and ranks 4000.
    // The factor 1000 keeps ranges apart as long as each is shorter than that.
    static const int firsts[] = {11, 101, 110, 150, 114, 160, 201, 220, 301, 350, 400, 500, 600, 707, 801};
    static const int lasts[] = {13, 105, 113, 151, 115, 163, 218, 225, 308, 353, 408, 502, 603, 708, 805};
    for (int i = 0; i < int(std::size(firsts)); ++i)
        if (n >= firsts[i] && n <= lasts[i])
            return i * 1000 + n - firsts[i];
    return std::numeric_limits<int>::max();
}

// Control characters (a NUL from a hand-edited row, say) never reach a printer name, a
// template path or a service name.
QString printable(const QString& text)
{
    // Codes from 128 up pass, so letters outside ASCII survive. Tabs are dropped, which is why
    // tab-separated values must be split before they come here.
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (ch.unicode() >= 32 && ch.unicode() != 127)
            out += ch;
    return out;
}

} // namespace

std::vector<Catalogue_Entry> Seed_Catalogue(const Preferences& cachedBefore, const QDate& today)
{
    std::vector<Catalogue_Entry> rows;
    for (Catalogue_Entry& e : ModulePreferences::Preference_Catalogue(QStringLiteral("Abone Takip"), today))
        if (inSeedRange(e.number))
            rows.push_back(std::move(e));
    // Only entries with the same number can tie here, and the stable sort leaves those in
    // catalogue order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Catalogue_Entry& a, const Catalogue_Entry& b) { return seedRank(a.number) < seedRank(b.number); });
    const QString dikey = QStringLiteral(";Dikey;1");
    for (Catalogue_Entry& e : rows) {
        switch (e.number) {
        case 102:
            // Seeded in the converted form: a row written in the old form would be turned into
            // "NONE" at the next start, and the call behaviour would change between two starts.
            e.description = QStringLiteral("Call Defination Behavior (NONE/USER/AUTO)");
            e.value = QStringLiteral("USER");
            break;
        case 150:
            // Only the exact text TRUE in row 103 gives POPUP; any other value gives NORMAL.
            e.value = Get_Preference(cachedBefore, 103) == QLatin1String("TRUE") ? QStringLiteral("POPUP")
                                                                                  : QStringLiteral("NORMAL");
            break;
        case 201:
            e.description = QStringLiteral("SMS Servive UserName");
            break;
        case 403:
            // Whatever default the catalogue holds is dropped; an empty row decodes to pay type 3
            // with both of its fields empty.
            e.value.clear();
            break;
        default:
            // The result has the form "file;Dikey;1", which Load_POS_Settings reads back as
            // template, orientation and number of copies.
            if (e.number >= 301 && e.number <= 308)
                e.value = ModulePreferences::Shipped_Template_File(e.number) + dikey;
        }
    }
    return rows;
}

void Init_Preferences(AppContext& ctx)
{
    ModulePreferences::Load_Preferences(ctx.db(), ctx.Prefs);
    // The seed rows are complete before the first write starts, so row 150 is derived from the
    // cache as just loaded.
    ModulePreferences::Write_Preferences(ctx, Seed_Catalogue(ctx.Prefs, QDate::currentDate()));
    if (ctx.Prefs.Preferences_Added) {
        ctx.Prefs.Preferences_Cache.clear();
        ModulePreferences::Load_Preferences(ctx.db(), ctx.Prefs);
    }
}

namespace {

void Decode_Work_Order_Printer(const QString& printer, const QString& style, POS_Settings& s)
{
    s.Work_Order_Printer = printable(printer);
    // A style that yields no whole number in the qint32 range becomes 0.
    s.Work_Order_Printing_Style = int(ModuleLocalization::Round_Whole(ModuleLocalization::Numeric_Value(style),
                                                                      std::numeric_limits<qint32>::min(),
                                                                      std::numeric_limits<qint32>::max())
                                          .value_or(0));
}

} // namespace

void Reload_Work_Order_Printer(Database& db, POS_Settings& s)
{
    // A row that is missing leaves its text empty, so a deleted row 707 clears the printer in the
    // settings. The preference cache is not updated here.
    QString printer, style;
    db.forEachRow(QStringLiteral("SELECT PRF_Sequence, PRF_Value FROM PREFERENCES WHERE PRF_Sequence IN (707, 708)"), {},
                  [&](const QSqlQuery& q) {
                      (q.value(0).toInt() == 707 ? printer : style) = Texts::rightTrimmed(q.value(1).toString());
                  });
    Decode_Work_Order_Printer(printer, style, s);
}

POS_Settings Load_POS_Settings(const Preferences& prefs, const QString& terminalId,
                               const std::function<void(const QString&)>& log, const QString& programFolder)
{
    auto get = [&](int n) { return Get_Preference(prefs, n); };
    // The comparison is exact: "TRUE" with a space around it, or in lower case, counts as off.
    // Rows 102 and 801 are trimmed before they are compared.
    auto isTrue = [&](int n) { return get(n) == QLatin1String("TRUE"); };
    POS_Settings s;

    const QString call = get(102).trimmed();
    s.Call_Definition_Behavior = call == QLatin1String("USER") ? 1 : call == QLatin1String("AUTO") ? 2 : 0;
    s.Auto_Start_Order = isTrue(104);
    s.Merge_Order_Items = isTrue(112);
    s.Auto_Open_Properties = isTrue(113);

    for (int i = 0; i < 9; ++i) {
        // The added tabs guarantee that f[0] and f[1] exist, even for an empty row.
        const QStringList f = (get(400 + i).trimmed() + QStringLiteral("\t\t")).split(QLatin1Char('\t'));
        s.Pay_Type_List[i] = {Texts::rightTrimmed(printable(f[0])), Texts::rightTrimmed(printable(f[1]))};
    }
    s.W_Item_Flag = printable(get(501));
    s.C_Item_Flag = printable(get(502));

    const QString ownRows = QLatin1String(ModulePreferences::kPrinterRowPrefix) + terminalId;
    size_t slot = 0;
    // The first three matching rows in cache order fill the slots; unused slots stay empty. A
    // value such as "Kitchen,2" gives "Kitchen".
    for (const ModulePreferences::Preference_Record& r : prefs.Preferences_Cache) {
        if (slot == s.Order_Slip_Printers.size())
            break;
        if (r.PRF_Sequence <= 710 || Texts::rightTrimmed(r.PRF_Description) != ownRows)
            continue;
        const qsizetype comma = r.PRF_Value.indexOf(QLatin1Char(','));
        // A row without the number is taken as a bare printer name.
        s.Order_Slip_Printers[slot++] = Texts::rightTrimmed(printable(comma >= 0 ? r.PRF_Value.left(comma) : r.PRF_Value));
    }

    for (int i = 0; i < 8; ++i) {
        ModulePreferences::Print_Document_Setting& d = s.Print_Document_Settings[i];
        // The added semicolon makes the paper field optional: "a;Dikey;1" splits into four fields,
        // the last one empty. With fewer than three fields in the row, only the template is taken
        // and the other members keep their defaults.
        const QStringList f = (get(301 + i) + QLatin1Char(';')).split(QLatin1Char(';'));
        d.Template_Path = ModulePreferences::Resolve_Template_File(printable(f[0]), programFolder);
        if (f.size() < 4)
            continue;
        d.Orientation = printable(f[1]);
        // The limits 0 to 255 make the cast to quint8 lossless. Zero copies is accepted as a valid
        // setting.
        const auto copies = ModuleLocalization::Round_Whole(ModuleLocalization::Numeric_Value(f[2]), 0, 255);
        if (copies) {
            d.Copies = quint8(*copies);
        } else {
            d.Copies = 1;
            if (log)
                log(QStringLiteral("Preference %1: copies \"%2\" is not a number from 0 to 255; 1 copy is printed.")
                        .arg(301 + i)
                        .arg(printable(f[2]).left(32)));
        }
        d.Paper = printable(f[3]);
    }
    // Indexes 4 and 7 are rows 305 and 308. They are copied after the loop because it resolves the
    // paths.
    s.Order_Fiche_Template = s.Print_Document_Settings[4].Template_Path;
    s.Work_Order_Template = s.Print_Document_Settings[7].Template_Path;

    Decode_Work_Order_Printer(get(707), get(708), s);
    s.AutoPrint_Dine_Out = isTrue(350);
    s.AutoPrint_Dine_In = isTrue(351);
    s.AutoPrint_Terminal = isTrue(352);
    s.Delivery_Platform_Enabled = get(801).trimmed() == QLatin1String("TRUE");
    s.YS_User_Name = printable(get(802));
    // Taken exactly as cached, without the filtering its neighbours get.
    s.YS_Password = get(803);
    s.YS_Catalog_Name = printable(get(804));
    s.YS_Category_Name = printable(get(805));
    s.Fast_Sale_Customer_Selection = isTrue(110);
    s.Addition_Customer_Selection = isTrue(111);
    s.Common_Numbers_Enabled = isTrue(115);
    s.Console_Search_Button = isTrue(167);
    s.Porter_Debit_Dine_Out = isTrue(130);
    s.Porter_Debit_Dine_In = isTrue(131);
    s.User_Sets_Price = isTrue(135);
    s.Autostart_Sonexa = isTrue(223);
    s.Autostart_Mail_Router = isTrue(210);
    s.SMS_Information_Enabled = isTrue(900);
    s.Application_Style_Index = 1;
    return s;
}

Operator_Record Operator_Logged_On(Database& db, qint32 employeeSequence, bool userSetsPrice)
{
    Operator_Record op;
    op.EMP_Sequence = employeeSequence;
    QSqlQuery q = db.query(QStringLiteral("SELECT EMP_Name, EMP_Is_User, EMP_Can_Toll_Collect FROM EMPLOYEES "
                                          "WHERE EMP_Sequence = ?"),
                           {employeeSequence});
    if (q.next()) {
        // Employee 0 gets the user and collection rights whatever the columns say, but only if the
        // row exists. The price right needs both employee 0 and setting 135, so no other employee
        // receives it.
        const bool admin = employeeSequence == 0;
        op.Name = Texts::rightTrimmed(q.value(0).toString());
        op.Is_User = admin || q.value(1).toInt() != 0;
        op.May_Collect = admin || q.value(2).toInt() != 0;
        op.May_Set_Price = admin && userSetsPrice;
    }
    return op;
}

} // namespace TavloPreferences
