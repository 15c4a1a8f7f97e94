#pragma once
// The application's own font (the window's) for one test, the platform's
// back after it: the platform's default has other advances, so what fits in
// it may be cut in the window.

#include "core/screens/app_root.h"

#include <QApplication>
#include <QFont>

namespace nurv::testing {

class ApplicationFontScope {
public:
    ApplicationFontScope() : platform_(QApplication::font()) { applyApplicationFont(1.0); }
    ~ApplicationFontScope() { QApplication::setFont(platform_); }
    ApplicationFontScope(const ApplicationFontScope&) = delete;
    ApplicationFontScope& operator=(const ApplicationFontScope&) = delete;

private:
    QFont platform_;
};

}  // namespace nurv::testing
