#pragma once
// The card at the top of a section: its title over a one-line subtitle.

#include <QFrame>
#include <QString>

class QLabel;

namespace nurv {

class SectionHeaderCard : public QFrame {
    Q_OBJECT
public:
    SectionHeaderCard(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace nurv
