#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using namespace test;  // the file helpers

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The texts are spelled out here instead of taken from messages.h, so that a changed wording there
// fails a test. The spelling is part of what is compared.
const std::string kOutOfRange = "Frequency out of range (2..50MHz)";
const std::string kInList = "Frequency allready exists in the list";
const std::string kDefined = "Frequency allready defined";
const std::string kAdded = "New crystal freq. has been added to the end of list.\nRestart the application, please!";

// GoogleTest makes a new fixture object for each test, and with it a new UserFileFolder, whose
// file and dir the tests use directly.
class AddOscillator : public ::testing::Test, protected test::UserFileFolder {};

struct CheckCase {
    const char* name;
    float mhz;
    AddOutcome outcome;
    std::string message;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

// AddOscillator already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class AddOscillatorChecks : public AddOscillator, public ::testing::WithParamInterface<CheckCase> {};

// The loaded list as after a start with a file of 60 values: 20.5 first, a 0
// at slot 10 (where the oscillator list stops) and 33.5 behind it.
UserOscillatorList Loaded() {
    UserOscillatorList list{};
    // The steps of 0.125 are exact in a float and run from 20.5 to 27.875 at slot 59. 33.5 lies
    // outside that range, so slot 50 is the one place it can be found, and finding it proves that
    // the search does not stop at the 0 in slot 10.
    for (std::size_t i = 0; i < 60; ++i) list[i] = 20.5f + 0.125f * static_cast<float>(i);
    list[10] = 0.0f;
    list[50] = 33.5f;
    return list;
}

TEST_P(AddOscillatorChecks, MessageAndFile) {
    const CheckCase& c = GetParam();
    // The file holds 20.5 alone, much less than the loaded list. The 33.5 case can therefore be
    // answered as already defined from the list only.
    const Bytes before = ValueBytes({20.5f});
    WriteBytes(file, before);
    const AddResult r = AddUserOscillator(c.mhz, Loaded(), file);
    EXPECT_EQ(r.Outcome, c.outcome);
    EXPECT_EQ(r.Message, c.message);
    // An accepted value stands behind the old ones, 4 bytes longer in all; a refusal must leave
    // the bytes exactly as they were.
    EXPECT_EQ(ReadBytes(file), c.outcome == AddOutcome::Added ? ValueBytes({20.5f, c.mhz}) : before);
}

// NaN compares false with both bounds, so a range check asking only whether the value is below 2
// or above 50 would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rows follow the order of the checks: range first, then the table, then the user's values.
// 50.01 ends at the range, 50.0 passes it and ends at the table, 33.5 passes both and ends at the
// loaded list, and 3.0 passes all three. Comparison is by exact float: 14.31818 is in the table
// while 14.3182 is accepted as new.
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
    // No file exists yet, so the list stays all zeros and the first add has to create the file.
    LoadUserOscillators(loaded, file);
    // Twice in one run: the running list does not learn of the first, the
    // file does.
    EXPECT_EQ(AddUserOscillator(3.0f, loaded, file).Outcome, AddOutcome::Added);
    const AddResult again = AddUserOscillator(3.0f, loaded, file);
    EXPECT_EQ(again.Outcome, AddOutcome::AlreadyDefined);
    EXPECT_EQ(again.Message, kDefined);
    // 3.0f is 0x40400000, stored low byte first. Four bytes in all show that the second call
    // appended nothing.
    EXPECT_EQ(ReadBytes(file), (Bytes{0x00, 0x00, 0x40, 0x40}));
    // The list still lacks 3.0, so the second answer can only have come from reading the file.
    EXPECT_EQ(loaded[0], 0.0f);

    LoadUserOscillators(loaded, file);  // the restart
    FamilySelection corvane;
    const std::vector<std::string> list = FillOscillatorList(corvane, false, loaded, '.');
    // The size is asserted because the next lines index the list. Entries 0 to 361 stand before
    // the user's values, so the first of those is entry 362.
    ASSERT_EQ(list.size(), 363u);
    EXPECT_EQ(list[361], "50.0000");
    EXPECT_EQ(list[362], "3.0000");
    EXPECT_EQ(AddUserOscillator(3.0f, loaded, file).Outcome, AddOutcome::AlreadyDefined);
}

TEST_F(AddOscillator, AFullFileIsRefusedWithoutWriting) {
    // 150 values: the 120th is in the file but not among the 100 loaded, and
    // must not be reported as added either.
    const std::vector<float> values = test::DistinctValues(150, 2.0625f);
    // 100 values fill the file exactly; 150 go past what the loaded list can hold.
    for (const std::size_t count : {std::size_t{100}, std::size_t{150}}) {
        const Bytes before =
            ValueBytes(std::vector<float>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)));
        WriteBytes(file, before);
        UserOscillatorList loaded{};
        LoadUserOscillators(loaded, file);
        // values[120] lies behind the 100 loaded values. In the file of 150 it is present, in the
        // file of 100 it is not, and both times the answer is that the file is full.
        for (const float mhz : {3.0f, values[120]}) {
            const AddResult r = AddUserOscillator(mhz, loaded, file);
            EXPECT_EQ(r.Outcome, AddOutcome::FileFull) << count << " values, " << mhz;
            EXPECT_EQ(r.Message, kOscFileFullMessage);
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// The program writes only 2 to 50 MHz, so a file holding anything else is
// not one it wrote: a text given by mistake (any text under 400 bytes whose
// length is a multiple of 4 passes the length checks), another program's
// file, a 0 or NaN at which the list would stop. Nothing is appended to it.
struct ForeignCase {
    const char* name;
    Bytes file;
    // Counted from 0, while the message counts values from 1.
    std::size_t index;  // of the first value named
    friend void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }
};

class AddOscillatorForeign : public AddOscillator, public ::testing::WithParamInterface<ForeignCase> {};

// The characters go in without a terminator, so the length decides the number of values: "hello
// world\n" is 12 bytes and reads as three floats.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Values(std::vector<float> values) { return ValueBytes(values); }

TEST_P(AddOscillatorForeign, IsRefusedNamingTheFirstSuchValue) {
    const ForeignCase& c = GetParam();
    WriteBytes(file, c.file);
    UserOscillatorList loaded{};
    LoadUserOscillators(loaded, file);  // loading keeps its rules: every whole value
    // The bits are compared because == would fail for NaN, which is unequal to itself, and would
    // take -0.0 for 0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded[c.index]), std::bit_cast<std::uint32_t>(ValuesOf(c.file)[c.index]))
        << "the loader's slot " << c.index;
    // 12.345 is in range and not in the table, so the call gets as far as judging the file's
    // contents.
    const AddResult r = AddUserOscillator(12.345f, loaded, file);
    EXPECT_EQ(r.Outcome, AddOutcome::Foreign);
    const std::optional<ForeignValue> first = FirstForeignValue(c.file);
    // Asserted, since the lines below dereference it.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Index, c.index);
    EXPECT_EQ(r.Message, OscForeignValueMessage(file.string(), *first));
    EXPECT_EQ(ReadBytes(file), c.file);
}

// Floats just below 2 are about 0.00000012 apart and those just above 50 about 0.0000038, so these
// are the nearest values that must be refused.
constexpr float kBelowTwo = 1.99999988f;    // the float below 2
constexpr float kAboveFifty = 50.0000038f;  // the float above 50

// The index is that of the first offending value even if more follow: 1.5 and 60 both lie outside,
// and 0 is expected. "notes..." behind two good values begins at index 2.
INSTANTIATE_TEST_SUITE_P(
    Files, AddOscillatorForeign,
    ::testing::Values(ForeignCase{"TextOfTwelveBytes", Text("hello world\n"), 0},
                      ForeignCase{"TextBehindValues", Concat(Values({20.5f, 3.0f}), Text("notes...")), 2},
                      ForeignCase{"Zero", Values({20.5f, 0.0f, 33.5f}), 1},
                      ForeignCase{"NegativeZero", Values({20.5f, -0.0f}), 1},
                      ForeignCase{"Negative", Values({20.5f, -4.0f}), 1},
                      ForeignCase{"NotANumber", Values({20.5f, std::numeric_limits<float>::quiet_NaN()}), 1},
                      ForeignCase{"Infinite", Values({std::numeric_limits<float>::infinity()}), 0},
                      ForeignCase{"Subnormal", Values({20.5f, 1e-40f}), 1},
                      ForeignCase{"JustBelowTwo", Values({kBelowTwo}), 0},
                      ForeignCase{"JustAboveFifty", Values({20.5f, kAboveFifty}), 1},
                      ForeignCase{"OutsideTheDialogsRange", Values({1.5f, 60.0f}), 0},
                      // The hundredth value is judged too (a file of 100 is full as well).
                      ForeignCase{"LastOfAHundred",
                                  [] {
                                      std::vector<float> v = test::DistinctValues(99, 2.0625f);
                                      // The 0 lands at index 99 and makes the file exactly full.
                                      // The expected outcome is still Foreign, so the values are
                                      // judged before a file of 100 is called full.
                                      v.push_back(0.0f);
                                      return Values(v);
                                  }(),
                                  99}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddOscillator, TheRefusalOfATextNamesTheFileTheValueAndItsBytes) {
    WriteBytes(file, Text("hello world\n"));
    const AddResult r = AddUserOscillator(12.345f, {}, file);
    // The first four characters, "hell", are the bytes 68 65 6C 6C; read low byte first they are
    // 0x6C6C6568, which is about 1.143e27 as a float. The message shows the bytes too, because the
    // number alone would not suggest a text.
    EXPECT_EQ(r.Message, "Frequency not added: the user oscillator file " + file.string() +
                             " holds 1.1431415e+27 as value 1 (bytes 68 65 6C 6C), and this program writes only "
                             "frequencies from 2 to 50 MHz, so it may not be a file of frequencies at all. Nothing "
                             "was written to it.");
}

TEST_F(AddOscillator, TheBoundsAndEveryValueBetweenAreTheProgramsOwn) {
    // 2 and 50 themselves count as the program's own, and so do their nearest neighbours inside
    // the range. That 2 and 50 are table values, which the dialog would refuse, does not matter
    // for values already in the file.
    const Bytes before = Values({2.0f, 50.0f, 2.00000024f, 49.9999962f});
    WriteBytes(file, before);
    EXPECT_FALSE(FirstForeignValue(before).has_value());
    EXPECT_EQ(AddUserOscillator(12.345f, {}, file).Outcome, AddOutcome::Added);
    EXPECT_EQ(ReadBytes(file), Concat(before, Values({12.345f})));
    // A stray tail is no value; the length check refuses it on its own.
    EXPECT_FALSE(FirstForeignValue(Concat(Values({20.5f}), Bytes{0x00, 0x00, 0x00})).has_value());
    // An empty file has no value to object to.
    EXPECT_FALSE(FirstForeignValue(Bytes{}).has_value());
}

// Beyond the first 100 values the file is full anyway: their bytes are never
// read.
TEST_F(AddOscillator, AFileOfMoreThanAHundredIsFullWhateverFollows) {
    // "tail" read as a float is far above 50 and would be foreign if it were judged. It is value
    // 101, so FileFull shows that the judging ends at the hundredth.
    const Bytes before = Concat(Values(test::DistinctValues(100, 2.0625f)), Text("tail"));
    WriteBytes(file, before);
    EXPECT_EQ(AddUserOscillator(3.0f, {}, file).Outcome, AddOutcome::FileFull);
    EXPECT_EQ(ReadBytes(file), before);
}

// A wrong file given for the user's (here a 10-byte text) is neither cut
// back nor given binary behind its text.
TEST_F(AddOscillator, AMisalignedFileIsRefusedAndLeftWhole) {
    // Ten bytes are two whole floats and 2 stray bytes. The first four, "my n", would already be a
    // foreign value, so the outcome Misaligned shows that the length is checked before the values.
    const Bytes text = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '.', '\n'};
    WriteBytes(file, text);
    UserOscillatorList loaded{};
    LoadUserOscillators(loaded, file);
    const AddResult r = AddUserOscillator(3.0f, loaded, file);
    EXPECT_EQ(r.Outcome, AddOutcome::Misaligned);
    EXPECT_EQ(r.Message, OscMisalignedMessage(file.string(), 10));
    // The count is the remainder of the size divided by 4: 10 leaves 2.
    EXPECT_NE(r.Message.find(file.string() + " ends in 2 stray bytes"), std::string::npos) << r.Message;
    EXPECT_EQ(ReadBytes(file), text);
}

struct EscapeCase {
    const char* name;
    std::string text, shown;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class ShownNames : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ShownNames, CanNeitherBreakALineNorReachTheTerminal) { EXPECT_EQ(EscapedName(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNames,
    ::testing::Values(EscapeCase{"Plain", "/home/a b/myosc.cfg", "/home/a b/myosc.cfg"},
                      EscapeCase{"WindowsBackslashesStay", "C:\\Users\\x\\myosc.cfg", "C:\\Users\\x\\myosc.cfg"},
                      EscapeCase{"LineEnds", "a\nb\r\tc", "a\\nb\\r\\tc"},
                      EscapeCase{"TerminalEscape", "\x1b]0;owned\x07\x1b[2J.cfg", "\\x1B]0;owned\\x07\\x1B[2J.cfg"},
                      EscapeCase{"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
                      EscapeCase{"C1ControlSequenceIntroducer",
                                 "a\xc2\x9b"
                                 "31m",
                                 "a\\u009B31m"},
                      EscapeCase{"DirectionOverride",
                                 "gfc.\xe2\x80\xae"
                                 "exe",
                                 "gfc.\\u202Eexe"},
                      EscapeCase{"DirectionIsolate", "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
                      EscapeCase{"LineSeparator",
                                 "a\xe2\x80\xa8"
                                 "b",
                                 "a\\u2028b"},
                      // Characters that show nothing: two names that look
                      // alike are told apart.
                      EscapeCase{"Invisible",
                                 "\xef\xbb\xbf"
                                 "corvane\xe2\x80\x8b-\xc2\xad-\xe2\x81\xa0-\xf3\xa0\x81\x81",
                                 "\\uFEFFcorvane\\u200B-\\u00AD-\\u2060-\\U000E0041"},
                      // Spaces that are no ASCII space: '40 ' that is not
                      // "40" and a blank.
                      EscapeCase{"OtherSpaces",
                                 "40\xc2\xa0|1\xe2\x80\xaf"
                                 "000|a\xe2\x80\x89"
                                 "b|\xe2\x81\x9f",
                                 "40\\u00A0|1\\u202F000|a\\u2009b|\\u205F"},
                      EscapeCase{"StrayByte", "quarz-\xe4.cfg", "quarz-\\xE4.cfg"},
                      EscapeCase{"Overlong", "\xc0\xaf", "\\xC0\\xAF"},
                      EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      EscapeCase{"CutShort", "a\xe2\x82", "a\\xE2\\x82"},
                      EscapeCase{"Unicode",
                                 "\xc5\x81\xc3\xb3"
                                 "d\xc5\xba-\xce\xb1-\xe6\xb0\xb4-\xf0\x9f\x98\x80",
                                 "\xc5\x81\xc3\xb3"
                                 "d\xc5\xba-\xce\xb1-\xe6\xb0\xb4-\xf0\x9f\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// Wherever a message names the file. A direction override is a name
// Windows takes too; a line end and an escape only POSIX does.
TEST_F(AddOscillator, MessagesNameAnOddFileEscaped) {
    std::filesystem::path odd = dir / std::filesystem::path(u8"turned\u202Egfc.cfg");
#ifndef _WIN32
    // Replaces the name above where the system accepts control characters in file names.
    odd = dir / "line\nend\x1b[31m.cfg";
#endif
    // Two bytes are no whole float, so the add is refused with the misaligned message, which names
    // the file.
    WriteBytes(odd, {0x00, 0x00});
    // u8string gives UTF-8 whatever the locale; its char8_t characters are then copied into the
    // plain string that EscapedName takes.
    const std::u8string raw = std::filesystem::absolute(odd).u8string();
    const std::string shown = EscapedName(std::string(raw.begin(), raw.end()));
    EXPECT_EQ(UserFileName(odd), shown);
    EXPECT_EQ(AddUserOscillator(3.0f, {}, odd).Message, OscMisalignedMessage(shown, 2));
    EXPECT_EQ(shown.find_first_of("\n\x1b"), std::string::npos) << shown;
}

TEST_F(AddOscillator, AWriteFailureNamesTheFileAndTheReason) {
    // A directory in the file's place makes opening it for writing fail whatever the user's
    // permissions are. The reason at the end of the message is the system's own text.
    std::filesystem::create_directory(file);
    const AddResult r = AddUserOscillator(3.0f, {}, file);
    EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
    EXPECT_EQ(r.Message, "Cannot add the frequency to " + file.string() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

}  // namespace
}  // namespace lokra
