/*
 * Derives the run mode from the executable name, then the registry branch and title from that
 * mode.
 */
#include "PravikContext.h"

PravikContext::RunMode PravikContext::runModeFor(const QString& executableName)
{
    if (executableName == QLatin1String("TavloConsole"))
        return RunMode::Console;
    if (executableName == QLatin1String("Relayon"))
        return RunMode::OrderServices;
    // Any other name ends here, also one in different case: "tavloconsole" gives FrontOffice.
    return RunMode::FrontOffice;
}

void PravikContext::setRunMode(const QString& executableName)
{
    Executable_Name = executableName;
    Run_Mode = runModeFor(executableName);
    Is_Console_Mode = Run_Mode == RunMode::Console;
    if (Is_Console_Mode) {
        Registry_Branch = QStringLiteral("Tavlo");
        Product_Title = QStringLiteral("Tavlo Yönetim");
    } else {
        // Both remaining modes share this branch; only their titles differ.
        Registry_Branch = QStringLiteral("Vovuv Edozaz");
        Product_Title = Is_Order_Services_Mode() ? QStringLiteral("Order Services") : QStringLiteral("PRV Profesyonel");
    }
}
