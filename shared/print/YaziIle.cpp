/*
 * Spells a money amount in Turkish words. YaziIle formats the amount as text, cuts it into lira
 * and kuruş digits and has Number_To_Words spell each part, which in turn spells three digits at a
 * time through hundredsWords.
 */
#include "YaziIle.h"

#include <iterator>
#include <vector>

namespace PrintForms {

namespace {

const char* const kOnes[] = {"", "BİR", "İKİ", "ÜÇ", "DÖRT", "BEŞ", "ALTI", "YEDİ", "SEKİZ", "DOKUZ"};
const char* const kTens[] = {"", "ON", "YİRMİ", "OTUZ", "KIRK", "ELLİ", "ALTMIŞ", "YETMİŞ", "SEKSEN", "DOKSAN"};
const char* const kGroups[] = {"", "BİN", "MİLYON", "MİLYAR", "TRİLYON", "KATRİLYON"};

QString hundredsWords(int h, int t, int o)
{
    QString s;
    // One hundred is "YÜZ" with no "BİR" before it: 1, 2, 5 gives "YÜZYİRMİBEŞ".
    if (h > 0)
        s += QString::fromUtf8(h == 1 ? "" : kOnes[h]) + QStringLiteral("YÜZ");
    s += QString::fromUtf8(kTens[t]);
    s += QString::fromUtf8(kOnes[o]);
    return s;
}

} // namespace

QString Number_To_Words(const QString& digits)
{
    std::vector<int> d;
    for (QChar c : digits)
        d.push_back(c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0);
    QString out;
    // Groups of three from the right; a group of zeros adds nothing, and one thousand is
    // "BİN" alone.
    int group = 0;
    for (qsizetype end = qsizetype(d.size()); end > 0; end -= 3, ++group) {
        // Positions left of the first digit read as 0, so "12" is spelled as the group 0, 1, 2.
        auto at = [&](qsizetype i) { return i >= 0 ? d[size_t(i)] : 0; };
        const int h = at(end - 3), t = at(end - 2), o = at(end - 1);
        if (h == 0 && t == 0 && o == 0)
            continue;
        QString words = group == 1 && h == 0 && t == 0 && o == 1 ? QString() : hundredsWords(h, t, o);
        if (group < int(std::size(kGroups)))
            words += QString::fromUtf8(kGroups[group]);
        // Groups are met from the lowest up, so each goes in front: "2005" yields "BEŞ", then
        // "İKİBİN" before it.
        out.prepend(words);
    }
    return out;
}

QString YaziIle(Money amount, const QString& symbol, const QString& symbol2)
{
    const QString text = (amount < Money() ? -amount : amount).toString(2);
    // The text ends in a separator and two decimals: "1234.50" gives "1234" and "50".
    const QString lira = text.left(text.size() - 3);
    const QString kurus = text.right(2);
    QString out = u'#' + Number_To_Words(lira) + u'#' + symbol;
    if (kurus.toInt() > 0)
        out += QStringLiteral(" #") + Number_To_Words(kurus) + u'#' + symbol2;
    return out;
}

} // namespace PrintForms
