#pragma once
// A word-wrapped label that lays its text out once for each width it is
// asked about. A layout settling asks a label's height for a width many
// times over (each box and grid above it, the scroll area, the window), and
// QLabel lays the whole text out again on every question; this label keeps
// the answers while its text, font, margins and indent stay as they were.

#include <QLabel>

#include <array>

namespace nurv {

class MeasuredLabel : public QLabel {
public:
    explicit MeasuredLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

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

    mutable Measured measured_;
    mutable std::array<Answer, 4> answers_{};
    mutable std::size_t nextAnswer_ = 0;
};

}  // namespace nurv
