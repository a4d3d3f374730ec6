#pragma once

#include "Money.h"
#include "PrintLayout.h"
#include "PrintTemplate.h"
#include "Printer_Options.h"
#include "Value_List.h"

#include <QString>
#include <vector>

namespace PrintForms {

// The renderer's state without a window: one template, the value list, the print options and
// the item labels drawn so far. The widget `UCPrintFormViewer` shows and prints what this
// lays out. Used on the UI thread.
class PrintFormLogic
{
public:
    PrintFormLogic();

    int TemplateType() const { return m_template.Form_Type; }
    const PrintTemplate::Template& Template() const { return m_template; }

    // Reads the template file over the current one (see PrintTemplate::Read). A file that
    // cannot be read or parsed keeps the fields; a file read in part keeps what was read,
    // and the status stays until the next load: such a template is not printed.
    PrintTemplate::Read_Status Load_Template(const QString& fileName);
    PrintTemplate::Read_Status Load_Template_Bytes(const QByteArray& bytes);
    const PrintTemplate::Read_Status& Load_Status() const { return m_status; }
    // Why the last template cannot be used, in Turkish, naming the file and its folder; empty
    // when it was read whole.
    const QString& Load_Problem() const { return m_problem; }
    static QString Template_Problem(const QString& fileName, const PrintTemplate::Read_Status& status);
    bool Printable() const { return m_status.ok(); }

    // Appends a value while fewer than 1024 are stored; false when it was ignored.
    bool Set_Data(int code, int row, const QString& value) { return m_values.Set_Data(code, row, value); }
    const std::vector<Field_Value>& Values() const { return m_values.Values(); }

    void SetOrientation(const QString& orientation); // "Dikey" portrait (1); else landscape (2)
    void SetCopyCount(quint8 copies) { m_copies = copies; }
    void SetPaper(const QString& paper);              // "NS" 0, "A4" 10, "A5" 11, else unchanged
    int Orientation() const { return m_orientation; }
    int CopyCount() const { return m_copies; }
    int Paper() const { return m_paper; }

    // Empties the fields (empty slots), the picture slots, the values and the labels.
    void ClearCanvas();
    void Initialize_Values_List() { m_values.Clear(); }

    // The document as drawn on a 210 x 300 mm canvas; the labels drawn so far are dropped.
    Layout Display_Form(Text_Measure& m);
    // One more item label of the current values, below those drawn so far; gives the label.
    Layout Display_Form_2(Text_Measure& m);
    // The values of each label drawn since the template was loaded, in order.
    const std::vector<std::vector<Field_Value>>& Labels() const { return m_labels; }
    double Label_Offset() const { return m_labelOffset; }
    int Used_Height() const { return m_usedHeight; }

    // The amount in Turkish words: "#", the lira words, "#", the currency symbol, and for a
    // kuruş part above 0, " #", its words, "#" and the second symbol. The sign is dropped.
    static QString YaziIle(Money amount, const QString& symbol, const QString& symbol2);
    // The words of a string of digits (any other character counts as 0), joined without blanks.
    static QString Number_To_Words(const QString& digits);

private:
    PrintTemplate::Template m_template;
    PrintTemplate::Read_Status m_status;
    QString m_problem;
    Value_List m_values;
    std::vector<std::vector<Field_Value>> m_labels;
    int m_orientation = 1;
    int m_copies = 1;
    int m_paper = kPaperOwn;
    int m_usedHeight = 0;
    double m_labelOffset = 0;
};

} // namespace PrintForms
