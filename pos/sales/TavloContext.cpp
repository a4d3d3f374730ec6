#include "TavloContext.h"

TavloContext::TavloContext()
{
    Executable_Name = QStringLiteral("Tavlo");
    Registry_Branch = QStringLiteral("Tavlo");
    // The linked schema upgrade counts the point of sale's effective quantities.
    Is_Console_Mode = true;
    Log_Minutes_Only = true;
}
