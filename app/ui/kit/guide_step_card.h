#pragma once
// The card in which the guided tour explains the current step, and the
// layout that picks the card's content by the height available to it.

#include "core/base/clock.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace nurv {

enum class StepCardLayout { compact, medium, full };

// Below 110: compact; below 250: medium; otherwise full.
StepCardLayout chooseStepCardLayout(int availableHeight);

// What the card draws: its fill, its outline, its text colour and its inner
// padding.
struct GuideCardLook {
    QColor surface;
    QColor outline;
    QColor text;
    int padding = 0;
    bool operator==(const GuideCardLook&) const = default;
};

// The look of the active colour set with `padding`.
GuideCardLook currentGuideCardLook(int padding);
// Each colour channel and the padding moved linearly by t (0..1) from `from`
// to `to`; t is clamped.
GuideCardLook interpolateGuideCardLook(const GuideCardLook& from, const GuideCardLook& to, double t);

// A rounded card (radius 16) in the surface colour with a 1.4 wide outline in
// the primary colour and a raised shadow, at most `maxWidth` wide, with
// `padding` around the content; text inside uses the on-surface colour. A
// change of its look (the colour set or the padding) moves there over
// 200 ms in frames of 16 ms on `clock`.
class GuideStepCard : public QWidget {
    Q_OBJECT
public:
    GuideStepCard(QWidget* content, int maxWidth, int padding, QWidget* parent = nullptr,
                  Clock& clock = Clock::system());

    static constexpr double kCornerRadius = 16.0;
    static constexpr double kBorderWidth = 1.4;
    static constexpr double kLineHeight = 1.35;
    static constexpr Duration kLookChangeDuration = std::chrono::milliseconds(200);
    static constexpr Duration kFrameInterval = std::chrono::milliseconds(16);

    // Animates to the new padding.
    void setPadding(int padding);
    // Animates to the active colour set's look (called on a palette change).
    void refreshLook();

    const GuideCardLook& drawnLook() const { return drawn_; }
    const GuideCardLook& targetLook() const { return target_; }
    bool animating() const { return frame_.active(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateTo(GuideCardLook look);
    void step();
    void apply(const GuideCardLook& look);

    Clock& clock_;
    GuideCardLook from_;
    GuideCardLook drawn_;
    GuideCardLook target_;
    Duration startedAt_{0};
    ScheduledCall frame_;
    bool applying_ = false;
};

// Holds the content of the layout that fits its own height; the tour overlay
// gives the three contents (texts, buttons, drag handle are its own).
class GuideStepCardLayout : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(StepCardLayout layout, QWidget* parent)>;

    explicit GuideStepCardLayout(ContentFactory factory, QWidget* parent = nullptr);
    StepCardLayout chosenLayout() const { return layout_; }
    // Chooses by this height instead of the widget's own one (the height a
    // placing layout offers); none goes back to the own height.
    void setAvailableHeight(std::optional<int> height);
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(StepCardLayout layout);

    ContentFactory factory_;
    StepCardLayout layout_ = StepCardLayout::full;
    std::optional<int> available_;
    QWidget* content_ = nullptr;
};

// Step text for the card: word-wrapped, in the on-surface colour with the
// card's line height.
QWidget* makeGuideStepText(const QString& text, QWidget* parent = nullptr);

}  // namespace nurv
