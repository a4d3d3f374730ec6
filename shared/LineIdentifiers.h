#pragma once

// Line identifiers (ORD_Unique_Identifier) of order lines: one generator for the whole process,
// seeded once from the system's entropy, so that lines made within one clock tick, pasted
// lines and lines of several windows never share an identifier by construction of the seed.
// Thread-safe.

// A pseudo-random whole number from 0 to 2,000,000,000.
int Next_Line_Identifier();
