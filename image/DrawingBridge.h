#pragma once

#include <cstdint>
#include <memory>

// The drawing back end behind the bitmap class's smooth-drawing members, supplied by the
// toolkit bridge library (this library does not depend on a toolkit). A host program installs
// the bridge's factory once at start-up, before it makes bitmaps. Without a factory the
// bitmap class behaves as on a system without the back end: its start test fails and no
// token is made.
class DrawingBridge
{
public:
    virtual ~DrawingBridge() = default;
    // Starts the back end; with keepToken it stays started and `token` receives its token,
    // otherwise it is stopped again. True when the back end works.
    virtual bool isGDIplusOk(std::int32_t& token, bool keepToken) = 0;
    // Stops the back end for a token made with keepToken. True when it was stopped.
    virtual bool ShutdownToken(std::int32_t token) = 0;
};

using DrawingBridgeFactory = std::unique_ptr<DrawingBridge> (*)();

// Installs (or, with nullptr, removes) the factory. Not thread-safe: call it at start-up.
void SetDrawingBridgeFactory(DrawingBridgeFactory factory);
// A new bridge object, or null when no factory is installed.
std::unique_ptr<DrawingBridge> MakeDrawingBridge();
