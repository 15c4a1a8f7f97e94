#pragma once
// The small always-on-top label that tells the person at the computer that
// the screen is being transmitted: 112 x 32, white with a red outline and
// the red text "Трансляция", frameless, on top, never activated and never
// taking the focus. A left click is reported; the label stays until hidden.

#include <QPoint>

#include <functional>
#include <memory>

class QWidget;

namespace nurv::host {

inline constexpr const char* kIndicatorText = "Трансляция";
inline constexpr int kIndicatorWidth = 112;
inline constexpr int kIndicatorHeight = 32;

class IndicatorWindow {
public:
    virtual ~IndicatorWindow() = default;

    // Creates the label when there is none, places it at `topLeft` and shows
    // it without activating it; false when it could not be shown.
    virtual bool showAt(QPoint topLeft) = 0;
    // Destroys the label when there is one.
    virtual void destroy() = 0;
    virtual bool exists() const = 0;

    std::function<void()> onClicked;
};

// The label of this desktop.
std::unique_ptr<IndicatorWindow> desktopIndicatorWindow();
// Its widget while it exists (for a look at it), else nullptr.
QWidget* indicatorWidgetOf(IndicatorWindow& window);

// For tests: records where it was shown and fails where it is told to.
class RecordingIndicatorWindow final : public IndicatorWindow {
public:
    bool showSucceeds = true;
    int creations = 0;
    std::vector<QPoint> placements;

    bool showAt(QPoint topLeft) override;
    void destroy() override { exists_ = false; }
    bool exists() const override { return exists_; }
    // As a left click on the label.
    void click() {
        if (onClicked) onClicked();
    }

private:
    bool exists_ = false;
};

}  // namespace nurv::host
