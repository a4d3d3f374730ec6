#pragma once

#include "DocumentPreparation.h"
#include "ModulePreferences.h"
#include "PrintRouting.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class Database;
class UCPrintFormViewer;

namespace PrintForms {
class Printer_Access;
}

// Fills a viewer whose order slip or item label template is loaded with the order's values,
// by the template's type (4 slip, 7 labels; any other type gets nothing), and draws it.
void Fill_Order_Document(UCPrintFormViewer& viewer, Database& db, const PrintForms::Preparation_Context& ctx,
                         long order);

// The print preview of the main program's documents: each member chooses the template slot of
// its document, reads the values and draws them; the user prints with "Yazdır". An invoice or
// waybill of the wizard goes out through `Before_Print` once its printer is chosen, so that the
// wizard checks its fiches and writes the number before the document is sent (PrintRouting's
// Print_Guard). After a print the window closes and, for those two, calls `Document_Printed`.
class FormPrintPreview : public QWidget
{
    Q_OBJECT
public:
    using Settings = std::array<ModulePreferences::Print_Document_Setting, 8>;
    FormPrintPreview(Database& db, PrintForms::Preparation_Context ctx, const Settings& settings,
                     std::unique_ptr<PrintForms::Printer_Access> printers = nullptr, QWidget* parent = nullptr);
    ~FormPrintPreview() override;

    void Prepare_Fatura(long customer, const std::vector<PrintForms::Invoice_Grid_Row>& grid,
                        const PrintForms::Invoice_Totals& totals);
    void Prepare_Irsaliye(long customer, const std::vector<PrintForms::Invoice_Grid_Row>& grid,
                          const PrintForms::Invoice_Totals& totals);
    void Prepare_Irsaliye_MassDispatch(long fiche);
    // False when the journal line was not found: the caller then does not show the window.
    bool Prepare_Pay_Receipt(long voucher, long line);
    // Template index 0 to 3 (slots 4 to 7).
    void Order_Fiche_Selector(long order, int templateIndex);
    void Prepare_Item_Label(long order);
    void Prepare_Order_Fiche(long order);
    void Prepare_Bill_Info(long customer);
    long Get_Daily_Order_Sequence(const QDate& date, long order);

    bool writeBack() const { return m_writeBack; }
    std::function<void()> Document_Printed;
    PrintForms::Print_Guard Before_Print;
    UCPrintFormViewer* viewer() const { return m_viewer; }

private:
    void setUp(int slot);
    void setWidth(int twips, const QString& caption);
    void display(const PrintForms::Prepared_Values& values);
    void printed();

    Database& m_db;
    PrintForms::Preparation_Context m_ctx;
    Settings m_settings;
    UCPrintFormViewer* m_viewer = nullptr;
    bool m_writeBack = false;
};
