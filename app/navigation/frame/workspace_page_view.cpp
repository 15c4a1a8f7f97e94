#include "navigation/frame/workspace_page_view.h"

#include "navigation/frame/windows_section_frame_view.h"
#include "navigation/frame/workspace_page.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The page with the alerts anchored 18 px from the right and bottom edges;
// every key event goes to the shell's shortcut handler first.
class WorkspacePageStack : public QWidget {
public:
    WorkspacePageStack(QWidget* page, QWidget* alerts, std::function<bool(QKeyEvent*)> keys)
        : page_(page), alerts_(alerts), keys_(std::move(keys)) {
        setFocusPolicy(Qt::StrongFocus);
        page_->setParent(this);
        if (alerts_ != nullptr) {
            alerts_->setParent(this);
            alerts_->raise();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        page_->setGeometry(rect());
        if (alerts_ != nullptr) {
            alerts_->adjustSize();
            const QSize size = alerts_->sizeHint();
            alerts_->setGeometry(width() - 18 - size.width(), height() - 18 - size.height(), size.width(),
                                 size.height());
            alerts_->raise();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (keys_ && keys_(event)) return;
        QWidget::keyPressEvent(event);
    }

private:
    QWidget* page_;
    QWidget* alerts_;
    std::function<bool(QKeyEvent*)> keys_;
};

QWidget* alertsColumn(const WorkspacePageBuilders& builders) {
    QWidget* repair = builders.onlineRepairRequestAlert ? builders.onlineRepairRequestAlert() : nullptr;
    QWidget* booking = builders.onlineBookingAlert ? builders.onlineBookingAlert() : nullptr;
    if (repair == nullptr && booking == nullptr) return nullptr;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("workspace_alerts"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* alert : {repair, booking}) {
        if (alert != nullptr) layout->addWidget(alert, 0, Qt::AlignRight);
    }
    return column;
}

QWidget* partnerCabinet(const WorkspacePageInputs& inputs) {
    const AppColors& c = currentAppColors();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("partner_cabinet_page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto* title = new QLabel(QStringLiteral("Кабинет партнёра"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(c.text.name()));
    row->addWidget(title, 1);
    auto* logout = new QPushButton(QStringLiteral("Выйти"));
    logout->setObjectName(QStringLiteral("partner_cabinet_sign_out"));
    QObject::connect(logout, &QPushButton::clicked, logout, [signOut = inputs.signOut] {
        if (signOut) signOut();
    });
    row->addWidget(logout);
    column->addWidget(bar);
    const std::string key = partnerWorkspaceKey(inputs.userIdText, inputs.loginGeneration);
    QWidget* body = inputs.builders.partnerWorkspace ? inputs.builders.partnerWorkspace(key) : nullptr;
    if (body == nullptr) body = new QWidget;
    body->setObjectName(QString::fromStdString(key));
    column->addWidget(body, 1);
    return page;
}

}  // namespace

QWidget* buildWorkspaceColumn(const WorkspacePageInputs& inputs) {
    const LoginRecord* login = &*inputs.login;
    WindowsSectionFrame frame = inputs.frame;
    frame.selectedSection = selectedWorkspaceSection(inputs.shellSection, inputs.userCanAccessSection);
    frame.layoutEditorOpen = inputs.layoutEditorOpen;
    frame.nextBackend = inputs.nextBackend;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("workspace_column"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!inputs.nextBackend && inputs.builders.windowTitleBar) {
        if (QWidget* bar = inputs.builders.windowTitleBar()) layout->addWidget(bar);
    }
    switch (windowsLayoutEditorSurface(login, inputs.layoutEditorOpen, frame.selectedSection)) {
        case WindowsLayoutEditorSurface::editor:
            layout->addWidget(new WorkspaceLayoutEditorPanel(inputs.layoutPublishing, inputs.editorActions));
            break;
        case WindowsLayoutEditorSurface::entry:
            // Above the section content only: the rail keeps its place.
            frame.contentHeader = [openEditor = inputs.enterLayoutEditingMode]() -> QWidget* {
                auto* bar = new QWidget;
                bar->setObjectName(QStringLiteral("open_windows_layout_editor_row"));
                auto* row = new QHBoxLayout(bar);
                row->setContentsMargins(16, 8, 16, 0);
                row->addStretch(1);
                auto* open = new QPushButton(QStringLiteral("Редактировать интерфейс"));
                open->setIcon(tintedIcon(appIconNamed(QStringLiteral("grid_view")), currentAppColors().onPrimary, 16));
                open->setObjectName(QString::fromLatin1(kOpenLayoutEditorKey));
                QObject::connect(open, &QPushButton::clicked, open, [openEditor] {
                    if (openEditor) openEditor();
                });
                row->addWidget(open);
                return bar;
            };
            break;
        case WindowsLayoutEditorSurface::hidden:
            break;
    }
    auto* workbench = new WindowsSectionFrameView(frame);
    workbench->setObjectName(
        QString::fromStdString(workbenchKey(inputs.userIdText, login->id, inputs.loginGeneration)));
    layout->addWidget(workbench, 1);
    if (inputs.nextBackend && inputs.builders.nextModePage) return inputs.builders.nextModePage(column);
    return column;
}

QWidget* buildWindowContent(const WorkspacePageInputs& inputs) {
    const LoginRecord* login = inputs.login ? &*inputs.login : nullptr;
    switch (chooseWorkspacePage(login)) {
        case WorkspacePage::partnerCabinet:
            // No alerts, no keyboard handler, no workspace.
            return partnerCabinet(inputs);
        case WorkspacePage::login: {
            QWidget* panel = inputs.builders.loginPanel ? inputs.builders.loginPanel() : nullptr;
            if (panel == nullptr) panel = new QWidget;
            return new WorkspacePageStack(panel, nullptr, inputs.handleShellShortcutKey);
        }
        case WorkspacePage::workspace:
            return new WorkspacePageStack(buildWorkspaceColumn(inputs), alertsColumn(inputs.builders),
                                          inputs.handleShellShortcutKey);
    }
    return nullptr;
}

}  // namespace nurv
