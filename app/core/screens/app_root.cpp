#include "core/screens/app_root.h"

#include "core/base/text.h"
#include "core/startup/appearance_settings.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {
namespace {

AppRoot::ThemeHooks& themeHooks() {
    static AppRoot::ThemeHooks hooks;
    return hooks;
}

AppRoot::ShellFactory& shellFactory() {
    static AppRoot::ShellFactory factory;
    return factory;
}

}  // namespace

void AppRoot::setThemeHooks(ThemeHooks hooks) { themeHooks() = std::move(hooks); }

void AppRoot::setShellFactory(ShellFactory factory) { shellFactory() = std::move(factory); }

AppRoot::AppRoot(AppSection initialSection, ValueNotifier<AppThemeChoice>& themeChoice, ValueNotifier<double>& uiScale,
                 WindowManager& window, std::function<bool()> platformIsDark, QWidget* parent)
    : QWidget(parent),
      initialSection_(initialSection),
      themeChoice_(themeChoice),
      uiScale_(uiScale),
      window_(window),
      platformIsDark_(std::move(platformIsDark)) {
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("NURV"));
    // The font comes first: the shell's views are measured in it.
    applyInterfaceScale(uiScale_.value());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* shell = shellFactory() ? shellFactory()(initialSection_, this) : nullptr;
    if (shell == nullptr) {
        auto* title = new QLabel(QStringLiteral("NURV"), this);
        title->setObjectName(QStringLiteral("appShell"));
        title->setAlignment(Qt::AlignCenter);
        title->setProperty("initialSection", toQString(enumValueName(initialSection_)));
        shell = title;
    }
    shell_ = shell;
    QWidget* content = themeHooks().wrapContent ? themeHooks().wrapContent(shell) : shell;
    layout->addWidget(content);

    themeListener_ = themeChoice_.addListener([this](const AppThemeChoice&) { applyTheme(); });
    scaleListener_ = uiScale_.addListener([this](const double& factor) { applyInterfaceScale(factor); });
    applyTheme();
}

AppRoot::~AppRoot() {
    themeChoice_.removeListener(themeListener_);
    uiScale_.removeListener(scaleListener_);
}

QStringList AppRoot::fontFamilies() {
    return {QStringLiteral("Manrope"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
}

void AppRoot::applyTheme() {
    bool platformDark = false;
    try {
        platformDark = platformIsDark_ && platformIsDark_();
    } catch (...) {
    }
    const bool dark = isDarkThemeInEffect(themeChoice_.value(), platformDark);
    const bool changed = dark != dark_ || !property("themeApplied").toBool();
    dark_ = dark;
    setProperty("themeApplied", true);
    if (!changed) return;
    if (themeHooks().darkFlagChanged) themeHooks().darkFlagChanged(dark_);
    applyWindowBackgroundColor(window_, dark_);
    const ArgbColor background = windowBackgroundColor(dark_);
    QPalette palette = this->palette();
    const QColor window(background.red, background.green, background.blue, background.alpha);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, dark_ ? QColor(0xE8, 0xEE, 0xF3) : QColor(0x14, 0x1C, 0x24));
    setPalette(palette);
    setAutoFillBackground(true);
}

void AppRoot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ThemeChange && isVisible()) applyTheme();
}

void AppRoot::applyInterfaceScale(double factor) {
    applyApplicationFont(factor);
    // The root takes the new font at once: the views under its style sheets
    // resolve their fonts from it, not from the application's.
    setFont(QApplication::font());
}

void applyApplicationFont(double scale) {
    // The platform's size, taken before the first change.
    static const qreal basePointSize = [] {
        const qreal size = QApplication::font().pointSizeF();
        return size > 0 ? size : 10.0;
    }();
    QFont font = QApplication::font();
    font.setFamilies(AppRoot::fontFamilies());
    font.setPointSizeF(basePointSize * (scale > 0 ? scale : 1.0));
    QApplication::setFont(font);
}

}  // namespace nurv
