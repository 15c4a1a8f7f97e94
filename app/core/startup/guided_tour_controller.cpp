#include "core/startup/guided_tour_controller.h"

#include <vector>

namespace nurv {

GuidedTourController::GuidedTourController(std::vector<GuidedTour> tours, bool available, std::string offerTitle,
                                           std::string introText, std::string turnOffLabel)
    : tours_(std::move(tours)),
      available_(available),
      offerTitle_(std::move(offerTitle)),
      introText_(std::move(introText)),
      turnOffLabel_(std::move(turnOffLabel)) {
    loadGuideState();
}

const GuidedTour* GuidedTourController::activeTour() const {
    return activeTour_ && *activeTour_ < tours_.size() ? &tours_[*activeTour_] : nullptr;
}

const GuidedTourStep* GuidedTourController::currentStep() const {
    const GuidedTour* tour = activeTour();
    if (tour == nullptr || finished_ || stepIndex_ < 0 || static_cast<std::size_t>(stepIndex_) >= tour->steps.size()) {
        return nullptr;
    }
    return &tour->steps[static_cast<std::size_t>(stepIndex_)];
}

const GuidedTour* GuidedTourController::nextUnfinishedTour() const {
    for (const GuidedTour& tour : tours_) {
        if (done_.count(tour.id) == 0) return &tour;
    }
    return nullptr;
}

void GuidedTourController::resetRun() {
    activeTour_.reset();
    finished_ = false;
    stepIndex_ = 0;
}

void GuidedTourController::greetLearner() {
    if (!available_ || !enabled_ || greeted_) return;
    greeted_ = true;
    pickerOpen_ = true;
    save();
    notifyGuideChanged();
}

void GuidedTourController::openPicker() {
    if (!available_) return;
    enabled_ = true;
    greeted_ = true;
    activeTour_.reset();
    finished_ = false;
    pickerOpen_ = true;
    save();
    notifyGuideChanged();
}

void GuidedTourController::closePicker() {
    if (!available_ || !pickerOpen_) return;
    pickerOpen_ = false;
    notifyGuideChanged();
}

void GuidedTourController::startTour(const std::string& id) {
    if (!available_) return;
    for (std::size_t i = 0; i < tours_.size(); ++i) {
        if (tours_[i].id != id) continue;
        enabled_ = true;
        pickerOpen_ = false;
        activeTour_ = i;
        stepIndex_ = 0;
        finished_ = false;
        save();
        notifyGuideChanged();
        return;
    }
}

void GuidedTourController::nextStep() {
    const GuidedTour* tour = activeTour();
    if (!available_ || tour == nullptr || finished_) return;
    if (static_cast<std::size_t>(stepIndex_) + 1 < tour->steps.size()) {
        ++stepIndex_;
    } else {
        finished_ = true;
        done_.insert(tour->id);
        save();
    }
    notifyGuideChanged();
}

void GuidedTourController::setStepIndex(int index) {
    if (!available_ || activeTour() == nullptr || finished_ || index < 0 || index >= stepIndex_) return;
    stepIndex_ = index;
    notifyGuideChanged();
}

void GuidedTourController::stopTour(bool reopenList) {
    resetRun();
    pickerOpen_ = reopenList;
    notifyGuideChanged();
}

void GuidedTourController::turnOffTraining() {
    if (!available_) return;
    enabled_ = false;
    greeted_ = true;
    pickerOpen_ = false;
    resetRun();
    save();
    notifyGuideChanged();
}

void GuidedTourController::attachGuideStateFile(GuideStateFile file) {
    file_ = std::move(file);
    loadGuideState();
    notifyGuideChanged();
}

void GuidedTourController::loadGuideState() {
    const Json state = file_ ? file_->read() : memory_;
    const Json* learner = findMember(state, "learner");
    learner_ = (learner != nullptr && learner->is_string() && !learner->get<std::string>().empty())
                   ? std::optional<std::string>(learner->get<std::string>())
                   : std::nullopt;
    const Json* others = findMember(state, "others");
    others_ = (others != nullptr && others->is_object()) ? *others : Json::object();
    applyGuideState(state);
}

void GuidedTourController::applyGuideState(const Json& state) {
    const Json* enabled = findMember(state, "enabled");
    enabled_ = !(enabled != nullptr && enabled->is_boolean() && !enabled->get<bool>());
    const Json* greeted = findMember(state, "greeted");
    greeted_ = greeted != nullptr && greeted->is_boolean() && greeted->get<bool>();
    done_.clear();
    if (const Json* done = findMember(state, "done"); done != nullptr && done->is_array()) {
        for (const Json& item : *done) {
            if (item.is_string()) done_.insert(item.get<std::string>());
        }
    }
}

void GuidedTourController::notifyGuideChanged() {
    ++revision_;
    // Listeners may add or remove listeners while being told.
    std::vector<Listener> current;
    for (const auto& [id, listener] : listeners_) current.push_back(listener);
    for (const auto& listener : current) listener();
}

Json GuidedTourController::learnerState() const {
    Json done = Json::array();
    for (const std::string& id : done_) done.push_back(id);
    return Json{{"enabled", enabled_}, {"greeted", greeted_}, {"done", done}};
}

Json GuidedTourController::stateJson() const {
    Json state = learnerState();
    if (learner_) state["learner"] = *learner_;
    if (!others_.empty()) state["others"] = others_;
    return state;
}

void GuidedTourController::save() {
    if (file_) {
        file_->write(stateJson());
    } else {
        memory_ = stateJson();
    }
}

void GuidedTourController::setLearner(const std::string& login) {
    const std::string key = normalizedKey(login);
    if (!available_ || key.empty() || learner_ == key) return;
    if (learner_) others_[*learner_] = learnerState();
    learner_ = key;
    Json saved = Json::object();
    if (auto it = others_.find(key); it != others_.end()) {
        if (it->is_object()) saved = *it;
        others_.erase(it);
    }
    applyGuideState(saved);
    pickerOpen_ = false;
    resetRun();
    save();
    notifyGuideChanged();
}

void GuidedTourController::setEnabled(bool enabled) {
    enabled_ = enabled;
    save();
    notifyGuideChanged();
}

void GuidedTourController::setGreeted(bool greeted) {
    greeted_ = greeted;
    save();
    notifyGuideChanged();
}

void GuidedTourController::markDone(const std::string& tourId) {
    done_.insert(tourId);
    save();
    notifyGuideChanged();
}

int GuidedTourController::addListener(Listener listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void GuidedTourController::removeListener(int id) { listeners_.erase(id); }

}  // namespace nurv
