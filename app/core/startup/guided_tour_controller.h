#pragma once
// One catalogue of guided tours and the state of running it: per learner
// (stored) whether the tours are offered, whether the greeting was shown and
// which tours were finished; in memory the open tour list, the running tour
// and its step. The training tours keep the stored part in the guide state
// file; the tours of what is new keep it in memory only.

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/files/json_file_store.h"
#include "core/startup/guided_tour.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class GuidedTourController {
public:
    using Listener = std::function<void()>;
    using DoneSet = std::set<std::string, Utf16Less>;

    inline static const std::string kDefaultOfferTitle = "Показать, как это работает?";
    inline static const std::string kDefaultIntroText =
        "Выберите задачу — подсвечу, куда нажимать, и объясню рядом. Шаг можно пропустить, а обучение — "
        "выключить и вернуть кнопкой «Обучение».";
    inline static const std::string kDefaultTurnOffLabel = "Выключить обучение";

    GuidedTourController() = default;
    // A controller of `tours`; one that is not available ignores every
    // operation.
    explicit GuidedTourController(std::vector<GuidedTour> tours, bool available = true,
                                  std::string offerTitle = kDefaultOfferTitle,
                                  std::string introText = kDefaultIntroText,
                                  std::string turnOffLabel = kDefaultTurnOffLabel);

    const std::vector<GuidedTour>& tours() const { return tours_; }
    bool available() const { return available_; }
    const std::string& offerTitle() const { return offerTitle_; }
    const std::string& introText() const { return introText_; }
    const std::string& turnOffLabel() const { return turnOffLabel_; }
    bool pickerOpen() const { return pickerOpen_; }
    std::optional<std::size_t> activeTourIndex() const { return activeTour_; }
    int stepIndex() const { return stepIndex_; }
    bool finished() const { return finished_; }

    const GuidedTour* activeTour() const;
    // The active tour's step while it is not finished.
    const GuidedTourStep* currentStep() const;
    // The first tour, in list order, not yet done.
    const GuidedTour* nextUnfinishedTour() const;

    // The first offer: opens the tour list once for a learner not yet greeted.
    void greetLearner();
    // The "Обучение" button: switches training on and shows the tour list.
    void openPicker();
    void closePicker();
    void startTour(const std::string& id);
    // Passes the current step; after the last one the tour is finished and done.
    void nextStep();
    // Moves back to an earlier step of the running tour.
    void setStepIndex(int index);
    void stopTour(bool reopenList = false);
    void turnOffTraining();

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
    // An empty key or the current learner changes nothing. The new learner
    // starts with no tour running and the list hidden.
    void setLearner(const std::string& login);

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

    void resetRun();

    std::vector<GuidedTour> tours_;
    bool available_ = true;
    std::string offerTitle_ = kDefaultOfferTitle;
    std::string introText_ = kDefaultIntroText;
    std::string turnOffLabel_ = kDefaultTurnOffLabel;
    bool pickerOpen_ = false;
    std::optional<std::size_t> activeTour_;
    int stepIndex_ = 0;
    bool finished_ = false;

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
