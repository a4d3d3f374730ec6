/*
 * Translates between the text kept in the PREFERENCES rows and the values the editor shows. Most
 * functions come in pairs, one splitting or reading a stored text and one building it, and the
 * separators and defaults of a pair must stay in step. Typed numbers go through one lenient
 * parser, so odd input becomes a number instead of an error. Load_Values reads the rows into a
 * hash; Save_Values writes a hash back in the fixed order of Save_Order inside one transaction,
 * with the slip printers at their place in it. The host address lives in the settings store and is
 * loaded and saved separately.
 */
#include "PreferencesLogic.h"

#include "Database.h"
#include "PrintTemplate.h"
#include "SettingsStore.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace PreferencesLogic {

namespace {

// The leading number of a typed text, 0 when there is none.
double numberOf(const QString& text)
{
    // Takes the longest run of digits and points after an optional sign: "12 dk" gives 12 and
    // "2,5" gives 2, as a comma ends the run. A run that is no number as a whole, such as "1.2.3",
    // gives 0.
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && (t[n].isDigit() || t[n] == QLatin1Char('.') || (n == 0 && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+')))))
        ++n;
    bool ok = false;
    const double v = t.left(n).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

qint64 whole(const QString& text)
{
    // In the default rounding mode a half goes to the even neighbour: "2.5" gives 2, "3.5" gives
    // 4.
    const double v = std::nearbyint(numberOf(text));
    // Far beyond any sensible time or count; keeps the conversion defined.
    return qint64(std::clamp(v, -1e15, 1e15));
}

QString twoDigits(qint64 n)
{
    // Two is the least width, not a limit: 7 gives "07", 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20)
            out += c;
    return out;
}

} // namespace

QHash<int, QString> Load_Values(Database& db)
{
    // A row missing from the table has no key here, while a row with an empty value has one;
    // Save_Values makes the same distinction.
    QHash<int, QString> values;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence, PRF_Value FROM PREFERENCES"));
    while (q.next())
        values.insert(q.value(0).toInt(), q.value(1).toString());
    return values;
}

bool Flag(const QString& stored, bool trimmed)
{
    // The comparison is case-sensitive: "true" or "1" reads as off.
    return (trimmed ? stored.trimmed() : Texts::rightTrimmed(stored)) == QLatin1String("TRUE");
}

qint64 Whole_Number(const QString& text)
{
    return whole(text);
}

QString Flag_Text(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

Target_Time Normalise_Target_Time(const QString& days, const QString& hours, const QString& minutes)
{
    Target_Time t{whole(days), whole(hours), whole(minutes)};
    // Minutes are carried before hours, because the carried hours may complete a day: 0 days, 23
    // hours, 135 minutes becomes 25 hours 15 minutes, then 1 day, 1 hour, 15 minutes.
    if (t.minutes >= 60) {
        t.hours += t.minutes / 60;
        t.minutes %= 60;
    }
    if (t.hours >= 24) {
        t.days += t.hours / 24;
        t.hours %= 24;
    }
    return t;
}

QString Reservation_Start(const QString& typed)
{
    // A text without a number counts as 0 and so gives "00"; "24" is out of range and gives "08".
    const qint64 h = whole(typed);
    return h >= 0 && h <= 23 ? twoDigits(h) : QStringLiteral("08");
}

QString Reservation_End(const QString& typedEnd, const QString& savedStart)
{
    const qint64 end = whole(typedEnd);
    const qint64 start = whole(savedStart);
    if (end < 0 || end > 23)
        return QStringLiteral("24");
    // Keeps the end at least two hours after the start: with start "08", a typed 9 becomes "10"
    // and a typed 11 stays "11".
    return twoDigits(end > start + 1 ? end : start + 2);
}

QString Slot_Text(int minutes)
{
    return twoDigits(minutes);
}

int Slot_Of(const QString& stored)
{
    // Reads back what Slot_Text writes: "05" gives 5, and "00" or an unlisted value such as "25"
    // gives 0.
    const qint64 m = whole(stored);
    return m == 5 || m == 10 || m == 15 || m == 20 || m == 30 ? int(m) : 0;
}

QString Sms_Header(const QString& typed)
{
    // The two strings are matched by position and must keep the same length. Each letter maps to
    // exactly one, so the cut at the end counts typed characters: "Çiçek Evi 12" becomes "CICEK
    // EVI 1".
    static const QString from = QStringLiteral("ğĞüÜşŞiİıIöÖçÇ");
    static const QString to = QStringLiteral("GGUUSSIIIIOOCC");
    QString out;
    for (const QChar c : typed) {
        const qsizetype i = from.indexOf(c);
        out += i >= 0 ? to[i] : c.toUpper();
    }
    return out.left(11);
}

QString Services_Terminal(const QString& stored, const QString& terminal, bool ticked)
{
    return ticked ? terminal : stored;
}

int Style_Of(const QStringList& descriptions, const QString& stored, bool rowPresent)
{
    // value(0) gives an empty text for an empty list, where indexing would be out of range; the
    // loop then finds nothing and the result is -1.
    const QString wanted = rowPresent ? Texts::rightTrimmed(stored) : descriptions.value(0);
    for (int i = 0; i < descriptions.size(); ++i)
        if (descriptions[i] != QLatin1String("Nothing") && descriptions[i] == wanted)
            return i;
    return -1;
}

Pay_Type_Cells Split_Pay_Type(const QString& stored)
{
    // The added TABs make sure that a second field exists: a stored name without a TAB gives that
    // name and an empty account. Fields after the second are ignored.
    const QStringList f = (stored + QStringLiteral("\t\t")).split(QLatin1Char('\t'));
    return {Texts::rightTrimmed(f[0]), Texts::rightTrimmed(f[1])};
}

QString Join_Pay_Type(const Pay_Type_Cells& cells)
{
    return Texts::rightTrimmed(cells.name) + QLatin1Char('\t') + Texts::rightTrimmed(cells.account);
}

Template_Cells Split_Template(const QString& stored)
{
    const QString text = Texts::rightTrimmed(stored);
    Template_Cells c;
    // Two semicolons or more mean a full record. The one added below supplies a fourth field when
    // the paper is missing: "a.x;Yatay;2" gives an empty paper. With fewer semicolons only the
    // path is taken and the defaults of Template_Cells stay.
    if (text.count(QLatin1Char(';')) >= 2) {
        const QStringList f = (text + QLatin1Char(';')).split(QLatin1Char(';'));
        c = {f[0], f[1], f[2], f[3]};
    } else {
        c.path = text.section(QLatin1Char(';'), 0, 0);
    }
    return c;
}

QString Join_Template(const Template_Cells& c)
{
    // Always writes three semicolons, even around empty cells, so that Split_Template reads all
    // four fields back instead of falling to its defaults.
    return Texts::rightTrimmed(c.path) + QLatin1Char(';') + c.orientation.trimmed() + QLatin1Char(';') + c.copies.trimmed()
           + QLatin1Char(';') + c.paper.trimmed();
}

QString Next_Orientation(const QString& current)
{
    // Any value other than "Yatay", an empty one included, turns into "Yatay", so the cell always
    // gets back into the cycle.
    return current == QLatin1String("Yatay") ? QStringLiteral("Dikey") : QStringLiteral("Yatay");
}

QString Next_Paper(const QString& current)
{
    if (current == QLatin1String("NS"))
        return QStringLiteral("A4");
    if (current == QLatin1String("A4"))
        return QStringLiteral("A5");
    // Closes the circle NS, A4, A5, NS; an unknown value also restarts at NS.
    return QStringLiteral("NS");
}

QString Template_Caption(int row)
{
    static const char* const captions[] = {"Fatura Şablonu",          "İrsaliye Şablonu",        "Tahsilat Makbuzu Şablonu",
                                           "Hesap Pusulası Şablonu",  "1.Sipariş Fişi Şablonu", "2.Sipariş Fişi Şablonu",
                                           "3.Sipariş Fişi Şablonu", "İş Emri Şablonu"};
    return row >= 1 && row <= 8 ? QString::fromUtf8(captions[row - 1]) : QString();
}

QString Template_Refusal(int row, const QByteArray& bytes, const QString& path)
{
    // Indexed by row - 1 like the captions, so both tables need one entry for each of the rows 1
    // to 8, in the same order.
    static const char* const kinds[] = {"FATURA", "IRSALİYE", "TAHSİLAT MAKBUZU", "HESAP PUSULASI",
                                        "SİPARİŞ FİŞİ", "SİPARİŞ FİŞİ", "SİPARİŞ FİŞİ", "İŞ EMRİ"};
    if (row < 1 || row > 8)
        return QString();
    const PrintTemplate::Read_Result read = PrintTemplate::Read(bytes, PrintTemplate::Template{});
    // A status left untouched by the read is taken as a file that holds no template, so its form
    // type is not looked at.
    if (!read.status.touched())
        return path + QStringLiteral("\r\n Geçerli bir şablon dosyası değil!");
    const QString type = PrintTemplate::Form_Type_Text(read.templ.Form_Type);
    bool fits = false;
    switch (row) {
    case 1: fits = type == QLatin1String("Invoice"); break;
    case 2: fits = type == QLatin1String("WayBill"); break;
    case 3: fits = type == QLatin1String("PayReceipt"); break;
    case 4: fits = type == QLatin1String("AccountNote"); break;
    case 8: fits = type == QLatin1String("WorkShopOrder"); break;
    // The range check above leaves only rows 5, 6 and 7 here, the three order slips, which also
    // accept an item label.
    default: fits = type == QLatin1String("OrderReceipt") || type == QLatin1String("ItemLabel"); break;
    }
    return fits ? QString()
                : QStringLiteral("seçilen şablon bir ") + QString::fromUtf8(kinds[row - 1]) + QStringLiteral(" şablonu değil!");
}

Message_Cells Split_Message(const QString& stored)
{
    // The text starts after the flag and its dash: "1-Hazır" gives on and "Hazır". A stored text
    // of fewer than three characters gives an empty message.
    return {stored.startsWith(QLatin1Char('1')), Texts::rightTrimmed(stored.mid(2))};
}

QString Join_Message(const Message_Cells& cells)
{
    return (cells.on ? QStringLiteral("1-") : QStringLiteral("0-")) + withoutControls(cells.text);
}

namespace {
bool noPrinter(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QStringLiteral("Seçilmedi") || n == QLatin1String("Not Selected");
}
} // namespace

QString Printer_List_Source(const QString& stored, const QStringList& installed)
{
    QStringList items;
    // Position 000 keeps a vanished printer visible, so the stored name is not lost from the list:
    // "Eski" with A and B installed gives "000|Eski", "001|A", "002|B".
    const bool kept = !installed.contains(stored) && !noPrinter(stored);
    items << QStringLiteral("000|") + (kept ? stored : QStringLiteral("Seçilmedi"));
    for (int i = 0; i < installed.size(); ++i)
        items << QStringLiteral("%1|").arg(i + 1, 3, 10, QLatin1Char('0')) + installed[i];
    return items.join(QLatin1Char('\t'));
}

QString Printer_Key(const QString& stored, const QStringList& installed)
{
    // Must number the printers as Printer_List_Source does, from 1 in installed order, since the
    // key picks an entry of that list.
    const qsizetype i = installed.indexOf(stored);
    return QStringLiteral("%1").arg(i < 0 ? 0 : int(i) + 1, 3, 10, QLatin1Char('0'));
}

void Save_Slip_Printers(Database& db, const QString& terminal, const std::array<QString, 3>& names)
{
    // The sort decides which name goes where: the lowest row number gets the first name. If the
    // terminal has fewer than three rows, the remaining names are not written.
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence FROM PREFERENCES WHERE PRF_Sequence > 710 AND PRF_Description = ? "
                                          "ORDER BY PRF_Sequence"),
                           {QLatin1String(ModulePreferences::kPrinterRowPrefix) + terminal});
    std::vector<int> rows;
    while (q.next() && rows.size() < names.size())
        rows.push_back(q.value(0).toInt());
    // Ends the read before the same table is updated.
    q.finish();
    for (size_t i = 0; i < rows.size(); ++i)
        db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"),
                   {(names[i] + QStringLiteral(",1")).left(ModulePreferences::kMaxText), rows[i]});
}

Host_Address Load_Host(const SettingsStore& settings, const QString& group)
{
    Host_Address h;
    if (!settings.groupExists(group))
        return h;
    // Cuts a value at its first zero character, so that nothing after it reaches the address or
    // the port.
    const auto cut = [](const QString& s) {
        const qsizetype zero = s.indexOf(QChar(0));
        return zero < 0 ? s : s.left(zero);
    };
    h.address = cut(settings.value(group, QStringLiteral("Hostrel IP Adress"), h.address)).trimmed();
    h.port = cut(settings.value(group, QStringLiteral("Hostrel Port Number"), h.port)).trimmed();
    h.local = h.address.isEmpty() || h.address == QLatin1String("127.0.0.1")
              || h.address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (h.address.isEmpty())
        h.address = QStringLiteral("127.0.0.1");
    return h;
}

void Save_HostSettings(SettingsStore& settings, const QString& group, const Host_Address& host)
{
    // A text without a number in the port field is stored as "0". The local option wins over
    // whatever address is still typed.
    if (!settings.groupExists(group))
        return;
    const QString address = host.local ? QStringLiteral("127.0.0.1") : host.address.trimmed();
    settings.setValue(group, QStringLiteral("Hostrel IP Adress"), address);
    settings.setValue(group, QStringLiteral("Hostrel Port Number"), QString::number(whole(host.port)));
}

const std::vector<int>& Save_Order()
{
    // Built once, on the first call. A row that is not listed here is not saved even when the
    // values hold it, so a new field needs its number added.
    static const std::vector<int> order = [] {
        std::vector<int> o = {101, 102, 114, 150, 160, 161, 162, 163, 104, 112, 113, 115, 105, 110, 111};
        for (int r = 400; r <= 408; ++r)
            o.push_back(r);
        for (int r : {500, 501, 502, 600, 601, 602, 603, 707, 708})
            o.push_back(r);
        for (int r = 301; r <= 308; ++r)
            o.push_back(r);
        for (int r : {350, 351, 352, 353, 801, 802, 803, 804, 805, 811, 812, 813, 223, 220, 221, 222, 210, 209, 203, 204, 205,
                      217, 218, 200, 227, 225, 151, 152, 900})
            o.push_back(r);
        for (int r = 901; r <= 910; ++r)
            o.push_back(r);
        for (int r : {201, 202, 207, 165, 166, 120, 167, 130, 131, 135, 255, 256})
            o.push_back(r);
        return o;
    }();
    return order;
}

void Save_Values(Database& db, const QHash<int, QString>& values, const QString& terminal,
                 const std::array<QString, 3>* slipPrinters)
{
    TransactionScope tx(db);
    for (int row : Save_Order()) {
        // Row 301 only marks the place: the slip printers are written even when the values have no
        // row 301, but not if 301 leaves Save_Order.
        if (row == 301 && slipPrinters)
            Save_Slip_Printers(db, terminal, *slipPrinters);
        const auto it = values.constFind(row);
        if (it != values.constEnd())
            ModulePreferences::Set_Preference(&db, row, *it);
    }
    // Reached only when no write has thrown, so a failure part-way skips the commit.
    tx.commit();
}

} // namespace PreferencesLogic
