#pragma once
// A word-wrapped label that lays its text out once for each width it is
// asked about. A layout settling asks a label's height for a width many
// times over (each box and grid above it, the scroll area, the window), and
// QLabel lays the whole text out again on every question. A plain text
// whose lines all fit the width answers with its one-line height, measured
// once; a narrower width is laid out by the label itself and its answer
// kept. The answers are kept while the text, font, margins, indent, wrap
// and format stay as they were; the heights are the label's own at every
// width.

#include <QLabel>

#include <array>

namespace nurv {

class MeasuredLabel : public QLabel {
public:
    explicit MeasuredLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    // How many times the label laid its text out for a height (its own
    // measure of the unwrapped line included): what a first show costs.
    int textLayouts() const { return textLayouts_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Answer {
        int width = -1;
        int height = 0;
    };
    // What the kept answers were measured with: QLabel's own setters
    // (setText, setMargin, setIndent, setWordWrap, setTextFormat) are not
    // virtual, so each question compares them.
    struct Measured {
        QString text;
        int margin = 0;
        int indent = 0;
        bool wordWrap = true;
        Qt::TextFormat format = Qt::AutoText;
        bool operator==(const Measured&) const = default;
    };
    Measured current() const;
    void forgetAnswers() const;
    // The width from which no line of a plain text wraps, and the height
    // there; none for a text the label lays out its own way.
    void measureUnwrapped() const;

    mutable Measured measured_;
    mutable bool unwrappedMeasured_ = false;
    mutable int unwrappedFrom_ = -1;
    mutable int unwrappedHeight_ = -1;
    // A first show asks a wrapped label at up to five or six widths, round
    // and round while the scroll area, the grid and the boxes above it
    // settle (with and without a scroll bar, at the hint and at the least
    // width); fewer slots than widths would keep none of them.
    mutable std::array<Answer, 8> answers_{};
    mutable std::size_t nextAnswer_ = 0;
    mutable int textLayouts_ = 0;
};

}  // namespace nurv
