#pragma once
// The first view of the application: applies the theme (fonts, palette) for
// the light or dark choice, keeps the native window's background in step and
// shows the shell with the section to open first.

#include "core/base/value_notifier.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "core/startup/window_manager.h"

#include <QWidget>

#include <functional>

namespace nurv {

class AppRoot : public QWidget {
    Q_OBJECT
public:
    AppRoot(AppSection initialSection, ValueNotifier<AppThemeChoice>& themeChoice, ValueNotifier<double>& uiScale,
            WindowManager& window, std::function<bool()> platformIsDark, QWidget* parent = nullptr);
    ~AppRoot() override;

    AppSection initialSection() const { return initialSection_; }
    bool dark() const { return dark_; }
    QWidget* shell() const { return shell_; }

    static QStringList fontFamilies();

    // What the interface library plugs in: told the effective dark flag
    // before the root applies it (the active colour set follows it), and the
    // wrapper of the application content. Set once before the first root.
    struct ThemeHooks {
        std::function<void(bool dark)> darkFlagChanged;
        std::function<QWidget*(QWidget* content)> wrapContent;
    };
    static void setThemeHooks(ThemeHooks hooks);

    // Builds the shell for the first section; set once before the first
    // root. Without one the root shows a plain title.
    using ShellFactory = std::function<QWidget*(AppSection initialSection, QWidget* parent)>;
    static void setShellFactory(ShellFactory factory);

protected:
    // A brightness change of the platform applies the theme again.
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    void applyInterfaceScale(double factor);

    AppSection initialSection_;
    ValueNotifier<AppThemeChoice>& themeChoice_;
    ValueNotifier<double>& uiScale_;
    WindowManager& window_;
    std::function<bool()> platformIsDark_;
    QWidget* shell_ = nullptr;
    bool dark_ = false;
    int themeListener_ = 0;
    int scaleListener_ = 0;
};

// Sets the application font: "Manrope" with the fallbacks "Segoe UI" and
// "Arial" at the platform's base size times the UI scale. It is the
// application's, not the root's, so every widget has it: one styled before
// it had a parent, a dialog, a popup.
void applyApplicationFont(double scale);

}  // namespace nurv
