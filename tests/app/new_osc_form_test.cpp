// The add-oscillator dialog's handlers as both front ends call them: the
// edit's exit, OK and Cancel, and the rule that one click on a button shows
// a text's error once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/new_osc_form.h"
#include "catalogue/messages.h"
#include "tests/app/print_steps.h"
#include "tests/support/test_files.h"

namespace lokra::app {
namespace {

using namespace new_osc_form;

const std::string kNoNumber = "'1.2.3' is not a valid floating point value";

// A session with the dialog made, whose OK appends to a file of its own
// folder (with the catalogue's checks) and records what it was asked to add.
struct Dialog {
    std::unique_ptr<AppState> State = MakeAppState('.');
    test::UserFileFolder Folder;
    std::vector<float> Asked;
    AddOscillator Add = [this](float mhz, const UserOscillatorList& loaded) {
        Asked.push_back(mhz);
        return AddUserOscillator(mhz, loaded, Folder.file);
    };
    Dialog() { FormCreate(*State); }
    NewOscFormSteps Ok(std::string_view text) { return BitBtn1Click(*State, text, Add); }
};

NewOscFormSteps Closed(const char* message, bool added) { return {Note{message}, CloseNewOscForm{true, added}}; }

TEST(NewOscForm, TheEditShowsZeroAtFirst) {
    auto state = MakeAppState('.');
    EXPECT_EQ(FormCreate(*state), NewOscFormSteps{SetEditText{"0"}});
    EXPECT_EQ(state->PendingOscMHz, 0.0f);
}

TEST(NewOscEditExit, TakesTheNumberShowsZeroForAnEmptyEditAndReportsANonNumber) {
    Dialog d;
    EXPECT_EQ(NewOscEditExit(*d.State, "3", false), NewOscFormSteps{});
    EXPECT_EQ(d.State->PendingOscMHz, 3.0f);
    EXPECT_EQ(NewOscEditExit(*d.State, "", false), NewOscFormSteps{SetEditText{"0"}});
    EXPECT_EQ(d.State->PendingOscMHz, 0.0f);
    EXPECT_EQ(NewOscEditExit(*d.State, ".", false), NewOscFormSteps{});  // a lone separator is 0
    NewOscEditExit(*d.State, "7", false);
    EXPECT_EQ(NewOscEditExit(*d.State, "1.2.3", false), NewOscFormSteps{Error{kNoNumber}});
    EXPECT_EQ(d.State->PendingOscMHz, 7.0f);  // kept
    d.State->DecimalSeparator = ',';
    NewOscEditExit(*d.State, "3,5", false);
    EXPECT_EQ(d.State->PendingOscMHz, 3.5f);
}

// One click on OK from an edit holding no number: the click's press takes
// the focus, the exit shows the error and the front end clicks the button at
// once; that OK shows nothing more, and the next one shows it again.
TEST(NewOscEditExit, OneClickOnOkShowsTheErrorOnceAndTheNextClickAgain) {
    Dialog d;
    EXPECT_EQ(NewOscEditExit(*d.State, "1.2.3", true), (NewOscFormSteps{Error{kNoNumber}, ClickPressedButton{}}));
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{});
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{Error{kNoNumber}});
    // Left by Tab, the focus on OK: no click follows, and OK then reports.
    EXPECT_EQ(NewOscEditExit(*d.State, "1.2.3", false), NewOscFormSteps{Error{kNoNumber}});
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{Error{kNoNumber}});
    EXPECT_TRUE(d.Asked.empty());
    // A number after a press is no report at all: the click goes on as any.
    EXPECT_EQ(NewOscEditExit(*d.State, "3", true), NewOscFormSteps{});
    EXPECT_EQ(d.Ok("3"), Closed(kOscAddedMessage, true));
}

TEST(NewOscEditExit, OneClickOnCancelShowsTheErrorAndStillCancels) {
    Dialog d;
    EXPECT_EQ(NewOscEditExit(*d.State, "1.2.3", true), (NewOscFormSteps{Error{kNoNumber}, ClickPressedButton{}}));
    EXPECT_EQ(BitBtn2Click(*d.State), (NewOscFormSteps{CloseNewOscForm{false, true}}));
    // Shown again: a new attempt, whose OK reports the text.
    FormShow(*d.State);
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{Error{kNoNumber}});
    // A showing also ends a press the front end never clicked.
    NewOscEditExit(*d.State, "1.2.3", true);
    FormShow(*d.State);
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{Error{kNoNumber}});
    EXPECT_TRUE(d.Asked.empty());
}

TEST(NewOscOk, ChecksTheTextOnTheScreenAndClosesWithTheCataloguesMessage) {
    Dialog d;
    // Enter in the edit: no exit converted the text, OK reads it afresh.
    NewOscEditExit(*d.State, "7", false);
    EXPECT_EQ(d.Ok("3"), Closed(kOscAddedMessage, true));
    EXPECT_EQ(d.State->PendingOscMHz, 3.0f);
    EXPECT_EQ(test::ReadBytes(d.Folder.file), test::ValueBytes({3.0f}));
    // Every failed check closes the dialog too, enabled.
    EXPECT_EQ(d.Ok("14.31818"), Closed(kOscInCatalogueMessage, false));
    EXPECT_EQ(d.Ok("50.01"), Closed(kOscOutOfRangeMessage, false));
    EXPECT_EQ(d.Ok("3"), Closed(kOscAlreadyDefinedMessage, false));  // in the file since the start
    // An emptied edit shows "0" and is out of range.
    EXPECT_EQ(d.Ok(""), (NewOscFormSteps{SetEditText{"0"}, Note{kOscOutOfRangeMessage}, CloseNewOscForm{true, false}}));
    EXPECT_EQ(d.Asked, (std::vector<float>{3.0f, 14.31818f, 50.01f, 3.0f, 0.0f}));
    EXPECT_EQ(test::ReadBytes(d.Folder.file), test::ValueBytes({3.0f}));
}

TEST(NewOscOk, ATextThatIsNoNumberIsReportedAndTheDialogStaysOpenWithNothingWritten) {
    Dialog d;
    NewOscEditExit(*d.State, "3", false);
    EXPECT_EQ(d.Ok("1.2.3"), NewOscFormSteps{Error{kNoNumber}});
    EXPECT_EQ(d.State->PendingOscMHz, 3.0f);
    EXPECT_TRUE(d.Asked.empty());
    EXPECT_FALSE(std::filesystem::exists(d.Folder.file));
}

TEST(NewOscOk, AWarningOfTheAppendFollowsItsMessage) {
    Dialog d;
    d.Add = [](float, const UserOscillatorList&) { return AddResult{AddOutcome::Added, kOscAddedMessage, "closing: EIO"}; };
    EXPECT_EQ(d.Ok("3"), Closed((std::string(kOscAddedMessage) + "\n\nclosing: EIO").c_str(), true));
}

TEST(NewOscCancel, ClosesDisabledWithNothingCheckedOrWritten) {
    Dialog d;
    NewOscEditExit(*d.State, "3", false);
    EXPECT_EQ(BitBtn2Click(*d.State), (NewOscFormSteps{CloseNewOscForm{false, true}}));
    EXPECT_EQ(d.State->PendingOscMHz, 3.0f);
    EXPECT_TRUE(d.Asked.empty());
}

}  // namespace
}  // namespace lokra::app
