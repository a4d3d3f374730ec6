/*
 * Opens one preview window per request, loads it with the chosen template and its page settings,
 * lets the injected callback fill in the order, and then shows it.
 */
#include "OrderSlipPreview.h"

#include "UCPrintFormViewer.h"

OrderSlipPreview::OrderSlipPreview(const std::array<ModulePreferences::Print_Document_Setting, 8>& settings,
                                   std::array<QString, 3> slipPrinters, QWidget* parent, Printers printers,
                                   Prepare prepare)
    : m_settings(settings), m_slipPrinters(std::move(slipPrinters)), m_parent(parent),
      m_printers(std::move(printers)), m_prepare(std::move(prepare))
{
}

void OrderSlipPreview::Order_Fiche_Selector(long order, int templateIndex)
{
    if (templateIndex < 0 || templateIndex > 3)
        return;
    // Index 0 to 3 maps to settings 4 to 7; the check above keeps at() inside the eight entries.
    const ModulePreferences::Print_Document_Setting& s = m_settings.at(size_t(templateIndex + 4));
    auto* viewer = new UCPrintFormViewer(m_parent, m_printers ? m_printers() : nullptr);
    // Its own window, not modal, gone when closed.
    viewer->setWindowFlag(Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setSlipPrinters(m_slipPrinters);
    viewer->ClearCanvas();
    viewer->Load_Template(s.Template_Path);
    viewer->SetOrientation(s.Orientation);
    viewer->SetCopyCount(s.Copies);
    viewer->SetPaper(s.Paper);
    if (m_prepare)
        m_prepare(*viewer, order);
    // The QPointer turns null when the window deletes itself; an earlier preview still open is
    // simply no longer tracked.
    m_viewer = viewer;
    viewer->show();
}
