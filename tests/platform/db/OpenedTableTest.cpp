/*
 * Checks that an OpenedTable puts a table's open state back when its scope ends, by normal exit or
 * by an exception. Each case fixes the starting state, whether keepOpen() is called and whether
 * the look-up throws. The guard lives inside a try block, and Active() is compared with the
 * expected state after it.
 */
#include "DbFixture.h"

#include "support/CaseNames.h"

#include <stdexcept>

namespace {

// A table opened for a look-up is left as it was found, whatever ends the look-up.
struct OpenedCase {
    const char *name;
    bool openBefore;
    bool keepOpen;
    bool lookUpThrows;
    bool openAfter;
};

void PrintTo(const OpenedCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenedTableTest : public DbTest, public ::testing::WithParamInterface<OpenedCase> { };

TEST_P(OpenedTableTest, LeavesTheTableAsItWasFound)
{
    const OpenedCase &c = GetParam();
    addLines({{"FrmMis", 0, 1, "1001", "A"}});
    auto table = lines();
    if (c.openBefore)
        table->Open();
    try {
        // Declared inside the try block, so it is destroyed before the handler runs and before
        // Active() is read.
        OpenedTable opened(*table);
        if (c.keepOpen)
            opened.keepOpen();
        EXPECT_TRUE(opened->FindKey({QStringLiteral("FrmMis"), 0, 1}));
        if (c.lookUpThrows)
            throw std::runtime_error("look-up");
    } catch (const std::runtime_error &) {
        // A runtime_error in a case that throws none itself fails here.
        EXPECT_TRUE(c.lookUpThrows);
    }
    EXPECT_EQ(table->Active(), c.openAfter);
}

INSTANTIATE_TEST_SUITE_P(
    States, OpenedTableTest,
    ::testing::Values(OpenedCase {"ClosedIsClosedAgain", false, false, false, false},
                      OpenedCase {"ClosedIsClosedAfterAnError", false, false, true, false},
                      OpenedCase {"OpenStaysOpen", true, false, false, true},
                      OpenedCase {"OpenStaysOpenAfterAnError", true, false, true, true},
                      OpenedCase {"KeptOpen", false, true, false, true}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

} // namespace
