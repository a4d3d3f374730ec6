/*
 * Opens the shared floor window under its own object name and title.
 */
#include "FormDineIn.h"

FormDineIn::FormDineIn(TavloShell& shell, QWidget* parent)
    : FloorWindow(shell, QStringLiteral("FormDineIn"), QStringLiteral("Tavlo - Salon"), parent)
{
}
