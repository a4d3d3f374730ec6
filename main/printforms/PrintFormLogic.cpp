/*
 * Keeps one template with its values and print settings, and passes them to the drawing functions.
 * A load replaces the template and starts the labels afresh; values set afterwards are drawn
 * either as a whole document or as one label after another. The load status and its text are kept
 * together, so a caller can refuse a template and say why.
 */
#include "PrintFormLogic.h"

#include "Template_File.h"
#include "YaziIle.h"

#include <QDir>
#include <QFileInfo>

namespace PrintForms {

PrintFormLogic::PrintFormLogic()
{
    ClearCanvas();
}

// When the file cannot be read, the bytes are not parsed and the earlier fields stay, but the
// failed status makes Printable false.
PrintTemplate::Read_Status PrintFormLogic::Load_Template(const QString& fileName)
{
    QByteArray bytes;
    m_status = Template_File_Bytes(fileName, PrintTemplate::Read_Limits().maxFileBytes, bytes);
    if (m_status.ok())
        Load_Template_Bytes(bytes);
    // Runs after the parse, which may have changed the status, and replaces its plain text with
    // one that names the file.
    m_problem = Template_Problem(fileName, m_status);
    return m_status;
}

QString PrintFormLogic::Template_Problem(const QString& fileName, const PrintTemplate::Read_Status& status)
{
    if (status.ok())
        return {};
    const QString hint = QStringLiteral("Şablonu \"Basılı Malzeme Tasarımı\" ile oluşturup kaydedin ve ayarlarda "
                                        "bu belgenin şablonu olarak seçin.");
    // Tested first, since a blank name has no file or folder to report.
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("Bu belge için bir basım şablonu seçilmemiş.\n") + hint;
    const QFileInfo file(fileName);
    const QString where = QStringLiteral("%1\nKlasör: %2\n").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
    if (!file.exists())
        return QStringLiteral("Basım şablonu bulunamadı: ") + where + hint;
    return QStringLiteral("Basım şablonu kullanılamıyor: ") + where + status.text() + QLatin1Char('\n') + hint;
}

PrintTemplate::Read_Status PrintFormLogic::Load_Template_Bytes(const QByteArray& bytes)
{
    // The current template goes in as the base and the result is moved back, so the height must be
    // measured after the move.
    PrintTemplate::Read_Result r = PrintTemplate::Read(bytes, m_template);
    m_template = std::move(r.templ);
    m_status = r.status;
    m_problem = m_status.text();
    m_usedHeight = PrintTemplate::Used_Height(m_template);
    m_labelOffset = 0;
    m_labels.clear();
    return m_status;
}

void PrintFormLogic::SetOrientation(const QString& orientation)
{
    m_orientation = Orientation_Of(orientation);
}

void PrintFormLogic::SetPaper(const QString& paper)
{
    if (paper == QStringLiteral("NS"))
        m_paper = kPaperOwn;
    else if (paper == QStringLiteral("A4"))
        m_paper = kPaperA4;
    else if (paper == QStringLiteral("A5"))
        m_paper = kPaperA5;
}

void PrintFormLogic::ClearCanvas()
{
    m_template.Fields.fill(PrintTemplate::Empty_Field());
    m_template.Pictures.fill(nullptr);
    m_values.Clear();
    m_labels.clear();
    m_labelOffset = 0;
}

Layout PrintFormLogic::Display_Form(Text_Measure& m)
{
    m_labels.clear();
    return Draw_Form(m_template, m_values.Values(), m);
}

// Draws at the current offset and then moves it down by the used height: with a height of 40,
// labels start at 0, 40 and 80. The values are copied so that each label keeps its own.
Layout PrintFormLogic::Display_Form_2(Text_Measure& m)
{
    Layout l = Draw_Label(m_template, m_values.Values(), m_labelOffset, m);
    m_labels.push_back(m_values.Values());
    m_labelOffset += m_usedHeight;
    return l;
}

QString PrintFormLogic::Number_To_Words(const QString& digits)
{
    return PrintForms::Number_To_Words(digits);
}

QString PrintFormLogic::YaziIle(Money amount, const QString& symbol, const QString& symbol2)
{
    return PrintForms::YaziIle(amount, symbol, symbol2);
}

} // namespace PrintForms
