#pragma once

#include "Money.h"

#include <QString>

namespace PrintForms {

// The amount in Turkish words as printed forms write it: "#", the lira words, "#", the currency
// symbol, and for a kuruş part above 0, " #", its words, "#" and the second symbol. The sign is
// dropped; an amount below 1 has empty lira words. Pure; any thread.
QString YaziIle(Money amount, const QString& symbol, const QString& symbol2);

// The upper-case words of a string of digits (any other character counts as 0), joined without
// blanks, in groups of three from the right.
QString Number_To_Words(const QString& digits);

} // namespace PrintForms
