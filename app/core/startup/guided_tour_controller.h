#pragma once
// The state of a set of guided tours that is remembered per learner: whether
// the tours are offered, whether the greeting was shown and which tours were
// finished. The training tours keep it in the guide state file; the tours of
// what is new keep it in memory only.

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/files/json_file_store.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace nurv {

class GuidedTourController {
public:
    using Listener = std::function<void()>;
    using DoneSet = std::set<std::string, Utf16Less>;

    GuidedTourController() = default;

    bool enabled() const { return enabled_; }
    bool greeted() const { return greeted_; }
    const DoneSet& done() const { return done_; }
    const std::optional<std::string>& learner() const { return learner_; }
    const Json& others() const { return others_; }
    int revision() const { return revision_; }

    // Makes the file the state store, loads it and notifies the listeners.
    void attachGuideStateFile(GuideStateFile file);
    // Reads the store once and applies it.
    void loadGuideState();
    // Sets enabled, greeted and done from one state object.
    void applyGuideState(const Json& state);
    // Counts a change and tells every listener.
    void notifyGuideChanged();

    // Switches to the learner of a signed-in login (trimmed, lower-cased):
    // saves the current learner's state under "others", takes the new
    // learner's saved state out of it (or the defaults), writes the store.
    // An empty key or the current learner changes nothing.
    void switchLearner(const std::string& login);

    // State changes; each writes the store and notifies.
    void setEnabled(bool enabled);
    void setGreeted(bool greeted);
    void markDone(const std::string& tourId);

    int addListener(Listener listener);
    void removeListener(int id);

    // The whole state object as the store keeps it.
    Json stateJson() const;

private:
    void save();
    Json learnerState() const;

    bool enabled_ = true;
    bool greeted_ = false;
    DoneSet done_;
    std::optional<std::string> learner_;
    Json others_ = Json::object();
    int revision_ = 0;

    std::optional<GuideStateFile> file_;
    Json memory_ = Json::object();  // the store while no file is attached
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

}  // namespace nurv
