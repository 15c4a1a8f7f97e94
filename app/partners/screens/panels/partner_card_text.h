#pragma once
// The word-wrapped text of a list card. A page holds hundreds of them and
// its layout asks each for its height at several widths; a text whose lines
// all fit the width answers with its one-line height, measured once, and
// only a narrower width is laid out by the label itself. The heights are the
// label's own at every width.

#include <QLabel>

namespace nurv {

class PartnerCardText final : public QLabel {
    Q_OBJECT
public:
    explicit PartnerCardText(const QString& text, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The width from which no line wraps and the height there; none while
    // the text, font or margins changed since they were measured.
    mutable QString measuredText_;
    mutable int unwrappedFrom_ = -1;
    mutable int unwrappedHeight_ = -1;
};

}  // namespace nurv
