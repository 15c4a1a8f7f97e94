#include "navigation/frame/windows_section_frame_view.h"

#include "navigation/frame/navigation_fill_memory.h"

#include "navigation/frame/custom_section_view.h"
#include "navigation/frame/section_frame_layout.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/section_size_frame.h"
#include "navigation/frame/workspace_layout_scope.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The compact navigation band: a diagonal two-colour gradient with a line
// at its bottom.
class CompactNavigationBand : public QWidget {
public:
    explicit CompactNavigationBand(QWidget* bar) {
        setObjectName(QStringLiteral("compact_navigation_band"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 1);
        if (bar != nullptr)
            layout->addWidget(bar);
        else
            setFixedHeight(56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = currentAppColors();
        QPainter p(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, c.surface);
        gradient.setColorAt(1, c.surfaceSubtle);
        p.fillRect(rect(), gradient);
        p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    }
};

}  // namespace

WindowsSectionFrameView::WindowsSectionFrameView(WindowsSectionFrame frame, QWidget* parent)
    : QWidget(parent), frame_(std::move(frame)) {
    if (!frame_.navigationFills) frame_.navigationFills = std::make_shared<NavigationFillMemory>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

SectionNavigationInputs WindowsSectionFrameView::navigationInputs() const {
    SectionNavigationInputs inputs;
    inputs.selectedSection = frame_.selectedSection;
    inputs.visibleSections = frame_.visibleSections;
    inputs.canOpenAdministration = frame_.canOpenAdministration;
    inputs.superAdminRoleWord = frame_.superAdminRoleWord;
    inputs.badge = frame_.openBookingCount;
    inputs.busy = frame_.busy;
    inputs.layout = &frame_.layout;
    inputs.selectedCustomSection = frame_.selectedCustomSection;
    inputs.editorOpen = frame_.layoutEditorOpen;
    inputs.sidebarWidthPixels = sidebarWidthPixels(width(), frame_.layout.sidebarWidthBasisPoints());
    inputs.openSection = frame_.openSection;
    inputs.openCustomSection = frame_.openCustomSection;
    inputs.applyVisibleSectionOrder = frame_.applyVisibleSectionOrder;
    inputs.fills = frame_.navigationFills;
    return inputs;
}

QWidget* WindowsSectionFrameView::buildContentFrame(NurvLayoutBreakpoint breakpoint) {
    const CustomSection* custom = shownCustomSection(frame_.layout, frame_.selectedCustomSection);
    sectionId_ = sectionFrameId(frame_.selectedSection, custom);
    QWidget* screen = nullptr;
    if (custom != nullptr)
        screen = frame_.customSectionView ? frame_.customSectionView(frame_) : new CustomSectionView(*custom);
    else
        screen = frame_.ownScreen ? frame_.ownScreen(frame_) : buildSectionScreen(frame_);
    if (screen == nullptr) {
        screen = new QWidget;
        screen->setObjectName(QStringLiteral("custom_layout_view_") + QString::fromStdString(sectionId_));
    }
    auto scope = std::make_shared<WorkspaceLayoutScope>(frame_.layoutEditorOpen, sectionId_, breakpoint, frame_.layout,
                                                        frame_.savePanelOverride);
    auto* host = new LayoutPanelScopeHost(scope);
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(screen);
    const std::string sectionId = sectionId_;
    auto resize = [save = frame_.savePanelOverride, sectionId, breakpoint](PanelSize size) {
        if (save) save(contentPanelOverride(sectionId, breakpoint, size));
    };
    content_ = new SectionSizeFrame(frame_.layoutEditorOpen,
                                    panelSizeFor(frame_.layout, sectionId_, kContentPanelId, breakpoint), resize, host);
    content_->setObjectName(QString::fromStdString(sectionContentFrameKey(sectionId_)));
    return content_;
}

void WindowsSectionFrameView::rebuild(NurvLayoutBreakpoint breakpoint) {
    breakpoint_ = breakpoint;
    delete body_;
    body_ = new QWidget;
    QWidget* content = buildContentFrame(breakpoint);
    if (QWidget* header = frame_.contentHeader ? frame_.contentHeader() : nullptr) {
        auto* headed = new QWidget;
        auto* column = new QVBoxLayout(headed);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(header, 0);
        column->addWidget(content, 1);
        content = headed;
    }
    if (frame_.nextBackend) {
        auto* only = new QVBoxLayout(body_);
        only->setContentsMargins(0, 0, 0, 0);
        only->addWidget(content);
    } else if (breakpoint == NurvLayoutBreakpoint::compact) {
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QWidget* bar = frame_.compactNavigation ? frame_.compactNavigation(navigationInputs()) : nullptr;
        column->addWidget(new CompactNavigationBand(bar), 0);
        column->addWidget(content, 1);
    } else {
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const SectionNavigationInputs inputs = navigationInputs();
        QWidget* sidebar = frame_.navigationSidebar ? frame_.navigationSidebar(inputs) : nullptr;
        if (sidebar == nullptr) sidebar = new QWidget;
        sidebar->setFixedWidth(inputs.sidebarWidthPixels);
        row->addWidget(sidebar, 0);
        if (frame_.layoutEditorOpen) {
            ResizeStripOptions strip;
            strip.onDrag = [this](double dx, double) {
                if (frame_.storeSidebarWidth)
                    frame_.storeSidebarWidth(
                        sidebarWidthAfterDrag(frame_.layout.sidebarWidthBasisPoints(), width(), dx));
            };
            strip.toolTip = QStringLiteral("Потяните мышью, чтобы изменить ширину меню");
            strip.grip = QSize(3, 56);
            strip.alpha = 0.08;
            auto* handle = new ResizeStrip(std::move(strip));
            handle->setObjectName(QStringLiteral("windows_sidebar_resize_handle"));
            handle->setFixedWidth(10);
            row->addWidget(handle, 0);
        }
        row->addWidget(content, 1);
    }
    layout()->addWidget(body_);
    // Rebuilt from a resize of a shown frame: show it now, not on a later turn.
    if (isVisible()) body_->show();
}

void WindowsSectionFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const NurvLayoutBreakpoint next = windowsBreakpointForWidth(event->size().width());
    const bool sidebarChanged = !frame_.nextBackend && next != NurvLayoutBreakpoint::compact &&
                                sidebarWidthPixels(width(), frame_.layout.sidebarWidthBasisPoints()) != sidebarPixels_;
    if (!breakpoint_ || *breakpoint_ != next || sidebarChanged) rebuild(next);
}

void WindowsSectionFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentAppColors().pageBackground);
}

}  // namespace nurv
