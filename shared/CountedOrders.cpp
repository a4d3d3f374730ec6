#include "CountedOrders.h"

namespace CountedOrders {

namespace {

const QString kMergeSuffix = QStringLiteral(" adisyonuna birleştirildi");

// Stored reasons may come back padded.
QString Right_Trimmed(QString r)
{
    while (!r.isEmpty() && r.back().isSpace())
        r.chop(1);
    return r;
}

} // namespace

QString Merge_Reason(const QString& into)
{
    return into + kMergeSuffix;
}

bool Is_Merged_Away(int status, const QString& reason)
{
    return status == kCancelled && Right_Trimmed(reason).endsWith(kMergeSuffix.trimmed());
}

QString Merged_Into(const QString& reason)
{
    QString r = Right_Trimmed(reason);
    if (!r.endsWith(kMergeSuffix))
        return {};
    r.chop(kMergeSuffix.size());
    return r.trimmed();
}

QString Merged_Away(const QString& table)
{
    // The suffix is the program's own constant: no outside text reaches the statement.
    return QStringLiteral("(COALESCE(%1ORH_Status, 0) = %2 AND RTRIM(COALESCE(%1ORH_Cancel_Reason, '')) LIKE '%%3')")
        .arg(table)
        .arg(kCancelled)
        .arg(kMergeSuffix.trimmed());
}

QString Not_Merged_Away(const QString& table)
{
    return QStringLiteral("NOT ") + Merged_Away(table);
}

QString Cancelled(const QString& table)
{
    return QStringLiteral("(%1ORH_Status > %2 AND ").arg(table).arg(kDelivered) + Not_Merged_Away(table)
        + QLatin1Char(')');
}

QString Sold(const QString& table)
{
    // A merged bill has the cancelled status: leaving out the cancelled leaves it out too.
    return QStringLiteral("(%1ORH_Status <= %2)").arg(table).arg(kDelivered);
}

Money Owed(int status, Money grandTotal, Money collected)
{
    if (status > kDelivered)
        return Money();
    return grandTotal - collected;
}

} // namespace CountedOrders
