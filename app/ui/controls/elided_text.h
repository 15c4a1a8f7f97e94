#pragma once
// One-line texts that cut themselves with an ellipsis instead of growing or
// being clipped: a label and a flat text button (a row title that selects
// its row). Both keep the whole text as their tooltip.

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
