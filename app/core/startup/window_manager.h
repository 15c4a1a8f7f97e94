#pragma once
// The native window as the start-up and the root view use it: hidden title
// bar, no window buttons, background colour.

namespace nurv {

struct ArgbColor {
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const ArgbColor&) const = default;
};

class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual void initialize() = 0;
    // Hides the title bar; `windowButtonsVisible` false hides the buttons too.
    virtual void setTitleBarHidden(bool windowButtonsVisible) = 0;
    virtual void setBackgroundColor(const ArgbColor& color) = 0;
};

}  // namespace nurv
