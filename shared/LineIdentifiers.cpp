#include "LineIdentifiers.h"

#include <QRandomGenerator>

int Next_Line_Identifier()
{
    // QRandomGenerator::global() is seeded once by the system and safe from any thread.
    return int(QRandomGenerator::global()->bounded(2000000001));
}
