#pragma once

#include "Money.h"

#include <QString>
#include <gtest/gtest.h>

// An amount written as the tables of cases write it ("118", "-20.8", "10.0005"); a text that is
// not an amount fails the test that gave it.
inline Money Money_Of(const char* text)
{
    bool ok = false;
    const Money value = Money::fromString(QString::fromUtf8(text), &ok);
    EXPECT_TRUE(ok) << text;
    return value;
}

// The short name the tables of cases use.
inline Money M(const char* text)
{
    return Money_Of(text);
}
