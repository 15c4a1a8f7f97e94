#pragma once
// The veil over the whole content area that asks for a restart once the demo
// server has started a new epoch during the run. Hidden, and taking no
// space, while the notice is down.

#include "core/base/value_notifier.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace nurv {

inline constexpr int kDemoEpochCardWidth = 460;

class DemoEpochOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers `parent` (the content area) and follows its size.
    DemoEpochOverlay(ValueNotifier<bool>& demoEpochChanged, std::function<void()> restartApplication, QWidget* parent);
    ~DemoEpochOverlay() override;

    QPushButton* restartButton() const { return restartButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool raised);

    ValueNotifier<bool>& changed_;
    std::function<void()> restart_;
    QPushButton* restartButton_ = nullptr;
    int listener_ = 0;
};

}  // namespace nurv
