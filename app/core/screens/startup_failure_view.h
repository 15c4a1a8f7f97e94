#pragma once
// What the window shows instead of the root view when the start-up failed:
// the failure's text, which a person can read and select.

#include <QWidget>

#include <string>

class QLabel;

namespace nurv {

class StartupFailureView : public QWidget {
    Q_OBJECT
public:
    explicit StartupFailureView(const std::string& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }

private:
    QLabel* text_ = nullptr;
};

}  // namespace nurv
