/*
 * Edits the promotions of one item as a list of slots and checks what the user enters before it
 * reaches a slot. BuildControls reads the slots, Show turns one into editor texts, Apply validates
 * those texts and writes them back to the slot, and Save_Promotions replaces the stored rows with
 * the list. Apply changes memory only, so nothing is stored until the save. A slot's number is its
 * place in the list, renewed on loading and deleting. Add, Delete and Apply set Changed; loading
 * and saving here do not clear it.
 */
#include "PromotionsLogic.h"

#include "Database.h"
#include "ItemLookup.h"
#include "MoneyText.h"
#include "Texts.h"

#include <QSqlQuery>
#include <QStringList>

using PromotionRules::Clock_Minutes;
using PromotionRules::Clock_Text;

const QString PromotionsLogic::kWindowError =
    QStringLiteral("Lütfen kırmızı ile işaretlenmiş alanlardaki saat aralığını kontrol edin.");
const QString PromotionsLogic::kFixedPriceError = QStringLiteral("Sabit fiyat bir tutar (rakam) olmalı.");
const QString PromotionsLogic::kPercentError = QStringLiteral("İskonto Oranı %1 ile %100 arasında olmalı.");
const QString PromotionsLogic::kFreeUnitsError =
    QStringLiteral("Bedava ürünlü promosyon örneğin: 3/1 (üç alana 1 bedava) şeklinde tanımlanmalı.");
// A warning and not a refusal: Validate_Promotion can return it with ok set to true.
const QString PromotionsLogic::kWindowOrderWarning =
    QStringLiteral("Bitiş saati başlangıç saatinden önce olan gün aralığı hiçbir zaman geçerli olmaz.");

namespace {

// Lists the seven columns of a prefix, so "PRM_Day_Sel_" gives PRM_Day_Sel_0 to PRM_Day_Sel_6.
// Reading by index and binding by position both rely on this order.
QString dayColumns(const char* prefix)
{
    QStringList names;
    for (int d = 0; d < 7; ++d)
        names << QString::fromLatin1(prefix) + QString::number(d);
    return names.join(QStringLiteral(", "));
}

PromotionsLogic::Slot defaultSlot(int number)
{
    PromotionsLogic::Slot s;
    s.name = QStringLiteral("Promosyon #%1").arg(number);
    s.rule.subSequence = number;
    s.rule.start.fill(0);
    // Times are minutes of the day: 23 x 60 + 59 = 1439, which is 23:59. With the start at 0 the
    // window covers the whole day.
    s.rule.end.fill(23 * 60 + 59);
    return s;
}

} // namespace

std::optional<double> PromotionsLogic::number(const QString& text) const
{
    return ItemLookup::Parse_Number(text, m_locale);
}

void PromotionsLogic::BuildControls(Database& db, long item)
{
    Slots.clear();
    Item = item;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRM_Sub_Sequence, PRM_Is_Active, PRM_Name, %1, %2, %3, "
                                          "PRM_Application_Type, PRM_Prc_1, PRM_Prc_2 FROM PROMOTIONS "
                                          "WHERE PRM_Item_Sequence = ? ORDER BY PRM_Sub_Sequence")
                               .arg(dayColumns("PRM_Day_Sel_"), dayColumns("PRM_Stt_Time_"), dayColumns("PRM_End_Time_")),
                           {qlonglong(item)});
    while (q.next()) {
        const int sub = q.value(0).toInt();
        // The grid holds 128 slots; rows outside them are not shown (and not saved back).
        if (sub < 1 || sub > kSlots || int(Slots.size()) == kSlots)
            continue;
        // Numbered by place and not by the stored number: rows stored as 1 and 3 become slots 1
        // and 2, and the next save writes them so.
        Slot s = defaultSlot(int(Slots.size()) + 1);
        s.name = Texts::rightTrimmed(q.value(2).toString());
        s.rule.active = q.value(1).toInt() != 0;
        // Follows the SELECT order: day marks in columns 3 to 9, starts in 10 to 16, ends in 17 to
        // 23, then type and values from 24. Day 2 is read from 5, 12 and 19. A clock text that
        // cannot be read counts as 0.
        for (int d = 0; d < 7; ++d) {
            s.rule.days[size_t(d)] = q.value(3 + d).toInt() != 0;
            s.rule.start[size_t(d)] = Clock_Minutes(Texts::rightTrimmed(q.value(10 + d).toString())).value_or(0);
            s.rule.end[size_t(d)] = Clock_Minutes(Texts::rightTrimmed(q.value(17 + d).toString())).value_or(0);
        }
        s.rule.type = q.value(24).toInt();
        s.rule.value1 = q.value(25).toDouble();
        s.rule.value2 = q.value(26).toDouble();
        Slots.push_back(s);
    }
}

void PromotionsLogic::Save_Promotions(Database& db, long item)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("DELETE FROM PROMOTIONS WHERE PRM_Item_Sequence = ?"), {qlonglong(item)});
    QStringList marks;
    // 4 + 21 + 3 = 28 marks. The count, the column list and the order in which v is filled below
    // must change together.
    for (int i = 0; i < 28; ++i) // item, slot, active, name, 21 day columns, type, two values
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO PROMOTIONS (PRM_Item_Sequence, PRM_Sub_Sequence, PRM_Is_Active, "
                                          "PRM_Name, %1, %2, %3, PRM_Application_Type, PRM_Prc_1, PRM_Prc_2) VALUES (%4)")
                               .arg(dayColumns("PRM_Day_Sel_"), dayColumns("PRM_Stt_Time_"), dayColumns("PRM_End_Time_"),
                                    marks.join(QStringLiteral(", ")));
    for (size_t i = 0; i < Slots.size(); ++i) {
        const Slot& s = Slots[i];
        // The stored number comes from the position in Slots, so the rows are written as 1 to n
        // without gaps.
        QVariantList v{qlonglong(item), int(i + 1), s.rule.active ? 1 : 0, s.name.left(30)};
        for (bool day : s.rule.days)
            v << (day ? 1 : 0);
        for (int t : s.rule.start)
            v << Clock_Text(t);
        for (int t : s.rule.end)
            v << Clock_Text(t);
        v << s.rule.type << s.rule.value1 << s.rule.value2;
        db.execute(insert, v);
    }
    tx.commit();
}

bool PromotionsLogic::Add()
{
    // The same limit as in BuildControls, which would not show a slot beyond it after the next
    // load.
    if (int(Slots.size()) >= kSlots)
        return false;
    Slots.push_back(defaultSlot(int(Slots.size()) + 1));
    Changed = true;
    return true;
}

void PromotionsLogic::Delete(int index)
{
    Changed = true;
    if (index < 0 || index >= int(Slots.size()))
        return;
    Slots.erase(Slots.begin() + index);
    // Closes the gap in the numbers; names are not touched. After the second of three slots is
    // deleted, the third has number 2 but may still be called "Promosyon #3".
    for (size_t i = 0; i < Slots.size(); ++i)
        Slots[i].rule.subSequence = int(i + 1);
}

QString PromotionsLogic::Value_Text(int type, double value1, double value2) const
{
    // Grouping is switched off on a copy, so m_locale keeps its own setting for other texts.
    QLocale plain = m_locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (type) {
    case 0:
        return MoneyText::Double_Text(value1, MoneyText::Locale_As_Double(m_locale));
    case 1:
        // Shown with its decimals, so that applying again keeps the stored rate.
        return plain.toString(value1, 'f', QLocale::FloatingPointShortest);
    default:
        // Both numbers go into one box: 3 and 1 give "3/1", the form that Validate_Promotion
        // splits at the slash.
        return plain.toString(value1, 'f', QLocale::FloatingPointShortest) + u'/' +
               plain.toString(value2, 'f', QLocale::FloatingPointShortest);
    }
}

PromotionsLogic::Editor PromotionsLogic::Show(int index) const
{
    Editor e;
    if (index < 0 || index >= int(Slots.size()))
        return e;
    const Slot& s = Slots[size_t(index)];
    e.name = s.name;
    e.active = s.rule.active;
    e.days = s.rule.days;
    // A ticked day with 540 and 1080 shows "09:00-18:00". An unticked day shows the full-day text
    // whatever window is stored.
    for (size_t d = 0; d < 7; ++d)
        e.windows[d] = s.rule.days[d] ? Clock_Text(s.rule.start[d]) + u'-' + Clock_Text(s.rule.end[d])
                                      : QStringLiteral("00:00-23:59");
    e.type = s.rule.type;
    e.value = Value_Text(s.rule.type, s.rule.value1, s.rule.value2);
    return e;
}

// Takes the editor by reference because it shortens the name in place. Windows are checked first,
// and a bad one returns before the value is looked at, so the user meets one message at a time
// while every ticked day already has its mark.
PromotionsLogic::Check PromotionsLogic::Validate_Promotion(Editor& e) const
{
    Check c;
    e.name = e.name.left(50);
    bool windowsOk = true;
    bool reversed = false;
    for (size_t d = 0; d < 7; ++d) {
        if (!e.days[d])
            continue;
        const QString& w = e.windows[d];
        // The parts sit at fixed places: in "09:00-18:00" characters 0 to 4 are the start and 6 to
        // 10 the end. "9:00-18:00" is cut in the wrong places, so both hours need two digits.
        const auto start = Clock_Minutes(w.mid(0, 5));
        const auto end = Clock_Minutes(w.mid(6, 5));
        const bool ok = w.contains(u'-') && start && end;
        c.windowMarks[d] = ok ? Mark::Good : Mark::Bad;
        windowsOk = windowsOk && ok;
        // Only a readable window can count as reversed; equal start and end do not.
        reversed = reversed || (ok && *end < *start);
    }
    if (!windowsOk) {
        c.message = kWindowError;
        return c;
    }
    QString error;
    if (e.type == 0) {
        if (!number(e.value))
            error = kFixedPriceError;
    } else if (e.type == 1) {
        const auto v = number(e.value);
        if (!v || *v < 0 || *v > 100)
            error = kPercentError;
    } else {
        const qsizetype slash = e.value.indexOf(u'/');
        // "3/1" gives 3 and 1 and passes; "1/3" and "3/3" fail because the first number must be
        // the larger. Without a slash both parts are empty and the text is refused.
        const auto n1 = slash < 0 ? std::nullopt : number(e.value.left(slash));
        const auto n2 = slash < 0 ? std::nullopt : number(e.value.mid(slash + 1, 100));
        // N must also count as at least one whole unit, or the pricing would divide by zero.
        if (!n1 || !n2 || !(*n1 > *n2) || PromotionRules::Whole_Units(*n1) == 0)
            error = kFreeUnitsError;
    }
    c.valueMark = error.isEmpty() ? Mark::Good : Mark::Bad;
    // An error goes before the warning, which appears only when everything else is in order.
    c.message = error.isEmpty() && reversed ? kWindowOrderWarning : error;
    c.ok = error.isEmpty();
    return c;
}

PromotionsLogic::Check PromotionsLogic::Apply(int index, Editor& e)
{
    Check c = Validate_Promotion(e);
    // A failed check leaves the slot as it was. An index outside the list also stores nothing, yet
    // the result of the check is still returned.
    if (!c.ok || index < 0 || index >= int(Slots.size()))
        return c;
    Slot& s = Slots[size_t(index)];
    s.name = e.name;
    s.rule.active = e.active;
    for (size_t d = 0; d < 7; ++d) {
        s.rule.days[d] = e.days[d];
        // An unticked day's box may hold anything; its stored window is then the default.
        s.rule.start[d] = Clock_Minutes(e.windows[d].mid(0, 5)).value_or(0);
        // An unreadable end becomes 1439, and an unreadable start 0, so the two together give the
        // full day.
        s.rule.end[d] = Clock_Minutes(e.windows[d].mid(6, 5)).value_or(23 * 60 + 59);
    }
    s.rule.type = e.type;
    if (e.type == 2) {
        // Splits just as Validate_Promotion does, which has already found a number in both halves.
        // The two must stay alike, or an empty optional would be dereferenced here.
        const qsizetype slash = e.value.indexOf(u'/');
        s.rule.value1 = *number(e.value.left(slash));
        s.rule.value2 = *number(e.value.mid(slash + 1, 100));
    } else {
        s.rule.value1 = *number(e.value);
        // Clears the second number that a former "3/1" value may have left in the slot.
        s.rule.value2 = 0;
    }
    Changed = true;
    return c;
}
