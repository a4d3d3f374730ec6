/*
 * Gathers a customer's fiches, merges their lines into one document, lays it out as a grid and
 * numbers the fiches while the document is printed. The sequences picked from List_Fiches go into
 * Merge, and Grid_Rows and Totals_Of turn its result into what the print takes. That result and
 * the strings of Document_Numbers record what was shown; Number_And_Print compares both with the
 * database again before it writes and prints. No state is kept between calls, so the caller must
 * pass the same fiches in the same order each time.
 */
#include "InvoiceWizardLogic.h"

#include "Database.h"
#include "ModuleLocalization.h"
#include "Regional.h"

#include <QSqlQuery>

namespace InvoiceWizard {

namespace {

// Goes through double, so the text is for showing only; sums are made on Money before they get
// here.
QString three(Money m)
{
    return Regional::Turkish().toString(m.toDouble(), 'f', 3);
}

} // namespace

std::optional<std::array<QString, 3>> Customer_Details(Database& db, long customer)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT CST_Invoice_Address, CST_Tax_Office, CST_Tax_Number FROM CUSTOMERS "
                                          "WHERE CST_Sequence = ?"),
                           {qlonglong(customer)});
    if (!q.next())
        return std::nullopt;
    return std::array<QString, 3>{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

// The mode does not filter the list, it only decides which number column sets Ticked; a mode other
// than the two constants ticks nothing. The sequence as second sort key keeps fiches of one day in
// a fixed order, newest first.
std::vector<Fiche> List_Fiches(Database& db, long customer, bool returns, int mode)
{
    std::vector<Fiche> out;
    const QString types = returns ? QStringLiteral(" AND (STH_Type = 3) ")
                                  : QStringLiteral(" AND (STH_Type = 0 OR STH_Type = 1) ");
    db.forEachRow(QStringLiteral("SELECT STH_Sequence, STH_Type, STH_Action_Date, STH_Source_Order, "
                                 "STH_WayBill_Number, STH_Invoice_Number, STH_Grand_Total FROM STOCKS_H "
                                 "WHERE STH_Account = ?") +
                      types + QStringLiteral("ORDER BY STH_Action_Date DESC, STH_Sequence DESC"),
                  {qlonglong(customer)}, [&](const QSqlQuery& q) {
                      Fiche f;
                      f.Sequence = long(q.value(0).toLongLong());
                      f.Type = q.value(1).toInt();
                      f.Date = db.dialect().readDate(q.value(2));
                      f.Source_Order = long(q.value(3).toLongLong());
                      f.WayBill_Number = q.value(4).toString();
                      f.Invoice_Number = q.value(5).toString();
                      f.Grand_Total = Money::fromVariant(q.value(6));
                      // Only a truly empty number ticks the fiche. One made of blanks counts as
                      // present here, while Number_Missing would call it missing.
                      f.Ticked = mode == kWaybill   ? f.WayBill_Number.isEmpty()
                                 : mode == kInvoice ? f.Invoice_Number.isEmpty()
                                                    : false;
                      out.push_back(std::move(f));
                  });
    return out;
}

// A type outside 0 to 15 gives an empty name instead of reading past the array, and a source order
// of 0 or below is shown as a fiche entered by hand.
QStringList Fiche_Texts(const Fiche& f, const std::array<QString, 16>& typeNames)
{
    return {Regional::Short_Date(f.Date),
            QString::number(f.Sequence),
            f.Type >= 0 && f.Type < 16 ? typeNames[size_t(f.Type)] : QString(),
            f.Source_Order > 0 ? QString::number(f.Source_Order) : QStringLiteral("Elden Kayıt"),
            f.WayBill_Number,
            f.Invoice_Number,
            PrintForms::Format_Amount(f.Grand_Total, true, true)};
}

// Adds up the lines item by item. Two fiches with item 5, one of 2 units at 24 with 4 VAT and one
// of 2 units at 36 with 6 VAT, give one entry: quantity 4, VAT 10, amount 50, unit price 12.5.
// Entries stand in the order in which their items first appear, which Same_As relies on.
Merge_Result Merge(Database& db, const std::vector<long>& fiches)
{
    Merge_Result out;
    for (long fiche : fiches) {
        // The row callback can leave only its own row, so the limit is checked twice: here to skip
        // the remaining fiches, and in the callback to pass over the remaining rows of the current
        // one.
        if (out.Too_Many)
            break;
        db.forEachRow(QStringLiteral("SELECT STD_IsMirror, ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, "
                                     "STD_Quantity, STD_Total_VAT, STD_Total_Price FROM STOCKS_D, ITEMS "
                                     "WHERE STOCKS_D.STD_Item_Sequence = ITEMS.ITM_Sequence AND STD_Sequence = ? "
                                     "ORDER BY STD_Sub_Sequence"),
                      {qlonglong(fiche)}, [&](const QSqlQuery& q) {
                          if (out.Too_Many || q.value(0).toBool())
                              return;
                          const long item = long(q.value(1).toLongLong());
                          auto it = std::find_if(out.Lines.begin(), out.Lines.end(),
                                                 [item](const Merged_Line& l) { return l.Item == item; });
                          if (it == out.Lines.end()) {
                              // Only a new item can hit the limit: with 512 entries present,
                              // further rows of those items are still added, and the first row of
                              // a 513th sets the flag. The entries and totals are then partial,
                              // and Printable refuses them.
                              if (int(out.Lines.size()) >= kMaxLines) {
                                  out.Too_Many = true;
                                  return;
                              }
                              // The iterator is taken from insert because growing the vector may
                              // move its entries and make the old one invalid.
                              it = out.Lines.insert(out.Lines.end(), Merged_Line{});
                          }
                          const double quantity = q.value(5).toDouble();
                          const Money vat = Money::fromVariant(q.value(6));
                          // The stored line total includes VAT, so the net is what remains: 24
                          // with 4 VAT gives 20.
                          const Money net = Money::fromVariant(q.value(7)) - vat;
                          it->Item = item;
                          it->User_Code = q.value(2).toString();
                          it->Description = q.value(3).toString();
                          it->Unit = q.value(4).toInt();
                          // The unit price below is worked out again after each addition. A
                          // quantity of zero or less takes the amount itself as the price, which
                          // avoids dividing by zero.
                          it->Quantity += quantity;
                          it->Vat += vat;
                          it->Amount += net;
                          // One item at several prices (portions, a price change between fiches)
                          // is one line: its unit price is what the line charges a unit.
                          it->Unit_Price = it->Quantity > 0 ? it->Amount / it->Quantity : it->Amount;
                      });
    }
    // The totals are summed from the merged entries and not from the fiches' stored grand totals,
    // so they agree with the rows on paper.
    for (const Merged_Line& l : out.Lines) {
        out.Vat += l.Vat;
        out.Net += l.Amount;
    }
    out.Grand = out.Net + out.Vat;
    return out;
}

// Quantities are doubles compared exactly. That works because both sides come from Merge, which
// adds the same rows in the same order when nothing has changed; fiches given in another order can
// compare as different.
bool Merge_Result::Same_As(const Merge_Result& other) const
{
    if (Too_Many != other.Too_Many || Net != other.Net || Vat != other.Vat || Grand != other.Grand ||
        Lines.size() != other.Lines.size())
        return false;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const Merged_Line& a = Lines[i];
        const Merged_Line& b = other.Lines[i];
        if (a.Item != b.Item || a.User_Code != b.User_Code || a.Description != b.Description ||
            a.Unit_Price != b.Unit_Price || a.Unit != b.Unit || a.Quantity != b.Quantity || a.Vat != b.Vat ||
            a.Amount != b.Amount)
            return false;
    }
    return true;
}

// The order of these eight captions is the column order that Grid_Rows fills by position, so a
// change here needs the same change there.
QStringList Header_Cells()
{
    return {QStringLiteral("S"),   QStringLiteral("Ü.Kd"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Mikt."),
            QStringLiteral("O.Fyt"), QStringLiteral("KDV"), QStringLiteral("Toplam"),      QStringLiteral("Birim")};
}

// The flag of a row is true only for item entries. Three entries give eight rows: the header, the
// three, two empty rows, the total and the grand total.
std::vector<PrintForms::Invoice_Grid_Row> Grid_Rows(const Merge_Result& merged,
                                                    const ModuleLocalization::Localization& profile)
{
    std::vector<PrintForms::Invoice_Grid_Row> rows;
    rows.push_back({false, Header_Cells()});
    for (size_t i = 0; i < merged.Lines.size(); ++i) {
        const Merged_Line& l = merged.Lines[i];
        // Every unit of the profile shows its name, the last one included.
        const QString unit = l.Unit >= 0 && l.Unit < int(profile.Units.size()) ? profile.Units[size_t(l.Unit)].DESC
                                                                                 : QString();
        rows.push_back({true,
                        {QString::number(i), l.User_Code, l.Description,
                         Regional::Pattern_Number(l.Quantity, ModuleLocalization::Unit_Format(profile, l.Unit)),
                         three(l.Unit_Price), three(l.Vat), PrintForms::Format_Amount(l.Amount, true, true), unit}});
    }
    // Eight cells exist from the start, because the total rows below assign by index.
    const QStringList empty(8);
    rows.push_back({false, empty});
    rows.push_back({false, empty});
    QStringList total = empty;
    total[2] = total[3] = total[4] = QStringLiteral("TOPLAM");
    // VAT and net stand under their own columns, 5 and 6. The grand total has a single figure, so
    // its caption also takes cell 5.
    total[5] = three(merged.Vat);
    total[6] = PrintForms::Format_Amount(merged.Net, true, true);
    rows.push_back({false, total});
    QStringList grand = empty;
    grand[2] = grand[3] = grand[4] = grand[5] = QStringLiteral("GENEL TOPLAM");
    grand[6] = PrintForms::Format_Amount(merged.Grand, true, true);
    rows.push_back({false, grand});
    return rows;
}

// The figures are given by position, so their order must follow the fields of Invoice_Totals. The
// second is always zero, since Merge produces no such figure.
PrintForms::Invoice_Totals Totals_Of(const Merge_Result& merged)
{
    return {merged.Net, Money(), merged.Vat, merged.Grand};
}

QString Too_Many_Message()
{
    // The limit appears twice in the text, and one arg call replaces both places.
    return QStringLiteral("Seçilen fişlerde %1 çeşitten fazla ürün var; belge en çok %1 çeşit ürün alabilir. "
                          "Lütfen daha az fiş seçin.")
        .arg(kMaxLines);
}

QString No_Number_Message()
{
    return QStringLiteral("Lütfen Belge Numarasını (fatura veya irsaliye numarasını) yazın.");
}

bool Number_Missing(const QString& number)
{
    return number.trimmed().isEmpty();
}

void Write_Document_Number(Database& db, int mode, const QString& number, const std::vector<long>& fiches)
{
    // Must come before the statement is chosen: the choice below treats whatever is not a waybill
    // as an invoice.
    if (mode != kWaybill && mode != kInvoice)
        return;
    const QString sql = mode == kWaybill ? QStringLiteral("UPDATE STOCKS_H SET STH_WayBill_Number = ? WHERE STH_Sequence = ?")
                                         : QStringLiteral("UPDATE STOCKS_H SET STH_Invoice_Number = ? WHERE STH_Sequence = ?");
    // The exception leaves the transaction body, so when the third of five fiches is gone, the
    // numbers already put into the first two are undone as well.
    db.runTransaction([&] {
        for (long fiche : fiches)
            // A fiche removed meanwhile (its order saved again without lines) gets no number:
            // say so instead of reporting the document numbered.
            if (db.execute(sql, {number, qlonglong(fiche)}) == 0)
                throw DbError(QStringLiteral("Fiş %1 artık yok; belge numarası hiçbir fişe yazılmadı.").arg(fiche));
    });
}

QString Numbering_Message(const Numbering& n)
{
    switch (n.status) {
    case Numbering::Fiche_Gone:
        return QStringLiteral("Fiş %1 artık yok; belge yazdırılmadı, numarası hiçbir fişe yazılmadı. "
                              "Fiş listesi yeniden okundu.")
            .arg(n.fiche);
    case Numbering::Number_Written_Elsewhere:
        // The fiche goes in first and the found number last, so a percent sign typed in that
        // number is not taken for a place to fill.
        return QStringLiteral("Fiş %1 başka bir yerde \"%2\" numarasıyla numaralandı; belge yazdırılmadı, numarası "
                              "hiçbir fişe yazılmadı. Fiş listesi yeniden okundu.")
            .arg(n.fiche)
            .arg(n.written.trimmed());
    case Numbering::Fiches_Changed:
        return QStringLiteral("Seçilen fişler başka bir yerde değiştirildi; belge yazdırılmadı, numarası hiçbir "
                              "fişe yazılmadı. Satırlar yeniden okundu, lütfen kontrol edip yeniden deneyin.");
    // Printed and Not_Sent have no text here; the caller tells them apart by the status.
    default:
        return {};
    }
}

namespace {

// A column name cannot be bound as a parameter, so it is put into the statement text; only these
// two literals can result.
QString numberColumn(int mode)
{
    return mode == kWaybill ? QStringLiteral("STH_WayBill_Number") : QStringLiteral("STH_Invoice_Number");
}

} // namespace

// Gives one string per fiche, so that index i matches in both lists. An empty string may mean no
// number or no fiche; Number_And_Print tells these apart by counting the rows found.
std::vector<QString> Document_Numbers(Database& db, int mode, const std::vector<long>& fiches)
{
    std::vector<QString> out;
    out.reserve(fiches.size());
    for (long fiche : fiches)
        out.push_back(db.scalar(QStringLiteral("SELECT %1 FROM STOCKS_H WHERE STH_Sequence = ?").arg(numberColumn(mode)),
                                {qlonglong(fiche)})
                          .toString());
    return out;
}

Numbering Number_And_Print(Database& db, int mode, const QString& number, const std::vector<long>& fiches,
                           const std::vector<QString>& shownNumbers, const Merge_Result& shown,
                           const std::function<bool()>& print)
{
    // Thrown to undo the written numbers when the print fails. Being a type of its own, it is
    // caught below while a DbError passes on to the caller.
    struct Not_Sent {};
    Numbering out;
    // Lives outside the transaction body so that it survives a repeated run. Once true, the checks
    // and the print are skipped and only the numbers are written again.
    bool sent = false;
    try {
        db.runTransaction([&] {
            // Drops the outcome of an earlier run of the body.
            out = {};
            // Checked and locked before anything goes to the printer: a document printed for a
            // fiche that is gone could never carry its number. (Run again after the print, a
            // fiche gone makes the write below fail with its own message.)
            for (size_t i = 0; !sent && i < fiches.size(); ++i) {
                const long fiche = fiches[i];
                QString stored;
                const int found = db.forEachRow(QStringLiteral("SELECT %1 FROM STOCKS_H WHERE STH_Sequence = ?")
                                                        .arg(numberColumn(mode))
                                                    + db.dialect().rowLockClause(),
                                                {qlonglong(fiche)},
                                                [&](const QSqlQuery& q) { stored = q.value(0).toString(); });
                if (found == 0) {
                    // Returning normally, before the first write, ends the transaction with no
                    // number changed; the outcome carries the reason.
                    out = {Numbering::Fiche_Gone, fiche, {}};
                    return;
                }
                // Another workstation's number is never overwritten: two documents would then
                // be on paper for one sale.
                if (i < shownNumbers.size() && stored != shownNumbers[i]) {
                    // If the fiche was shown without a number and now holds "A-17", it is refused.
                    // A NULL column reads as a null string, which equals an empty one, so it does
                    // not count as a change.
                    out = {Numbering::Number_Written_Elsewhere, fiche, stored};
                    return;
                }
            }
            // Merged again only after the fiches are locked, so what is compared is what will be
            // numbered. A quantity changed from 2 to 3 since the document was shown ends here.
            if (!sent && !Merge(db, fiches).Same_As(shown)) {
                out.status = Numbering::Fiches_Changed;
                return;
            }
            // Written before printing, so that a failing statement stops the document while it can
            // still be held back.
            Write_Document_Number(db, mode, number, fiches);
            if (!sent) {
                sent = print();
                if (!sent)
                    throw Not_Sent{};
            }
        });
    } catch (const Not_Sent&) {
        out.status = Numbering::Not_Sent;
    }
    return out;
}

} // namespace InvoiceWizard
