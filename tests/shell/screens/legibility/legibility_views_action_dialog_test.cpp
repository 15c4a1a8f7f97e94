// The action dialog's frame in both themes, also once a caller has named the
// dialog for its own purpose: the body's margin around the content is the
// frame's surface, not a band of another colour, and the dialog's texts pass
// the legibility check.

#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"

#include "support/async_test.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv::testing {
namespace {

// Opens an ActionDialog over a shown host window and judges it from one rendered image. SetUp
// builds the host, and each parameter then runs the test body twice, light before dark, with a new
// dialog each time. The theme must be switched before the dialog is built and stay put until the
// checks end, because the expected colour is read from the palette in force. TearDown drops the
// host and puts the theme back to light.
class LegibilityActionDialogTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new QLabel(QStringLiteral("Рабочее место"));
        layout->addWidget(wrapApplicationContent(shell));
        window->resize(1280, 800);
        window->show();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        setAppDarkMode(false);
    }

    // Each call makes a new parentless widget, so whoever calls the builder takes ownership. The
    // trailing stretch takes the spare height, keeping label and field at the top.
    static DialogContentBuilder body() {
        return [](DialogRebuild) -> QWidget* {
            auto* content = new QWidget();
            auto* layout = new QVBoxLayout(content);
            layout->addWidget(new QLabel(QStringLiteral("Название услуги")));
            auto* name = new QLineEdit(QStringLiteral("Замена покрышки"));
            name->setObjectName(QStringLiteral("serviceName"));
            layout->addWidget(name);
            layout->addStretch();
            return content;
        };
    }

    std::unique_ptr<QWidget> window;
    QLabel* shell = nullptr;
};

// The caller's name for the dialog (none: the frame's own), as the client,
// bike and repair cards name theirs.
TEST_P(LegibilityActionDialogTest, TheFrameKeepsItsSurfaceUnderAnyNameInBothThemes) {
    const QString rename = QString::fromLatin1(GetParam());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        ActionDialogOptions options;
        options.footerBuilder = [](DialogRebuild, DialogClose) -> QWidget* {
            return new QPushButton(QStringLiteral("Сохранить"));
        };
        auto* dialog = new ActionDialog(window.get(), body(), QStringLiteral("Новая услуга"), options);
        if (!rename.isEmpty()) dialog->setObjectName(rename);
        // With this attribute done() also deletes the dialog, so the pointer must not be used
        // after the end of the pass.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->resize(dialog->width(), 360);
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        const QImage image = renderedAsShown(*dialog);
        const QString shot = QStringLiteral("legibility_action_dialog_%1_%2")
                                 .arg(rename.isEmpty() ? QStringLiteral("own") : rename,
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(saveScreenshot(image, shot));
        // The body frame's margin, beside its content.
        const QWidget* frame = dialog->findChild<QWidget*>(QStringLiteral("actionDialogBodyFrame"));
        ASSERT_NE(frame, nullptr);
        // The image is indexed in the dialog's coordinates, so the point is mapped out of the
        // frame: a frame at (0, 50) and 200 high gives (4, 150).
        const QPoint margin = frame->mapTo(dialog, QPoint(4, frame->height() / 2));
        EXPECT_EQ(QColor(image.pixel(margin)).name().toStdString(),
                  currentAppColors().overlaySurface.name().toStdString())
            << "the body's margin at " << margin.x() << "," << margin.y();
        // Each finding is a non-fatal failure of its own, so one theme's findings don't keep the
        // other from being checked.
        for (const LegibilityFinding& finding : legibilityFindings(*dialog, image)) ADD_FAILURE() << finding;
        dialog->done(QDialog::Rejected);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, LegibilityActionDialogTest,
                         ::testing::Values("", "client-card-dialog", "repair-editor-dialog"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names must be non-empty and hold no dashes: "" becomes "own"
                             // and "client-card-dialog" becomes "client_card_dialog".
                             std::string name = info.param[0] == '\0' ? "own" : info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace nurv::testing
