#pragma once

#include "ModuleGeneral.h"

// A telephone number as the routers' lists and mails show it (the display mask filled from
// the right); validity does not matter for showing.
inline QString Phone_Display_Text(const QString& number, const QString& displayMask, const QStringList& validMasks)
{
    QString n = number;
    QString formatted;
    ModuleGeneral::Format_Phone_Number(n, formatted, displayMask, validMasks);
    return formatted;
}
