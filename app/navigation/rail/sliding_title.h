#pragma once
// A rail entry's title that slides left by 2 % of its width over 100 ms
// while its entry is hovered and back when the pointer leaves.

#include <QLabel>

class QVariantAnimation;

namespace nurv {

class SlidingTitle : public QLabel {
public:
    explicit SlidingTitle(const QString& text, QWidget* parent = nullptr);

    // Slides while the widget (the entry's row) is hovered.
    void followHoverOf(QWidget* widget);
    void slideTo(bool hovered);
    // The horizontal offset the text is drawn at (0 at rest).
    double offset() const { return offset_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* slide_;
    double offset_ = 0;
};

}  // namespace nurv
