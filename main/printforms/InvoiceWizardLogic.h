#pragma once

#include "DocumentPreparation.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Database;
namespace ModuleLocalization {
struct Localization;
}

// The invoice and waybill wizard without its window: the customer's fiches, their lines merged
// item by item, the grid handed to the print and the document number written back.
namespace InvoiceWizard {

constexpr int kWaybill = 0;
constexpr int kInvoice = 1;
constexpr int kMaxLines = 512;

struct Fiche {
    long Sequence = 0;
    int Type = 0;
    QDate Date;
    long Source_Order = 0;
    QString WayBill_Number, Invoice_Number;
    Money Grand_Total;
    bool Ticked = false; // the number of the mode is still empty
};

// Invoice address, tax office and tax number; nothing when the customer is missing.
std::optional<std::array<QString, 3>> Customer_Details(Database& db, long customer);

// Sales fiches (types 0 and 1) or returns (type 3) of the customer, newest first.
std::vector<Fiche> List_Fiches(Database& db, long customer, bool returns, int mode);
// The list's columns: date, number, type name, order, waybill, invoice, grand total.
QStringList Fiche_Texts(const Fiche& f, const std::array<QString, 16>& typeNames);

struct Merged_Line {
    long Item = -1;
    QString User_Code, Description;
    Money Unit_Price;
    int Unit = 0;
    double Quantity = 0;
    Money Vat, Amount;
};

struct Merge_Result {
    std::vector<Merged_Line> Lines;
    Money Net, Vat, Grand;
    // The same document: the same entries with the same figures, in the same order.
    bool Same_As(const Merge_Result& other) const;
    // More than kMaxLines different items: the document is refused.
    bool Too_Many = false;
    bool Printable() const { return !Too_Many && Grand > Money(); }
};

// The non-mirror lines of the fiches, in the order given, one entry per item.
Merge_Result Merge(Database& db, const std::vector<long>& fiches);

QStringList Header_Cells();
// Header, one row per entry, the empty row, the separator and the two total rows.
std::vector<PrintForms::Invoice_Grid_Row> Grid_Rows(const Merge_Result& merged,
                                                    const ModuleLocalization::Localization& profile);
PrintForms::Invoice_Totals Totals_Of(const Merge_Result& merged);

QString Too_Many_Message();
QString No_Number_Message();
// The number with blanks only.
bool Number_Missing(const QString& number);

// Writes the number as typed into every fiche, all or none; any mode other than 0 and 1 writes
// nothing. Throws DbError, writing none, when a fiche is gone.
void Write_Document_Number(Database& db, int mode, const QString& number, const std::vector<long>& fiches);

// What became of a document that was to be numbered and printed.
struct Numbering {
    enum Status {
        Printed,       // the number is in every fiche and the document went out
        Fiche_Gone,    // `fiche` was deleted meanwhile: nothing printed, nothing written
        Fiches_Changed, // the fiches no longer give the document shown: nothing printed or written
        Not_Sent,      // the print failed: no number written
        Number_Written_Elsewhere, // `fiche` got another number meanwhile: nothing printed or written
    } status = Printed;
    long fiche = 0;
    QString written; // Number_Written_Elsewhere: the number found on the fiche
};
// The Turkish text of a refusal (Fiche_Gone, Fiches_Changed, Number_Written_Elsewhere); empty
// otherwise.
QString Numbering_Message(const Numbering& n);

// The number of the mode (waybill or invoice) each fiche carries now, in the order given; empty
// for a fiche that is gone. Throws DbError.
std::vector<QString> Document_Numbers(Database& db, int mode, const std::vector<long>& fiches);

// Numbers and prints one document in one transaction under the write lock: locks the fiches
// (another workstation's change or deletion of them waits until the end), checks that each is
// still there, still carries the number of the mode it had when the document was shown
// (`shownNumbers`, as Document_Numbers read them, in the order of `fiches`) and that they
// still merge into `shown`, writes the number as Write_Document_Number
// does, and only then calls `print`, which sends the document and says whether it went out. The
// number stays only when it did. `print` is called at most once, also when the server has the
// transaction run again. Throws DbError when a statement fails; nothing is written then, and the
// document is not printed unless the failure came at the commit after the print.
Numbering Number_And_Print(Database& db, int mode, const QString& number, const std::vector<long>& fiches,
                           const std::vector<QString>& shownNumbers, const Merge_Result& shown,
                           const std::function<bool()>& print);

} // namespace InvoiceWizard
