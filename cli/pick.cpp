#include "cli/pick.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "catalogue/messages.h"

namespace lokra::cli {

void PrintNotes(std::ostream& err, const NoteList& notes, std::string_view where) {
    for (const char* note : notes) {
        std::string line(note);
        // A note may span lines; joining them keeps each note on one line behind its prefix.
        std::replace(line.begin(), line.end(), '\n', ' ');
        err << "note: " << where << line << '\n';
    }
}

std::unique_ptr<EngineState> PickOscillator(McuFamily family, float oscMHz, std::ostream& err,
                                            const SettingConstraints& constraints) {
    auto state = std::make_unique<EngineState>();
    // The family profile goes into the state before the pick runs on it.
    LoadFamilyProfile(state->Selection, family);
    const OscillatorPick pick = ClassifyOscillator(family, oscMHz);
    PrintNotes(err, pick.Notes());
    RunOscillatorPick(*state, pick, constraints);
    return state;
}

UserOscillatorList LoadUserFile(const std::string& path, bool pathGiven, std::ostream& err) {
    UserOscillatorList user;
    const std::string problem = LoadUserOscillators(user, UserFilePath(path));
    // A problem with the default file passes silently; only a path the user gave earns a note, and
    // the command goes on either way.
    if (!problem.empty() && pathGiven)
        err << "note: --user-file: no user frequencies from '" << EscapedName(path) << "': " << problem << '\n';
    return user;
}

}  // namespace lokra::cli
