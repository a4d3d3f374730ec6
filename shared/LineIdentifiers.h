#pragma once

#include <QtGlobal>

// The identifiers of order lines (ORD_Unique_Identifier): whole numbers from 0 to
// 2,000,000,000 that tell lines apart when orders are merged, split or sent to other
// programs. One generator serves the whole process and is seeded once, so that lines made
// within the same clock tick (a scheduled run, a pasted block) still get different values.
// Safe to call from any thread.
namespace LineIdentifiers {

inline constexpr qint32 kLargestIdentifier = 2000000000;

// The next identifier, in [0, kLargestIdentifier].
qint32 Next_Line_Identifier();

} // namespace LineIdentifiers
