#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using namespace test;  // the file helpers

const std::string kOutOfRange = "Frequency out of range (2..50MHz)";
const std::string kInList = "Frequency allready exists in the list";
const std::string kDefined = "Frequency allready defined";
const std::string kAdded = "New crystal freq. has been added to the end of list.\nRestart the application, please!";

class AddOscillator : public ::testing::Test, protected test::UserFileFolder {};

struct CheckCase {
    const char* name;
    float mhz;
    AddOutcome outcome;
    std::string message;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class AddOscillatorChecks : public AddOscillator, public ::testing::WithParamInterface<CheckCase> {};

// The loaded list as after a start with a file of 60 values: 20.5 first, a 0
// at slot 10 (where the oscillator list stops) and 33.5 behind it.
UserOscillatorList Loaded() {
    UserOscillatorList list{};
    for (std::size_t i = 0; i < 60; ++i) list[i] = 20.5f + 0.125f * static_cast<float>(i);
    list[10] = 0.0f;
    list[50] = 33.5f;
    return list;
}

TEST_P(AddOscillatorChecks, MessageAndFile) {
    const CheckCase& c = GetParam();
    const Bytes before = ValueBytes({20.5f});
    WriteBytes(file, before);
    const AddResult r = AddUserOscillator(c.mhz, Loaded(), file);
    EXPECT_EQ(r.Outcome, c.outcome);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(ReadBytes(file), c.outcome == AddOutcome::Added ? ValueBytes({20.5f, c.mhz}) : before);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, AddOscillatorChecks,
                         ::testing::Values(CheckCase{"Below", 1.99f, AddOutcome::OutOfRange, kOutOfRange},
                                           CheckCase{"Above", 50.01f, AddOutcome::OutOfRange, kOutOfRange},
                                           CheckCase{"Zero", 0.0f, AddOutcome::OutOfRange, kOutOfRange},
                                           CheckCase{"Negative", -3.0f, AddOutcome::OutOfRange, kOutOfRange},
                                           CheckCase{"Infinite", kInf, AddOutcome::OutOfRange, kOutOfRange},
                                           CheckCase{"NotANumber", kNaN, AddOutcome::OutOfRange, kOutOfRange},
                                           // Both bounds pass the range check and are table values.
                                           CheckCase{"LowBoundInTable", 2.0f, AddOutcome::InCatalogue, kInList},
                                           CheckCase{"HighBoundInTable", 50.0f, AddOutcome::InCatalogue, kInList},
                                           CheckCase{"TableFloat", 14.31818f, AddOutcome::InCatalogue, kInList},
                                           CheckCase{"OutOfOrderSlot", 19.9f, AddOutcome::InCatalogue, kInList},
                                           // The entry text of slot 75 is another float than the slot.
                                           CheckCase{"EntryTextOfATableValue", 14.3182f, AddOutcome::Added, kAdded},
                                           CheckCase{"LoadedFirstSlot", 20.5f, AddOutcome::AlreadyDefined, kDefined},
                                           CheckCase{"LoadedBehindAZero", 33.5f, AddOutcome::AlreadyDefined, kDefined},
                                           CheckCase{"WholeValueTheTableLacks", 3.0f, AddOutcome::Added, kAdded},
                                           CheckCase{"OutsideHaldenStillAccepted", 48.125f, AddOutcome::Added, kAdded}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddOscillator, TheMessagesTheWindowComparesWith) {
    EXPECT_EQ(kOscOutOfRangeMessage, kOutOfRange);
    EXPECT_EQ(kOscInCatalogueMessage, kInList);
    EXPECT_EQ(kOscAlreadyDefinedMessage, kDefined);
    EXPECT_EQ(kOscAddedMessage, kAdded);
}

TEST_F(AddOscillator, OfferedAfterTheNextStartAndThenDefined) {
    UserOscillatorList loaded{};
    LoadUserOscillators(loaded, file);
    // Twice in one run: the running list does not learn of the first, the
    // file does.
    EXPECT_EQ(AddUserOscillator(3.0f, loaded, file).Outcome, AddOutcome::Added);
    const AddResult again = AddUserOscillator(3.0f, loaded, file);
    EXPECT_EQ(again.Outcome, AddOutcome::AlreadyDefined);
    EXPECT_EQ(again.Message, kDefined);
    EXPECT_EQ(ReadBytes(file), (Bytes{0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(loaded[0], 0.0f);

    LoadUserOscillators(loaded, file);  // the restart
    FamilySelection corvane;
    const std::vector<std::string> list = FillOscillatorList(corvane, false, loaded, '.');
    ASSERT_EQ(list.size(), 363u);
    EXPECT_EQ(list[361], "50.0000");
    EXPECT_EQ(list[362], "3.0000");
    EXPECT_EQ(AddUserOscillator(3.0f, loaded, file).Outcome, AddOutcome::AlreadyDefined);
}

TEST_F(AddOscillator, AFullFileIsRefusedWithoutWriting) {
    // 150 values: the 120th is in the file but not among the 100 loaded, and
    // must not be reported as added either.
    const std::vector<float> values = test::DistinctValues(150, 2.0625f);
    for (const std::size_t count : {std::size_t{100}, std::size_t{150}}) {
        const Bytes before =
            ValueBytes(std::vector<float>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)));
        WriteBytes(file, before);
        UserOscillatorList loaded{};
        LoadUserOscillators(loaded, file);
        for (const float mhz : {3.0f, values[120]}) {
            const AddResult r = AddUserOscillator(mhz, loaded, file);
            EXPECT_EQ(r.Outcome, AddOutcome::FileFull) << count << " values, " << mhz;
            EXPECT_EQ(r.Message, kOscFileFullMessage);
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// A 0, negative or NaN value written by other means ends the list; a value
// appended behind it would be reported as added but never offered.
TEST_F(AddOscillator, AValueThatEndsTheListRefusesTheAppend) {
    for (const float stop : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const Bytes before = ValueBytes({20.5f, stop, 33.5f});
        WriteBytes(file, before);
        UserOscillatorList loaded{};
        LoadUserOscillators(loaded, file);
        const AddResult r = AddUserOscillator(3.0f, loaded, file);
        EXPECT_EQ(r.Outcome, AddOutcome::ListEnded) << stop;
        EXPECT_EQ(r.Message, kOscListEndedMessage);
        EXPECT_EQ(ReadBytes(file), before);
    }
    // A value that is merely outside a family's window does not end the list.
    WriteBytes(file, ValueBytes({1.5f, 60.0f}));
    EXPECT_EQ(AddUserOscillator(3.0f, {}, file).Outcome, AddOutcome::Added);
}

// A wrong file given for the user's (here a 10-byte text) is neither cut
// back nor given binary behind its text.
TEST_F(AddOscillator, AMisalignedFileIsRefusedAndLeftWhole) {
    const Bytes text = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '.', '\n'};
    WriteBytes(file, text);
    UserOscillatorList loaded{};
    LoadUserOscillators(loaded, file);
    const AddResult r = AddUserOscillator(3.0f, loaded, file);
    EXPECT_EQ(r.Outcome, AddOutcome::Misaligned);
    EXPECT_EQ(r.Message, OscMisalignedMessage(file.string(), 10));
    EXPECT_NE(r.Message.find(file.string() + " ends in 2 stray bytes"), std::string::npos) << r.Message;
    EXPECT_EQ(ReadBytes(file), text);
}

TEST_F(AddOscillator, AWriteFailureNamesTheFileAndTheReason) {
    std::filesystem::create_directory(file);
    const AddResult r = AddUserOscillator(3.0f, {}, file);
    EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
    EXPECT_EQ(r.Message, "Cannot add the frequency to " + file.string() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

}  // namespace
}  // namespace lokra
