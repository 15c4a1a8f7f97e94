#pragma once
// Shows its column unchanged when the window is tall enough and scrolls it
// at a fixed height when it is not, so a short window never squeezes it.

#include <QScrollArea>

namespace nurv {

class MinimumHeightScrollView : public QScrollArea {
    Q_OBJECT
public:
    MinimumHeightScrollView(int minimumHeight, QWidget* content, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int minimumHeight_;
};

}  // namespace nurv
