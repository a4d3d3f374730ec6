#pragma once

#include "PrintFormLogic.h"
#include "PrintRouting.h"

#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace PrintForms {
class PrintCanvas;
}

// The print preview and printer of one document: a thin window over PrintFormLogic (template,
// values, options) and Print_Document (printer routing). The canvas is 210 mm wide and shows
// the layout at 3.78 pixels per millimetre. Emits Printed once per job sent to a printer.
class UCPrintFormViewer : public QWidget
{
    Q_OBJECT
public:
    // `printers`: the installed printers and the dialog (the system's when null).
    explicit UCPrintFormViewer(QWidget* parent = nullptr,
                               std::unique_ptr<PrintForms::Printer_Access> printers = nullptr);
    ~UCPrintFormViewer() override;

    int TemplateType() const { return m_logic.TemplateType(); }
    void setCaption(const QString& text);
    QString caption() const;

    // Loads the template and draws it with the current values; a template read in part is
    // not drawn again and cannot be printed.
    PrintTemplate::Read_Status Load_Template(const QString& fileName);
    void Set_Data(int code, int row, const QString& value) { m_logic.Set_Data(code, row, value); }
    void SetOrientation(const QString& orientation) { m_logic.SetOrientation(orientation); }
    void SetCopyCount(quint8 copies) { m_logic.SetCopyCount(copies); }
    void SetPaper(const QString& paper) { m_logic.SetPaper(paper); }
    void Display_Form();
    void Display_Form_2();
    void ClearCanvas();
    void Initialize_Values_List() { m_logic.Initialize_Values_List(); }
    QString YaziIle(Money amount) const;

    // This workstation's order-slip printer names and the currency symbols of the profile.
    void setSlipPrinters(const std::array<QString, 3>& names) { m_slipPrinters = names; }
    void setCurrencySymbols(const QString& symbol, const QString& symbol2);

    PrintForms::PrintFormLogic& logic() { return m_logic; }
    // The canvas as drawn now (tests).
    QImage canvasImage() const;
    QPushButton* printButton() const { return m_print; }
    // Why the loaded template cannot be shown (missing, unreadable); empty when it can.
    QString problemText() const;

    // The print button's work; gives what happened. Errors are shown in a message box.
    PrintForms::Print_Outcome Print();
    // Wraps every job after its printer is chosen (Print_Document); none by default.
    void setPrintGuard(PrintForms::Print_Guard guard) { m_guard = std::move(guard); }

signals:
    void Printed();

private:
    void redraw();

    PrintForms::PrintFormLogic m_logic;
    PrintForms::Font_Measure m_measure;
    std::unique_ptr<PrintForms::Printer_Access> m_printers;
    std::array<QString, 3> m_slipPrinters;
    PrintForms::Print_Guard m_guard;
    QString m_symbol;
    QString m_symbol2;
    QLabel* m_caption = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_print = nullptr;
    QScrollArea* m_scroll = nullptr;
    PrintForms::PrintCanvas* m_canvas = nullptr;
};
