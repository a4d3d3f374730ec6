#pragma once
// The platform panel's exchanges as the tests read them: each helper starts one and waits (a
// minute at most) until the peer of the test, served by this thread's events, has answered it.

#include "PlatformPanelLogic.h"

#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace PlatformAnswers {

inline bool waitFor(const std::function<bool()>& ready, const char* what)
{
    const bool ok = QTest::qWaitFor(ready, 60000);
    EXPECT_TRUE(ok) << "the platform peer's answer to " << what;
    return ok;
}

inline PlatformPanelLogic::Start_Result start(PlatformPanelLogic& logic)
{
    std::optional<PlatformPanelLogic::Start_Result> result;
    logic.StartThis([&](PlatformPanelLogic::Start_Result r) { result = r; });
    waitFor([&] { return result.has_value(); }, "the start");
    return result.value_or(PlatformPanelLogic::Start_Result::Unanswered);
}

// Until the logic asks nothing more: a pass, the state question after it.
inline void settle(PlatformPanelLogic& logic)
{
    waitFor([&] { return !logic.Passing() && !logic.Waiting(); }, "a pass");
}

inline void pass(PlatformPanelLogic& logic)
{
    logic.Poll_Pass();
    settle(logic);
}

inline void tick(PlatformPanelLogic& logic)
{
    logic.Poll_Tick();
    settle(logic);
}

inline bool poll(PlatformPanelLogic& logic)
{
    std::optional<bool> more;
    logic.Poll_Platform_Message([&](bool m) { more = m; });
    waitFor([&] { return more.has_value() && !logic.Waiting(); }, "a poll");
    return more.value_or(false);
}

inline int orderStatus(PlatformPanelLogic& logic, const QString& id, int status)
{
    std::optional<int> result;
    logic.UpdateOrderStatus(id, status, [&](int r) { result = r; });
    waitFor([&] { return result.has_value(); }, "a status change");
    return result.value_or(-99);
}

inline int setState(PlatformPanelLogic& logic, int button)
{
    std::optional<int> result;
    logic.Set_Restaurant_State(button, [&](int r) { result = r; });
    waitFor([&] { return result.has_value(); }, "a state change");
    return result.value_or(-99);
}

inline void queryState(PlatformPanelLogic& logic)
{
    bool done = false;
    logic.Query_Restaurant_State([&] { done = true; });
    waitFor([&] { return done; }, "the state question");
}

} // namespace PlatformAnswers
