#include "core/screens/demo_banner.h"

#include "core/startup/guided_tour_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace nurv {

namespace {

// One line of text, cut with an ellipsis when the space is too narrow.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }
};

}  // namespace

DemoGuideActions demoGuideActionsOf(GuidedTourController* tours) {
    DemoGuideActions actions;
    actions.enableTrainingTours = [tours] { tours->setEnabled(true); };
    actions.markGreetingShown = [tours] { tours->setGreeted(true); };
    actions.endRunningTour = [tours] {
        if (tours->activeTour() != nullptr) tours->stopTour();
    };
    // Opening the list stores the guide state with it.
    actions.openTourList = [tours] { tours->openPicker(); };
    return actions;
}

DemoBanner::DemoBanner(DemoGuideActions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("nurv-demo-banner"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    auto* text = new ElidedLabel(QString::fromUtf8(kDemoBannerText), this);
    text->setObjectName(QStringLiteral("nurv-demo-banner-text"));
    layout->addWidget(text, 1);
    guideButton_ = new QPushButton(QStringLiteral("Обучение"), this);
    guideButton_->setObjectName(QStringLiteral("nurv-demo-guide"));
    guideButton_->setFlat(true);
    layout->addWidget(guideButton_);
    connect(guideButton_, &QPushButton::clicked, this, &DemoBanner::openTraining);
}

void DemoBanner::openTraining() {
    for (const auto* step : {&actions_.enableTrainingTours, &actions_.markGreetingShown, &actions_.endRunningTour,
                             &actions_.openTourList, &actions_.saveGuideState}) {
        if (*step) (*step)();
    }
}

}  // namespace nurv
