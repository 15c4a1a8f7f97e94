/*
 * Plays the program start for the update service: each launch is recorded, then either fails with
 * the set text or yields a process whose exit code was fixed beforehand.
 */
#include "update_test_fakes.h"

#include "core/base/errors.h"

namespace nurv::testing {

namespace {

class RecordedProcess : public LaunchedProcess {
public:
    explicit RecordedProcess(int exitCode) : exitCode_(exitCode) {}
    long long processId() const override { return 4242; }
    // The wait length is ignored: the answer comes at once and is the same for every call.
    int exitCodeWithin(Duration) override { return exitCode_; }

private:
    int exitCode_;
};

}  // namespace

std::unique_ptr<LaunchedProcess> RecordingLauncher::start(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::map<std::string, std::string>& extraEnvironment,
                                                          const std::filesystem::path& workingFolder) {
    // Recorded before the failure is raised, so a start that fails still shows up in `launches`.
    launches.push_back({program, arguments, extraEnvironment, workingFolder});
    if (startFailure) throw AppError(*startFailure);
    // at() throws when the caller did not pass KR_STATE_PATH, so a launch without that variable
    // fails the test instead of writing nowhere.
    if (stateText) writeFile(extraEnvironment.at("KR_STATE_PATH"), *stateText);
    return std::make_unique<RecordedProcess>(exitCode);
}

}  // namespace nurv::testing
