#pragma once
// The workbench of the workspace page: lays the section out for the width it
// is given (navigation bar on compact windows, sidebar otherwise, content
// alone on the next backend), puts the section content frame with its layout
// scope around the screen of the selected section, and turns the editor's
// sidebar and content drags into the shell's handlers.

#include "navigation/frame/windows_section_frame.h"

#include <QWidget>

#include <optional>

namespace nurv {

class SectionSizeFrame;

class WindowsSectionFrameView : public QWidget {
public:
    explicit WindowsSectionFrameView(WindowsSectionFrame frame, QWidget* parent = nullptr);

    NurvLayoutBreakpoint breakpoint() const { return breakpoint_.value_or(NurvLayoutBreakpoint::standard); }
    const std::string& sectionId() const { return sectionId_; }
    SectionSizeFrame* contentFrame() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(NurvLayoutBreakpoint breakpoint);
    QWidget* buildContentFrame(NurvLayoutBreakpoint breakpoint);
    SectionNavigationInputs navigationInputs() const;

    WindowsSectionFrame frame_;
    std::optional<NurvLayoutBreakpoint> breakpoint_;
    std::string sectionId_;
    int sidebarPixels_ = 0;
    QWidget* body_ = nullptr;
    SectionSizeFrame* content_ = nullptr;
};

}  // namespace nurv
