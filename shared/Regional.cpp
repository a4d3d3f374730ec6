/*
 * Sets Turkish as the process's default locale, loads Qt's own texts in Turkish, and writes dates,
 * amounts, quantities and percentages as text. The quantity and percentage functions do not depend
 * on that default: they round first, then either pass through Pattern_Number, which takes
 * Turkish() unless told otherwise, or put in the decimal comma themselves. Amounts are handed to
 * MoneyText.
 */
#include "Regional.h"

#include "MoneyText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace Regional {

namespace {

// Marks the translator this routine installed, so that a second call adds no other.
QString translatorName()
{
    return QStringLiteral("ordolin-qt-tr");
}

} // namespace

QLocale Turkish()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

void Use_Turkish_Formats()
{
    QLocale::setDefault(Turkish());
}

bool Install_Qt_Translations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("Qt'nin Türkçe çevirileri yüklenemedi: uygulama nesnesi yok.");
        return false;
    }
    // The translator is a child of the application object, so this lookup by name needs no static
    // flag, and a new application object would get a translator of its own.
    if (app->findChild<QTranslator*>(translatorName(), Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(translatorName());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(Turkish(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt'nin Türkçe çevirileri yüklenemedi (%s/qtbase_tr.qm).", qUtf8Printable(folder));
        // Deleting it also takes the named child away from the application; left there, the next
        // call would find it and report success.
        delete translator;
        return false;
    }
    return true;
}

void Apply()
{
    Use_Turkish_Formats();
    // The result is dropped on purpose: without the translations the program still starts, and the
    // warning is already logged.
    Install_Qt_Translations();
}

QString Short_Date(const QDate& date)
{
    // Written digit by digit: parsing the format on every call cost a listed report's lines
    // more than their reading. Dates outside four-digit years go through the format.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1000 || year > 9999)
        return date.toString(QString::fromUtf8(kShortDateFormat));
    // Ten characters, all points at first: the digits below overwrite all but positions 2 and 5,
    // which stay as the separators.
    QString text(10, QLatin1Char('.'));
    QChar* out = text.data();
    const auto two = [](QChar* at, int value) {
        at[0] = QLatin1Char(char('0' + value / 10));
        at[1] = QLatin1Char(char('0' + value % 10));
    };
    two(out, day);
    two(out + 3, month);
    // The year goes in as two pairs: 2024 is written as 20 and 24.
    two(out + 6, year / 100);
    two(out + 8, year % 100);
    return text;
}

QString Plain_Amount(Money amount)
{
    return MoneyText::Text(amount < Money() ? -amount : amount, MoneyText::Plain());
}

QString Money_Text(Money amount)
{
    return MoneyText::Text(amount, MoneyText::Window());
}

QString Pattern_Number(double value, const QString& format, const QLocale& locale)
{
    // Only the part after the point is read: "#0.0##" gives least 1 and most 3, while a format
    // without a point shows no decimals.
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QString decimals = point < 0 ? QString() : format.mid(point + 1);
    const int least = int(decimals.count(QLatin1Char('0')));
    const int most = least + int(decimals.count(QLatin1Char('#')));
    // A locale that has only that option already serves as it is: a copy given it allocates,
    // which cost a long listing more than its numbers' texts.
    QLocale plain = locale;
    if (plain.numberOptions() != QLocale::OmitGroupSeparator)
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', most);
    // The number is written with the most decimals, then zeros are cut from the end down to the
    // least: 2.5 in "#0.0##" goes from "2,500" to "2,5".
    if (most > least) {
        const QString mark = plain.decimalPoint();
        const qsizetype at = text.indexOf(mark);
        qsizetype end = text.size();
        while (end > at + mark.size() + least && text.at(end - 1) == QLatin1Char('0'))
            --end;
        // With no decimal left the mark goes too, so 3 in "#0.##" is "3" and not "3,".
        if (least == 0 && end == at + mark.size())
            end = at;
        text.truncate(end);
    }
    return text;
}

QString Quantity_Text(double quantity, int decimals)
{
    decimals = std::clamp(decimals, 0, 6);
    const double scale = std::pow(10.0, decimals);
    // Rounded first, so that 0,9996 carries into the whole part and -0,0001 shows no minus.
    double rounded = std::round(quantity * scale) / scale;
    // The comparison also holds for -0, which is replaced by a plain 0; infinity and NaN are shown
    // as 0 as well.
    if (rounded == 0 || !std::isfinite(rounded))
        rounded = 0;
    // QString::number ignores the default locale, so the point is the only mark to replace and no
    // grouping can appear.
    return QString::number(rounded, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Percent_Text(double percent)
{
    // Two decimals are fixed here, before the pattern drops trailing zeros: 33.333 becomes
    // "%33,33".
    double rounded = std::round(percent * 100.0) / 100.0;
    if (rounded == 0 || !std::isfinite(rounded))
        rounded = 0;
    return QLatin1Char('%') + Pattern_Number(rounded, QStringLiteral("#0.##"));
}

QString Unit_Quantity_Text(double quantity, const QString& unitFormat)
{
    double rounded = std::round(quantity * 1000.0) / 1000.0;
    if (rounded == 0 || !std::isfinite(rounded))
        rounded = 0; // no "-0"
    const qsizetype point = unitFormat.indexOf(QLatin1Char('.'));
    const int shown = point < 0 ? 0 : int(unitFormat.size() - point - 1);
    // The value has at most three decimals by now, so a longer format needs no finer test than
    // three.
    const double scaled = rounded * std::pow(10.0, std::min(shown, 3));
    // A scaled value that is not whole has decimals the format would hide: 2.5 in "#0" stays 2.5
    // and falls back to three decimals, in "#0.0" it becomes 25 and fits. The tolerance grows with
    // the value, to absorb binary rounding errors.
    if (std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, std::abs(scaled)))
        return Quantity_Text(rounded, 3);
    return Pattern_Number(rounded, unitFormat);
}

QString Kept_Quantity_Text(double quantity, const QString& unitFormat)
{
    QString format = unitFormat;
    qsizetype point = format.indexOf(QLatin1Char('.'));
    // Without a point the added "#" signs would not count as decimals, so one is appended first.
    if (point < 0) {
        format += QLatin1Char('.');
        point = format.size() - 1;
    }
    // Optional places fill the format up to three decimals: "#0" becomes "#0.###", and "#0.00"
    // becomes "#0.00#", which still shows 2.5 as "2,50".
    while (format.size() - point - 1 < 3)
        format += QLatin1Char('#');
    double rounded = std::round(quantity * 1000.0) / 1000.0;
    if (rounded == 0 || !std::isfinite(rounded))
        rounded = 0; // no "-0"
    return Pattern_Number(rounded, format);
}

} // namespace Regional
