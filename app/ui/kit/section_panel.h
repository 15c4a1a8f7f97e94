#pragma once
// The titled card that frames a list screen: header row (title, subtitle,
// trailing view), an optional view under the header, then the body.

#include <QFrame>
#include <QString>

class QLabel;

namespace nurv {

struct SectionPanelParts {
    QString title;
    QWidget* content = nullptr;
    QWidget* trailing = nullptr;
    QWidget* belowHeader = nullptr;
    QString subtitle;
    bool fill = false;  // the body takes all remaining height
    bool flat = false;  // transparent surface, no divider, title in `text`
};

class SectionPanel : public QFrame {
    Q_OBJECT
public:
    explicit SectionPanel(SectionPanelParts parts, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool flat_;
    QLabel* title_;
};

}  // namespace nurv
