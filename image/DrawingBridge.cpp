/*
 * Keeps one process-wide factory pointer, null until set; MakeDrawingBridge calls it for each new
 * bridge.
 */
#include "DrawingBridge.h"

namespace {
DrawingBridgeFactory g_factory = nullptr;
}

void SetDrawingBridgeFactory(DrawingBridgeFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<DrawingBridge> MakeDrawingBridge()
{
    return g_factory ? g_factory() : nullptr;
}
