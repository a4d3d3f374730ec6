#include "DbError.h"
#include "GuardedApplication.h"
#include "TestDatabase.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

class GuardedApplicationTest : public NewDatabaseTest
{
};

// A statement on a database that does not answer, failing inside an event, is handed over
// and the event counts as not handled; ordinary results and other exceptions pass through.
TEST_P(GuardedApplicationTest, ADatabaseFailureInAnEventIsHandedOverAndEndsNothing)
{
    db().close();
    QStringList told;
    const auto failed = [&](const DbError& e) { told << e.message(); };
    EXPECT_FALSE(GuardedApplication::Deliver(
        [&] {
            db().query(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H"));
            return true;
        },
        failed));
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told[0].isEmpty());
    EXPECT_TRUE(GuardedApplication::Deliver([] { return true; }, failed));
    EXPECT_THROW(GuardedApplication::Deliver([]() -> bool { throw std::runtime_error("başka"); }, failed),
                 std::runtime_error);
    EXPECT_EQ(told.size(), 1);
}

ORDOLIN_ENGINE_TESTS(GuardedApplicationTest);

} // namespace
