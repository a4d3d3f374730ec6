#pragma once

#include "DocumentPreparation.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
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

} // namespace InvoiceWizard
