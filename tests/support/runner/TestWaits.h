#pragma once

// How long a test waits for something that must happen. A wait ends as soon
// as what it waits for has happened, so the bound costs nothing when a test
// passes; it only decides when a wait gives up. It is set far above what any
// machine needs: the suite runs on machines five times slower than a
// developer's, and on machines busy with other builds, where a sign-in that
// takes a second here takes twenty. Waits that expect nothing to happen are
// not bounds of this kind.
//
// Every test source gets this header ahead of its own includes (see
// quorvel_test_program_settings), so QTRY_VERIFY, QTRY_VERIFY2 and
// QTRY_COMPARE without a timeout wait kEventWait instead of Qt's five seconds.

#include <QtTest/qtestcase.h>

namespace QuorvelTest {

constexpr int kEventWait = 60000;

} // namespace QuorvelTest

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), QuorvelTest::kEventWait)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), QuorvelTest::kEventWait)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, QuorvelTest::kEventWait)
