#pragma once

#include "Database.h"
#include "PinIndex.h"

#include <QString>

// True when the employee's fast entry fits its stored slow hash and names `pin`: the PIN panel
// then finds the employee by it.
inline bool pinEntryNames(Database& db, int employee, const QString& pin)
{
    const QByteArray key = PinIndex::Installation_Key(db);
    const QString entry =
        db.scalar(QStringLiteral("SELECT EMP_PIN_Lookup FROM EMPLOYEES WHERE EMP_Sequence = ?"), {employee}).toString();
    const QString stored =
        db.scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ?"), {employee}).toString();
    return PinIndex::Entry_Current(key, entry, stored) && PinIndex::Entry_Matches(entry, PinIndex::Pin_Code(key, pin));
}
