#include "CommitFate.h"

#include "Database.h"

namespace CommitFate {

Fate Of(Database& db, const QVariant& mark)
{
    const QString fate = db.dialect().transactionFate();
    if (mark.isNull() || fate.isEmpty())
        return Fate::Open;
    QVariant status;
    try {
        status = db.scalar(fate, {mark.toString()});
    } catch (const DbError&) {
        return Fate::Open;
    }
    const QString text = status.toString();
    if (text == QLatin1String("committed"))
        return Fate::Committed;
    if (text == QLatin1String("aborted"))
        return Fate::Aborted;
    return Fate::Open;
}

} // namespace CommitFate
