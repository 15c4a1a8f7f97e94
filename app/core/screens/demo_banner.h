#pragma once
// The strip under the top bar that tells the demo edition's user that the
// data are fictitious, with the button that opens the training tours.

#include <QWidget>

#include <functional>

class QPushButton;

namespace nurv {

// What "Обучение" does, step by step, in this order.
struct DemoGuideActions {
    std::function<void()> enableTrainingTours;
    std::function<void()> markGreetingShown;
    std::function<void()> endRunningTour;
    std::function<void()> openTourList;
    std::function<void()> saveGuideState;
};

class GuidedTourController;

// The steps over the training tours' controller: the list opens again also
// after the offer was put off with «Не сейчас» or a tour was left running.
DemoGuideActions demoGuideActionsOf(GuidedTourController* tours);

inline constexpr const char* kDemoBannerText = "Демо-режим: данные вымышленные и сбрасываются каждую ночь";

class DemoBanner : public QWidget {
    Q_OBJECT
public:
    explicit DemoBanner(DemoGuideActions actions, QWidget* parent = nullptr);

    QPushButton* guideButton() const { return guideButton_; }

private:
    void openTraining();

    DemoGuideActions actions_;
    QPushButton* guideButton_ = nullptr;
};

}  // namespace nurv
