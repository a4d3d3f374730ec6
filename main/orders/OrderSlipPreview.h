#pragma once

#include "ModulePreferences.h"
#include "OrderEditLogic.h"
#include "PrintRouting.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QWidget;
class UCPrintFormViewer;

// Opens an order's slip or item labels in the print preview: the template, orientation, copy
// count and paper of print-document setting 4 + index; printing is done from the preview.
class OrderSlipPreview final : public Order_Print_Handoff
{
public:
    using Printers = std::function<std::unique_ptr<PrintForms::Printer_Access>()>;
    // Fills the preview with the order's values for the loaded template's kind.
    using Prepare = std::function<void(UCPrintFormViewer& viewer, long order)>;

    OrderSlipPreview(const std::array<ModulePreferences::Print_Document_Setting, 8>& settings,
                     std::array<QString, 3> slipPrinters, QWidget* parent = nullptr, Printers printers = {},
                     Prepare prepare = {});

    // Template index 0 to 3; any other index opens nothing.
    void Order_Fiche_Selector(long order, int templateIndex) override;
    // The preview opened last, while it is open.
    UCPrintFormViewer* viewer() const { return m_viewer; }

private:
    std::array<ModulePreferences::Print_Document_Setting, 8> m_settings;
    std::array<QString, 3> m_slipPrinters;
    QWidget* m_parent;
    Printers m_printers;
    Prepare m_prepare;
    QPointer<UCPrintFormViewer> m_viewer;
};
