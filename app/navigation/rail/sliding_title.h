#pragma once
// A rail entry's title that slides left by 2 % of its width over 100 ms
// while its entry is hovered and back when the pointer leaves. The text
// rests that far from the label's left edge, so the slide never cuts its
// first letter.

#include <QLabel>

class QVariantAnimation;

namespace nurv {

class SlidingTitle : public QLabel {
public:
    explicit SlidingTitle(const QString& text, QWidget* parent = nullptr);

    // Slides while the widget (the entry's row) is hovered.
    void followHoverOf(QWidget* widget);
    // Slides out (hovered) or back; a repeat of the current target changes
    // nothing.
    void slideTo(bool hovered);
    bool slidOut() const { return hovered_; }
    // The horizontal offset the text is drawn at (0 at rest).
    double offset() const { return offset_; }
    // The room kept free left of the text at rest: the whole slide.
    int slideRoom() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* slide_;
    double offset_ = 0;
    bool hovered_ = false;
};

}  // namespace nurv
