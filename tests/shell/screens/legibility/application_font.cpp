// Every case of the legibility check draws in the application's own font, as
// the window does: the platform's default has other strokes, so what reads in
// it may not read in the window.

#include "core/screens/app_root.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

namespace nurv::testing {
namespace {

class ApplicationFontEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        platformFont_ = QApplication::font();
        applyApplicationFont(1.0);
    }
    void TearDown() override { QApplication::setFont(platformFont_); }

private:
    QFont platformFont_;
};

[[maybe_unused]] ::testing::Environment* const kApplicationFont =
    ::testing::AddGlobalTestEnvironment(new ApplicationFontEnvironment);

}  // namespace
}  // namespace nurv::testing
