/*
 * Takes one document from template to paper: load a template, set its values, choose a printer,
 * then print or preview. Every load clears the values, so they are set after it. Print_Form and
 * Display_Canvas both lay the form out afresh through Draw_Form, so each shows the values held at
 * that moment.
 */
#include "TemplatePrinting.h"

#include "PrintPainter.h"
#include "Printer_Options.h"
#include "Printer_Queues.h"
#include "Template_File.h"
#include "YaziIle.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

using namespace PrintForms;

TemplatePrinting::TemplatePrinting(std::unique_ptr<Printer_Access> printers, std::unique_ptr<Text_Measure> measure)
    : m_printers(printers ? std::move(printers) : std::make_unique<Printer_Queues>()),
      m_measure(measure ? std::move(measure) : std::make_unique<Font_Measure>())
{
    m_template.Fields.fill(PrintTemplate::Empty_Field());
}

TemplatePrinting::~TemplatePrinting() = default;

PrintTemplate::Read_Limits TemplatePrinting::Read_Limits()
{
    PrintTemplate::Read_Limits limits;
    limits.pictureSlots = PrintTemplate::kMaxPictureSlots;
    return limits;
}

PrintForms::Layout_Options TemplatePrinting::Layout_Options()
{
    PrintForms::Layout_Options options;
    options.Trim_Before_Wrap = true;
    return options;
}

bool TemplatePrinting::Load_Template(const QString& path)
{
    // Stored before reading, so that the preview can name the file even when the load fails.
    // Load_Template_Bytes leaves the path untouched.
    m_path = path;
    QByteArray bytes;
    const PrintTemplate::Read_Status st = Template_File_Bytes(path, Read_Limits().maxFileBytes, bytes);
    if (!st.ok()) {
        // Nothing read: the engine is left empty, as after a file that is no XML.
        m_loaded = false;
        m_template = PrintTemplate::Template();
        m_template.Fields.fill(PrintTemplate::Empty_Field());
        m_values.Clear();
        m_status = st;
        return false;
    }
    return Load_Template_Bytes(bytes);
}

bool TemplatePrinting::Load_Template_Bytes(const QByteArray& bytes)
{
    m_loaded = false;
    m_values.Clear();
    PrintTemplate::Template empty;
    empty.Fields.fill(PrintTemplate::Empty_Field());
    PrintTemplate::Read_Result r = PrintTemplate::Read(bytes, empty, PrintTemplate::Reset_To::Empty_Slots, Read_Limits());
    // The template and status are kept whatever the outcome; only m_loaded tells whether they are
    // usable. A file read without error but with Form_Type 8 leaves Load_Status() ok and Loaded()
    // false.
    m_template = std::move(r.templ);
    m_status = r.status;
    // A template read in part is not printed: its missing fields would drop values unseen.
    m_loaded = m_status.ok() && m_template.Form_Type >= 1 && m_template.Form_Type <= 7;
    return m_loaded;
}

bool TemplatePrinting::Set_Printer(const QString& name)
{
    QString wanted = name;
    // Only blanks at the right end go: "Kitchen  " finds "Kitchen", but a leading blank or
    // different case does not match.
    while (!wanted.isEmpty() && wanted.back() == u' ')
        wanted.chop(1);
    QString match;
    bool found = false;
    for (const QString& device : m_printers->Installed_Printers())
        if (device == wanted)
            match = device, found = true;
    // A name that matches nothing leaves no printer rather than the one before: a kitchen
    // sheet never goes to another station's printer.
    m_printer.reset();
    m_printerName.clear();
    if (!found)
        return false;
    m_printer = m_printers->Open(match);
    if (!m_printer)
        return false;
    // Set only once the printer is open, so a non-empty name always comes with a printer.
    m_printerName = match;
    return true;
}

void TemplatePrinting::Set_Orientation(const QString& orientation)
{
    m_orientation = Orientation_Of(orientation);
}

Layout TemplatePrinting::Draw_Form()
{
    // The namespace is spelled out because the member of the same name hides the free function.
    return PrintForms::Draw_Form(m_template, m_values.Values(), *m_measure, Layout_Options());
}

// Checks for a printer first, then asks whether its queue takes jobs, and only then draws. The
// error is cleared at the start, so afterwards it belongs to this call. Events are processed here
// several times, so other handlers of the program can run before it returns.
bool TemplatePrinting::Print_Form()
{
    m_error.clear();
    QCoreApplication::processEvents();
    bool printed = false;
    if (!m_printer) {
        m_error = QStringLiteral("Yazıcı seçilmedi.");
    } else if (!m_printerName.isEmpty() && !m_printers->Takes_Jobs(m_printerName)) {
        m_error = QStringLiteral("Yazıcı iş kabul etmiyor: %1").arg(m_printerName);
    } else {
        // Applied on each print, so changes to copies or orientation since the last one take
        // effect. The paper argument is left out, which keeps the printer's own size.
        Apply_Options(*m_printer, m_copies, m_orientation);
        printed = Print_Layout(*m_printer, Draw_Form(), m_template, m_error);
        QCoreApplication::processEvents();
    }
    // The spooler takes the job while the window goes on answering.
    QEventLoop loop;
    // The timer is what ends the loop, so it is started first. With a wait of 0 it fires on the
    // loop's first round.
    QTimer::singleShot(m_waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
    return printed;
}

void TemplatePrinting::Display_Canvas(QPainter& painter, double pxPerMm)
{
    if (m_loaded) {
        Paint(painter, Draw_Form(), m_template, pxPerMm);
        return;
    }
    // The message is built as a small layout of its own and goes through Paint, so it scales with
    // pxPerMm like a form.
    const Font_Style font{QStringLiteral("Arial Tur"), 12, true, false};
    Layout message;
    const auto text = [&](double top, const QString& s) {
        Draw_Command c;
        c.kind = Draw_Command::Kind::Text;
        c.box = QRectF(6, top, m_measure->Width(font, s), m_measure->Height(font));
        c.text = s;
        c.font = font;
        message.commands.push_back(std::move(c));
    };
    text(10, QStringLiteral("Basılı malzeme şablonu yüklenemedi :"));
    text(16, m_path);
    Paint(painter, message, m_template, pxPerMm);
}

QString TemplatePrinting::YaziIle(Money amount, const QString& symbol, const QString& symbol2)
{
    // Without the namespace this call would find the member itself and recurse without end.
    return PrintForms::YaziIle(amount, symbol, symbol2);
}
