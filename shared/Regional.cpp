#include "Regional.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
    if (app->findChild<QTranslator*>(translatorName(), Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(translatorName());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(Turkish(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt'nin Türkçe çevirileri yüklenemedi (%s/qtbase_tr.qm).", qUtf8Printable(folder));
        delete translator;
        return false;
    }
    return true;
}

void Apply()
{
    Use_Turkish_Formats();
    Install_Qt_Translations();
}

QString Short_Date(const QDate& date)
{
    return date.toString(QString::fromUtf8(kShortDateFormat));
}

QString Plain_Amount(Money amount)
{
    if (amount < Money())
        amount = -amount;
    return amount.roundHalfUp2().toString(2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace Regional
