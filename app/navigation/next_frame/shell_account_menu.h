#pragma once
// The account menu at the right end of the next top bar: the button with
// the user's initials and the shift dot, and its menu with the point
// choice, the shift card and its actions, the password change and the
// sign-out. Every choice goes to a callback of the frame's model.

#include "core/base/enum_text.h"
#include "navigation/next_frame/main_window_top_bar.h"

#include <QColor>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

namespace nurv {

inline constexpr int kAccountMenuWidth = 300;
inline constexpr int kAccountMenuOffset = 6;

// The first characters of the first two words, upper-cased; "?" for none.
QString initialsForAvatar(const std::string& name);

class InitialsAvatar : public QWidget {
    Q_OBJECT
public:
    InitialsAvatar(const std::string& name, int size, QColor fill, QColor text, QWidget* parent = nullptr);
    QString initials() const { return initials_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_;
    QColor fill_;
    QColor text_;
};

NURV_ENUM(AccountMenuEntryKind, header, divider, caption, shiftCard, item);

// One entry of the menu as it is shown.
struct AccountMenuEntry {
    AccountMenuEntryKind kind = AccountMenuEntryKind::item;
    std::string value;  // items: "point:…", "shift-toggle", "shift-action:…", "password", "logout"
    std::string key;    // the view's key, empty when it has none
    std::string label;
    std::string icon;  // the drawn icon's file (ui/controls/app_icons), empty for none
    bool enabled = true;
    bool emphasised = false;
    bool checked = false;
    bool danger = false;
};

// The menu's entries in order for the frame's inputs.
std::vector<AccountMenuEntry> accountMenuEntries(const MainWindowTopBar& model);
// Runs the callback a chosen value names; an absent callback does nothing.
void handleAccountMenuChoice(const MainWindowTopBar& model, const std::string& value);

class ShellAccountMenu : public QToolButton {
    Q_OBJECT
public:
    ShellAccountMenu(const MainWindowTopBar& model, bool compact, QWidget* parent = nullptr);
    void setModel(const MainWindowTopBar& model);
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    // The open menu, or null.
    QWidget* popup() const { return popup_; }
    void openMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildFace();
    // The button as wide as its face's parts.
    void fitFace();

    MainWindowTopBar model_;
    bool compact_;
    bool faceDark_ = false;  // the palette the face was drawn in
    QPointer<QWidget> popup_;
};

}  // namespace nurv
