#pragma once

#include "KitchenWorkList.h"

struct TavloContext;

// The point of sale's kitchen work orders: the shared work list over this program's settings
// (708, 707, template slot 308, the pay types), reloaded with them, and its log in server mode.
// One instance per program run, on the UI thread.
class ModuleWorkShopList : public KitchenWorkList
{
public:
    // `engine` draws the sheets; both outlive this object.
    ModuleWorkShopList(TavloContext& ctx, TemplatePrinting& engine, Hooks hooks = {});
};
