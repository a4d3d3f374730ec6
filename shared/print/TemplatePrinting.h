#pragma once

#include "Money.h"
#include "PrintLayout.h"
#include "PrintTemplate.h"
#include "Printer_Access.h"
#include "Value_List.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

// The point of sale's print-template engine, without a window: one template (".PVF"), the values
// a caller sets for one document, the printer it goes to and its copies and orientation. Order
// fiches, item labels and the kitchen work orders of every program print through it; one engine serves one document
// at a time. Lengths are millimetres. Used on the UI thread only (needs a QGuiApplication).
//
// Where it differs from the main program's renderer: templates may fill picture slots 0 to 15
// (a slot outside them stops the reading), wrapped values lose their trailing blanks before
// they are broken, pictures are decoded in memory (never through a file), and a template is
// loaded only when the reading succeeded and FORMTYPE names a known document type.
class TemplatePrinting
{
public:
    // `printers`: the installed printers (the system's queues when null); `measure`: the text
    // measure (the toolkit's fonts, Font_Measure, when null).
    explicit TemplatePrinting(std::unique_ptr<PrintForms::Printer_Access> printers = nullptr,
                              std::unique_ptr<PrintForms::Text_Measure> measure = nullptr);
    ~TemplatePrinting();
    TemplatePrinting(const TemplatePrinting&) = delete;
    TemplatePrinting& operator=(const TemplatePrinting&) = delete;

    // How the engine reads templates and lays them out.
    static PrintTemplate::Read_Limits Read_Limits();
    static PrintForms::Layout_Options Layout_Options();

    // Resets the fields, values and pictures, remembers the path and reads the file. True when
    // the template was read whole and its FORMTYPE is one of the seven types; a template of
    // another type is still read but not loaded. Load_Status() tells why reading failed.
    bool Load_Template(const QString& path);
    bool Load_Template_Bytes(const QByteArray& bytes);
    bool Loaded() const { return m_loaded; }
    // 1 "Invoice" ... 7 "ItemLabel"; 0 when none was read.
    int Document_Type() const { return m_template.Form_Type; }
    const PrintTemplate::Read_Status& Load_Status() const { return m_status; }
    const QString& Template_Path() const { return m_path; }
    const PrintTemplate::Template& Template() const { return m_template; }

    // The values: kept in call order, at most 1024 (later ones are ignored, Set_Data false).
    void Initialize_Values_List() { m_values.Clear(); }
    bool Set_Data(int code, int row, const QString& text) { return m_values.Set_Data(code, row, text); }
    const std::vector<PrintForms::Field_Value>& Values() const { return m_values.Values(); }

    // Makes the installed printer whose device name equals the right-trimmed name the current
    // printer (of several equal names the last). False when none matched or it cannot be opened;
    // then there is no current printer, so a later Print_Form prints nothing.
    bool Set_Printer(const QString& name);
    // The current printer's device name; empty when there is none.
    const QString& Printer_Name() const { return m_printerName; }
    // Copies for the following prints (1 when 0 is given) and the orientation ("Dikey" portrait
    // 1, anything else landscape 2).
    void Set_CopyCount(quint8 count) { m_copies = count == 0 ? 1 : count; }
    void Set_Orientation(const QString& orientation);
    int CopyCount() const { return m_copies; }
    int Orientation() const { return m_orientation; }

    // Draws the form on the current printer with the stored copies and orientation as one job.
    // False without a current printer or when the job failed (Print_Error says which). In every
    // case it then waits Wait_Ms() in a local event loop, so the window stays responsive while
    // the spooler takes the job.
    bool Print_Form();
    const QString& Print_Error() const { return m_error; }
    // The wait after each print: 2000 ms; tests set 0.
    void Set_Wait_Ms(int ms) { m_waitMs = ms < 0 ? 0 : ms; }
    int Wait_Ms() const { return m_waitMs; }

    // The form laid out from the template and values (what Print_Form and the preview draw).
    PrintForms::Layout Draw_Form();
    // The preview: the form, or without a loaded template "Basılı malzeme şablonu yüklenemedi :"
    // at (6, 10) mm and the template path at (6, 16) mm, 12 point bold. `pxPerMm`: the painter's
    // device pixels per millimetre.
    void Display_Canvas(QPainter& painter, double pxPerMm);

    // The amount in Turkish words (see PrintForms::YaziIle).
    static QString YaziIle(Money amount, const QString& symbol, const QString& symbol2);

private:
    std::unique_ptr<PrintForms::Printer_Access> m_printers;
    std::unique_ptr<PrintForms::Text_Measure> m_measure;
    std::unique_ptr<QPrinter> m_printer;
    QString m_printerName;
    PrintTemplate::Template m_template;
    PrintTemplate::Read_Status m_status;
    PrintForms::Value_List m_values;
    QString m_path;
    QString m_error;
    bool m_loaded = false;
    int m_copies = 1;
    int m_orientation = 1;
    int m_waitMs = 2000;
};
