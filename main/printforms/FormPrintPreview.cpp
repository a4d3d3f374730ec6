/*
 * Shows one document in a fixed-size window and lets the viewer print it. Each kind of document
 * has its slot in the settings, which gives orientation, copies, paper and template; the values
 * are then read from the database, handed to the viewer and drawn. The order matters: the template
 * is loaded before the values are set, and these are set before the form is displayed. m_writeBack
 * decides whether the Before_Print and Document_Printed hooks take part in printing.
 */
#include "FormPrintPreview.h"

#include "ModuleLocalization.h"
#include "Printer_Access.h"
#include "UCPrintFormViewer.h"

#include <QVBoxLayout>

using namespace PrintForms;

namespace {

// Screen pixels of 15 twips.
int pixels(int twips)
{
    // Integer division: 12300 twips give 820 pixels and 6150 give 410.
    return twips / 15;
}

// Empties the value list first, so a field missing from the new values does not keep the text of
// the previous label or document.
void showValues(UCPrintFormViewer& viewer, const std::vector<Field_Value>& values)
{
    viewer.Initialize_Values_List();
    for (const Field_Value& v : values)
        viewer.Set_Data(v.Code, v.Row, v.Value);
}

} // namespace

namespace {

// Titles the window that contains the viewer, whichever it is, since Fill_Order_Document can be
// given a viewer outside FormPrintPreview.
void fillSlip(UCPrintFormViewer& viewer, Database& db, const Preparation_Context& ctx, long order)
{
    viewer.window()->setWindowTitle(QStringLiteral("Sipariş Fişi"));
    showValues(viewer, Order_Fiche_Values(db, ctx, order).Values);
    viewer.Display_Form();
}

void fillLabels(UCPrintFormViewer& viewer, Database& db, const Preparation_Context& ctx, long order)
{
    viewer.window()->setWindowTitle(QStringLiteral("Ürün Etiketi"));
    // Each label is set and displayed in turn, because the next showValues call discards its
    // values.
    for (const std::vector<Field_Value>& label : Item_Label_Values(db, ctx, order)) {
        showValues(viewer, label);
        viewer.Display_Form_2();
    }
}

} // namespace

// The loaded template decides what is filled, so Load_Template must come first. A type other than
// 4 or 7 leaves the viewer as it was.
void Fill_Order_Document(UCPrintFormViewer& viewer, Database& db, const Preparation_Context& ctx, long order)
{
    if (viewer.TemplateType() == 4)
        fillSlip(viewer, db, ctx, order);
    else if (viewer.TemplateType() == 7)
        fillLabels(viewer, db, ctx, order);
}

FormPrintPreview::FormPrintPreview(Database& db, Preparation_Context ctx, const Settings& settings,
                                   std::unique_ptr<Printer_Access> printers, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_db(db), m_ctx(std::move(ctx)), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Sipariş Fişi Dökümü"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_viewer = new UCPrintFormViewer(this, std::move(printers));
    layout->addWidget(m_viewer);
    if (m_ctx.Profile)
        m_viewer->setCurrencySymbols(m_ctx.Profile->Currency_Symbol, m_ctx.Profile->Currency_Symbol_2);
    connect(m_viewer, &UCPrintFormViewer::Printed, this, &FormPrintPreview::printed);
    // The hook is looked up at print time, so it can be assigned after construction. Without it,
    // or with m_writeBack off, the document is sent directly.
    m_viewer->setPrintGuard([this](const std::function<bool()>& send) {
        return m_writeBack && Before_Print ? Before_Print(send) : send();
    });
    m_viewer->ClearCanvas();
    m_viewer->Initialize_Values_List();
}

FormPrintPreview::~FormPrintPreview() = default;

void FormPrintPreview::printed()
{
    // With WA_DeleteOnClose, Qt defers the deletion to the event loop, so the members can still be
    // read after close.
    close();
    if (m_writeBack && Document_Printed)
        Document_Printed();
}

void FormPrintPreview::setUp(int slot)
{
    const ModulePreferences::Print_Document_Setting& s = m_settings.at(size_t(slot));
    m_viewer->ClearCanvas();
    m_viewer->SetOrientation(s.Orientation);
    m_viewer->SetCopyCount(s.Copies);
    m_viewer->SetPaper(s.Paper);
}

void FormPrintPreview::setWidth(int twips, const QString& caption)
{
    setFixedWidth(pixels(twips));
    setWindowTitle(caption);
}

// When nothing was found the canvas stays as setUp cleared it.
void FormPrintPreview::display(const Prepared_Values& values)
{
    if (values.Found) {
        showValues(*m_viewer, values.Values);
        m_viewer->Display_Form();
    }
}

void FormPrintPreview::Prepare_Fatura(long customer, const std::vector<Invoice_Grid_Row>& grid,
                                      const Invoice_Totals& totals)
{
    m_writeBack = true;
    setUp(0);
    setWidth(12300, QStringLiteral("Fatura Dökümü"));
    m_viewer->Load_Template(m_settings[0].Template_Path);
    display(Invoice_Values(m_db, m_ctx, customer, grid, totals, false));
}

void FormPrintPreview::Prepare_Irsaliye(long customer, const std::vector<Invoice_Grid_Row>& grid,
                                        const Invoice_Totals& totals)
{
    m_writeBack = true;
    setUp(1);
    setWidth(12300, QStringLiteral("İrsaliye Dökümü"));
    m_viewer->Load_Template(m_settings[1].Template_Path);
    display(Invoice_Values(m_db, m_ctx, customer, grid, totals, true));
}

void FormPrintPreview::Prepare_Irsaliye_MassDispatch(long fiche)
{
    // Uses the waybill's slot and template, but prints without either hook.
    m_writeBack = false;
    setUp(1);
    setWidth(12300, QStringLiteral("İrsaliye Dökümü"));
    m_viewer->Load_Template(m_settings[1].Template_Path);
    display(Mass_Dispatch_Waybill_Values(m_db, m_ctx, fiche));
}

// Returns whether the voucher line was found, so the caller can tell a filled receipt from an
// empty window.
bool FormPrintPreview::Prepare_Pay_Receipt(long voucher, long line)
{
    setUp(2);
    setWidth(12300, QStringLiteral("Tahsilat Makbuzu"));
    m_viewer->Load_Template(m_settings[2].Template_Path);
    const Prepared_Values values = Pay_Receipt_Values(m_db, m_ctx, voucher, line);
    display(values);
    return values.Found;
}

void FormPrintPreview::Prepare_Bill_Info(long customer)
{
    setUp(3);
    setWidth(6150, QStringLiteral("Hesap Pusulası"));
    m_viewer->Load_Template(m_settings[3].Template_Path);
    const Prepared_Values values = Bill_Info_Values(m_db, m_ctx, customer);
    // Draws the form without testing Found, unlike display.
    showValues(*m_viewer, values.Values);
    m_viewer->Display_Form();
}

// Maps index 0 to 3 onto slots 4 to 7, so index 2 uses slot 6. Slip or label is chosen by the
// loaded template's type, not by the index; another index changes nothing.
void FormPrintPreview::Order_Fiche_Selector(long order, int templateIndex)
{
    if (templateIndex < 0 || templateIndex > 3)
        return;
    setUp(templateIndex + 4);
    m_viewer->Load_Template(m_settings[size_t(templateIndex + 4)].Template_Path);
    if (m_viewer->TemplateType() == 4)
        Prepare_Order_Fiche(order);
    else if (m_viewer->TemplateType() == 7)
        Prepare_Item_Label(order);
}

void FormPrintPreview::Prepare_Order_Fiche(long order)
{
    setFixedWidth(pixels(6150));
    fillSlip(*m_viewer, m_db, m_ctx, order);
}

void FormPrintPreview::Prepare_Item_Label(long order)
{
    setFixedWidth(pixels(6150));
    fillLabels(*m_viewer, m_db, m_ctx, order);
}

long FormPrintPreview::Get_Daily_Order_Sequence(const QDate& date, long order)
{
    // The qualification is needed: the member of the same name hides the free function, and an
    // unqualified call would not compile with three arguments.
    return PrintForms::Get_Daily_Order_Sequence(m_db, date, order);
}
