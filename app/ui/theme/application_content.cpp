#include "ui/theme/application_content.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/dialog_edge.h"
#include "ui/theme/escape_key_scope.h"
#include "ui/theme/modal_return.h"

#include <QVBoxLayout>

namespace nurv {

ApplicationContent::ApplicationContent(QWidget* content, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appContent"));
    setAttribute(Qt::WA_StyledBackground, true);
    escape_ = new EscapeKeyScope(this);
    new DialogEdgeWatch(this);
    new ModalReturnWatch(this);
    content_ = content ? content : new QWidget();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    darkListener_ = appDarkMode().addListener([this](const bool&) { applyTheme(); });
    compactListener_ = workspaceCompactMode().addListener([this](const bool&) { applyTheme(); });
    applyTheme();
}

ApplicationContent::~ApplicationContent() {
    appDarkMode().removeListener(darkListener_);
    workspaceCompactMode().removeListener(compactListener_);
}

void ApplicationContent::applyTheme() {
    const AppThemeData base = buildAppTheme(currentAppColors());
    applyAppTheme(this, applyThemeModeRefinements(base, appDarkMode().value(), workspaceCompactMode().value()));
}

ApplicationContent* wrapApplicationContent(QWidget* content, QWidget* parent) {
    return new ApplicationContent(content, parent);
}

}  // namespace nurv
