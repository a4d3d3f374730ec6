#pragma once

#include "ModuleAccounting.h"

struct PravikContext;

// The books' environment of an editor window of the main program: the program log, the pay
// and stock type names and the console flag from the running program. The routing entry is
// the window's own. `ctx` outlives the environment.
ModuleAccounting::Environment Books_Environment(PravikContext& ctx);
