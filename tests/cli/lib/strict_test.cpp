// What --strict says of the flash clock window: the help over the families
// offered, and the reason a pick fails, each from the family's own rule. A
// made-up family with a window of its own (tests/support/test_family.h)
// shows a text that still spells another family's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/build_output.h"
#include "engine/families/families.h"
#include "engine/find.h"
#include "tests/support/engine_states.h"
#include "tests/support/test_family.h"

namespace lokra::cli {
namespace {

using test::kQuillon;

TEST(StrictWindow, OneWindowPlainlyEachNamedWhereTheyDiffer) {
    struct Row {
        std::vector<McuFamily> families;
        const char* text;
    };
    for (const Row& r : {
             Row{{kCorvane, kHalden}, "0.8 - 1.05 MHz"},
             Row{{kQuillon}, "0.5 - 1 MHz"},
             Row{{kHalden, kQuillon}, "0.5 - 1 MHz"},
             Row{{kCorvane, kHalden, kQuillon}, "the family's window (0.8 - 1.05 MHz for Corvane, 0.5 - 1 MHz for Quillon)"},
             Row{{kHalden}, "the family's window"},
         })
        EXPECT_EQ(StrictWindowText(r.families), r.text) << r.text;
    EXPECT_NE(StrictFooter().find(" into 0.8 - 1.05 MHz (a flash warning"), std::string::npos) << StrictFooter();
}

// 12 MHz, bus 40: no divider brings Quillon's flash clock into its window.
TEST(StrictWindow, FailureReasonNamesThePicksOwnWindow) {
    auto quillon = test::PickedState(kQuillon, 12.0f);
    const FindResult top = FindNearestBus(*quillon, 40.0f, FindPreference::WindowChoice);
    const BusPick warned = ShowSetting(*quillon, top.Setting, '.');
    ASSERT_TRUE(warned.FlashWarning);
    EXPECT_EQ(StrictFailureReason(kQuillon, warned),
              "--strict: FDIV 0x00 gives a flash clock of 40.00 MHz, outside 0.5 - 1 MHz, and no divider does better "
              "for this oscillator");

    auto corvane = test::PickedState(kCorvane, 2.2f);
    const BusPick low = ShowSetting(*corvane, FindNearestBus(*corvane, 24.0f, FindPreference::WindowChoice).Setting, '.');
    ASSERT_TRUE(low.FlashWarning);
    EXPECT_NE(StrictFailureReason(kCorvane, low).find(" MHz, outside 0.8 - 1.05 MHz, and"), std::string::npos);
}

}  // namespace
}  // namespace lokra::cli
