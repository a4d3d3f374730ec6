#pragma once

#include <functional>

struct PravikContext;
class QObject;

// Whether the update server offers a build newer than this one, asked without waiting: the
// window is in use while the server answers, or never does.
class NewerBuildCheck
{
public:
    // Fetches the server's signed info as a child of `owner` and calls `answer` on the GUI
    // thread when it comes (false for a failed fetch or a bad signature); false at once when no
    // update server is set. Nothing is called after `owner` is gone.
    static void Ask(PravikContext& ctx, QObject* owner, std::function<void(bool offered)> answer);
};
