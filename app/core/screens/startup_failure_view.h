#pragma once
// What the window shows instead of the root view when the start-up failed:
// the failure's text, which a person can read and select, and a close
// button at the top right. The window has no system title bar, and the
// window buttons of the workspace never came up, so this one closes it.

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace nurv {

class StartupFailureView : public QWidget {
    Q_OBJECT
public:
    explicit StartupFailureView(const std::string& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    QPushButton* closeButton() const { return close_; }

private:
    QLabel* text_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The start screen: what the start waits for (a database locked by another
// program), in the same frame, closable while it waits.
class StartScreenView : public StartupFailureView {
    Q_OBJECT
public:
    explicit StartScreenView(const std::string& text, QWidget* parent = nullptr);
};

}  // namespace nurv
