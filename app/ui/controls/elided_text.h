#pragma once
// Texts that cut themselves with an ellipsis instead of growing or being
// clipped: a one-line label, a flat text button (a row title that selects
// its row), and a word-wrapped label (a table's heading) whose every word
// fits its width. Each keeps the whole text as its tooltip.

#include <QLabel>
#include <QPushButton>

namespace nurv {

class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return full_; }
    // Shows another whole text (cut to the present width).
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full_;
};

// Wraps at words; a word wider than the label is cut with an ellipsis, not
// broken across lines. Asks for the whole text's width on one line and
// takes less.
class ElidedWordsLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedWordsLabel(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitWords();

    QString full_;
};

class ElidedTextButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedTextButton(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace nurv
