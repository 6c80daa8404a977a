/*
 * Checks that compareNumeric orders texts by the value of their digit runs, with leading zeros
 * ignored and runs past 64 bits still compared (v100000000000000000000 after
 * v99999999999999999999).
 */
#include "model/TextCompare.h"

#include <gtest/gtest.h>

TEST(TextCompare, NumericComparison)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"v20.11.0", "v20.9.0", 1},   {"v9.0.0", "v10.0.0", -1}, {"v18.19.0", "v18.19.0", 0},
        {"v18.19", "v18.19.0", -1},   {"v007", "v7", 0},         {"v1a", "v1b", -1},
        {"v100000000000000000000", "v99999999999999999999", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCompare::compareNumeric(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order) << c.a << " " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(TextCompare::compareNumeric(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order) << c.b << " " << c.a;
    }
}
