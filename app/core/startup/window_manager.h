#pragma once
// The native window as the start-up, the root view and the window buttons
// use it: hidden title bar, no window buttons, background colour, minimise,
// maximise, restore and close. Callers ignore its failures.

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
    virtual void minimize() = 0;
    // Maximises horizontally and vertically.
    virtual void maximize() = 0;
    // Restores a maximised window to its size before.
    virtual void restore() = 0;
    virtual bool isMaximized() = 0;
    // Closes the window; what closing means (tray or exit) is the host's.
    virtual void close() = 0;
};

}  // namespace nurv
