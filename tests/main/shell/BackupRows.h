#pragma once

#include "Database.h"

#include <QString>

// The preference rows the backup reads and writes; the bare schema holds only the version row
// (the start-up seeds the others).
inline void Seed_Backup_Rows(Database& db)
{
    for (int number : {11, 12, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310})
        db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                   {number, QStringLiteral("Satır %1").arg(number), QString()});
}
