#pragma once
// The card in which the guided tour explains the current step, and the
// layout that picks the card's content by the height available to it.

#include <QWidget>

#include <functional>

namespace nurv {

enum class StepCardLayout { compact, medium, full };

// Below 110: compact; below 250: medium; otherwise full.
StepCardLayout chooseStepCardLayout(int availableHeight);

// A rounded card (radius 16) in the surface colour with a 1.4 wide outline in
// the primary colour and a raised shadow, at most `maxWidth` wide, with
// `padding` around the content; text inside uses the on-surface colour.
class GuideStepCard : public QWidget {
    Q_OBJECT
public:
    GuideStepCard(QWidget* content, int maxWidth, int padding, QWidget* parent = nullptr);

    static constexpr double kCornerRadius = 16.0;
    static constexpr double kBorderWidth = 1.4;
    static constexpr double kLineHeight = 1.35;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Holds the content of the layout that fits its own height; the tour overlay
// gives the three contents (texts, buttons, drag handle are its own).
class GuideStepCardLayout : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(StepCardLayout layout, QWidget* parent)>;

    explicit GuideStepCardLayout(ContentFactory factory, QWidget* parent = nullptr);
    StepCardLayout chosenLayout() const { return layout_; }
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(StepCardLayout layout);

    ContentFactory factory_;
    StepCardLayout layout_ = StepCardLayout::full;
    QWidget* content_ = nullptr;
};

// Step text for the card: word-wrapped, in the on-surface colour with the
// card's line height.
QWidget* makeGuideStepText(const QString& text, QWidget* parent = nullptr);

}  // namespace nurv
