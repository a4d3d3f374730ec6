#include "PrintFormLogic.h"

#include <QFile>

namespace PrintForms {

PrintFormLogic::PrintFormLogic()
{
    ClearCanvas();
}

PrintTemplate::Read_Status PrintFormLogic::Load_Template(const QString& fileName)
{
    QFile file(fileName);
    const PrintTemplate::Read_Limits limits;
    if (!file.open(QIODevice::ReadOnly)) {
        m_status = {PrintTemplate::Read_Code::Not_Well_Formed, -1, {}};
        return m_status;
    }
    if (file.size() > limits.maxFileBytes) {
        m_status = {PrintTemplate::Read_Code::Too_Large, -1, {}};
        return m_status;
    }
    return Load_Template_Bytes(file.readAll());
}

PrintTemplate::Read_Status PrintFormLogic::Load_Template_Bytes(const QByteArray& bytes)
{
    PrintTemplate::Read_Result r = PrintTemplate::Read(bytes, m_template);
    m_template = std::move(r.templ);
    m_status = r.status;
    m_usedHeight = PrintTemplate::Used_Height(m_template);
    m_labelOffset = 0;
    m_labels.clear();
    return m_status;
}

bool PrintFormLogic::Set_Data(int code, int row, const QString& value)
{
    if (m_values.size() >= size_t(kMaxValues))
        return false;
    m_values.push_back(Field_Value{code, row, value});
    return true;
}

void PrintFormLogic::SetOrientation(const QString& orientation)
{
    m_orientation = orientation == QStringLiteral("Dikey") ? 1 : 2;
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
    m_values.clear();
    m_labels.clear();
    m_labelOffset = 0;
}

Layout PrintFormLogic::Display_Form(Text_Measure& m)
{
    m_labels.clear();
    return Draw_Form(m_template, m_values, m);
}

Layout PrintFormLogic::Display_Form_2(Text_Measure& m)
{
    Layout l = Draw_Label(m_template, m_values, m_labelOffset, m);
    m_labels.push_back(std::vector<Field_Value>(m_values.begin(), m_values.end()));
    m_labelOffset += m_usedHeight;
    return l;
}

namespace {

const char* const kOnes[] = {"", "BİR", "İKİ", "ÜÇ", "DÖRT", "BEŞ", "ALTI", "YEDİ", "SEKİZ", "DOKUZ"};
const char* const kTens[] = {"", "ON", "YİRMİ", "OTUZ", "KIRK", "ELLİ", "ALTMIŞ", "YETMİŞ", "SEKSEN", "DOKSAN"};
const char* const kGroups[] = {"", "BİN", "MİLYON", "MİLYAR", "TRİLYON", "KATRİLYON"};

QString hundredsWords(int h, int t, int o)
{
    QString s;
    if (h > 0)
        s += QString::fromUtf8(h == 1 ? "" : kOnes[h]) + QStringLiteral("YÜZ");
    s += QString::fromUtf8(kTens[t]);
    s += QString::fromUtf8(kOnes[o]);
    return s;
}

} // namespace

QString PrintFormLogic::Number_To_Words(const QString& digits)
{
    std::vector<int> d;
    for (QChar c : digits)
        d.push_back(c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0);
    QString out;
    // Groups of three from the right; a group of zeros adds nothing, and one thousand is
    // "BİN" alone.
    int group = 0;
    for (qsizetype end = qsizetype(d.size()); end > 0; end -= 3, ++group) {
        auto at = [&](qsizetype i) { return i >= 0 ? d[size_t(i)] : 0; };
        const int h = at(end - 3), t = at(end - 2), o = at(end - 1);
        if (h == 0 && t == 0 && o == 0)
            continue;
        QString words = group == 1 && h == 0 && t == 0 && o == 1 ? QString() : hundredsWords(h, t, o);
        if (group < int(std::size(kGroups)))
            words += QString::fromUtf8(kGroups[group]);
        out.prepend(words);
    }
    return out;
}

QString PrintFormLogic::YaziIle(Money amount, const QString& symbol, const QString& symbol2)
{
    const QString text = (amount < Money() ? -amount : amount).toString(2);
    const QString lira = text.left(text.size() - 3);
    const QString kurus = text.right(2);
    QString out = u'#' + Number_To_Words(lira) + u'#' + symbol;
    if (kurus.toInt() > 0)
        out += QStringLiteral(" #") + Number_To_Words(kurus) + u'#' + symbol2;
    return out;
}

} // namespace PrintForms
