#pragma once
// The wrapper around every route's content: the Escape scope, the dialogs'
// edges and their return of the keyboard as they close, and the theme
// of the active mode and density, re-applied whenever the dark flag or the
// compact workspace preference changes.

#include <QWidget>

namespace nurv {

class EscapeKeyScope;

class ApplicationContent : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationContent(QWidget* content, QWidget* parent = nullptr);
    ~ApplicationContent() override;

    QWidget* content() const { return content_; }

private:
    void applyTheme();

    QWidget* content_ = nullptr;
    EscapeKeyScope* escape_ = nullptr;
    int darkListener_ = 0;
    int compactListener_ = 0;
};

// The builder of the application view: wraps the content, or an empty box
// when there is none.
ApplicationContent* wrapApplicationContent(QWidget* content, QWidget* parent = nullptr);

}  // namespace nurv
