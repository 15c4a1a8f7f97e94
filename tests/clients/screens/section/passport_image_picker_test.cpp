// The passport picker of the client form: its option checks, the picture
// fitted to 2400 pixels and written as a JPEG of quality 88 in the private
// scans folder, the file dialog driven offscreen, and the failure texts the
// form shows.

#include "clients/screens/section/passport_image_picker.h"
#include "clients/screens/section/passport_scan_panel.h"

#include "clients/scanning/sane_passport_scanner.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCameraDevice>
#include <QFile>
#include <QFileDialog>
#include <QMediaDevices>

#include "core/photos/photo_image_fixtures.h"
#include "support/async_test.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <fstream>

namespace nurv::testing {
namespace {

// Follows a passport picture from its source to the stored JPEG: reading and turning the file,
// fitting it to the width, writing it, and the same path run through the real file dialog. The
// pictures are generated here as plain fills, because the checks look at sizes, JPEG quality and
// file names and not at content. Files go to a temporary folder, and the dialog tests start the
// picker's task first, then act on the dialog once it is visible and wait for the task to finish.
QImage pagePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 240));
    return image;
}

void writeBytes(const std::filesystem::path& file, const QByteArray& bytes) {
    // Binary mode keeps newline bytes unchanged on every platform. The stream closes when the
    // function returns, so the caller can read the complete file straight away.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

QByteArray readBytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // A file that cannot be opened is recorded as a failure, but the test goes on with empty
    // bytes.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

TEST(PassportImagePicker, TheOptionsAreCheckedAsThePickerChecksThem) {
    struct Case {
        int quality;
        int width;
        bool accepted;
    };
    // Both ends of the quality range, 0 and 100, are allowed. The width has no upper bound here,
    // and 0 is accepted because it switches the scaling off.
    for (const Case c : {Case{88, 2400, true}, Case{0, 0, true}, Case{100, 1, true}, Case{-1, 2400, false},
                         Case{101, 2400, false}, Case{88, -1, false}}) {
        PassportPickerOptions options;
        options.jpegQuality = c.quality;
        options.maxWidth = c.width;
        if (c.accepted) {
            EXPECT_NO_THROW(checkPassportPickerOptions(options)) << c.quality << " " << c.width;
        } else {
            EXPECT_THROW(checkPassportPickerOptions(options), ArgumentError) << c.quality << " " << c.width;
        }
    }
}

TEST(PassportImagePicker, AWidePictureIsScaledToTheWidthAndANarrowOneKept) {
    struct Case {
        QSize picture;
        int maxWidth;
        QSize fitted;
    };
    // Only the width is limited, so a tall picture of 1000 by 3000 stays as it is. 3000 by 1000
    // shrinks by 0.8 to 2400 by 800. For 4801 by 2000 the exact height is about 999.8 and comes
    // out as 1000. A limit of 0 keeps the size.
    for (const Case c : {Case{{3000, 1000}, 2400, {2400, 800}}, Case{{2400, 1800}, 2400, {2400, 1800}},
                         Case{{1000, 3000}, 2400, {1000, 3000}}, Case{{4801, 2000}, 2400, {2400, 1000}},
                         Case{{3000, 1000}, 0, {3000, 1000}}}) {
        EXPECT_EQ(fitPassportPicture(pagePicture(c.picture.width(), c.picture.height()), c.maxWidth).size(), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(PassportScanPanel, TheCaptionNamesTheFileOrTheRunningScan) {
    struct Case {
        std::optional<std::string> picture;
        bool scanning;
        const char* caption;
    };
    // A chosen picture takes precedence over a running scan, and a path of blanks counts as no
    // picture. Both slash and backslash end the folder part, so a Windows path is shortened on
    // other systems too.
    for (const Case& c : {Case{std::nullopt, false, "Фото паспорта не выбрано"},
                          Case{std::string("   "), false, "Фото паспорта не выбрано"},
                          Case{std::nullopt, true, "Сканирование запущено"},
                          Case{std::string("/data/karisto_scans/client_scan_1.jpg"), true, "client_scan_1.jpg"},
                          Case{std::string("C:\\Scans\\паспорт.jpg"), false, "паспорт.jpg"},
                          Case{std::string("passport.jpg"), false, "passport.jpg"}}) {
        EXPECT_EQ(passportPanelCaption(c.picture, c.scanning), c.caption) << c.picture.value_or("none");
    }
}

class PassportPickerFilesTest : public TempDirTest {};

TEST_F(PassportPickerFilesTest, AFileIsReadUprightAndBadOrHugeFilesAreRefused) {
    // EXIF 6: the stored landscape picture is shown turned a quarter clockwise.
    const std::filesystem::path turned = tempDir() / "turned.jpg";
    // The stored pixels are 80 by 40. Reading has to apply the orientation tag, which swaps the
    // sides to 40 by 80.
    writeBytes(turned, withExifOrientation(encodeImage(pagePicture(80, 40), "jpeg"), 6));
    EXPECT_EQ(readPassportPictureFile(turned).size(), QSize(40, 80));

    const std::filesystem::path text = tempDir() / "notes.jpg";
    writeBytes(text, QByteArray("not a picture at all"));
    const std::filesystem::path huge = tempDir() / "huge.bmp";
    writeBytes(huge, bmpHeaderOnly(16385, 10));
    // Content that is no picture, a header announcing 16385 by 10 and a missing file all end in
    // the same message, so the form has one text to show for them.
    for (const std::filesystem::path& file : {text, huge, tempDir() / "missing.jpg"}) {
        try {
            static_cast<void>(readPassportPictureFile(file));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << file << " was read";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Не удалось прочитать фото") << file;
        }
    }
}

TEST_F(PassportPickerFilesTest, ThePictureIsWrittenAsAJpegOfTheOptionsWidthAndQuality) {
    FakeClock clock;
    const Instant now = clock.now();
    // The options are left at their defaults, so the size and quality checked below are also a
    // check of those defaults.
    const std::filesystem::path written =
        writePassportPicture(pagePicture(3000, 1000), PassportPickerOptions{}, tempDir(), now, "passport_file");
    // The name is made of the prefix and the clock's microseconds, which the fake clock makes
    // predictable.
    EXPECT_EQ(written, tempDir() / ("passport_file_" + std::to_string(now.microsSinceEpoch()) + ".jpg"));
    const QByteArray bytes = readBytes(written);
    EXPECT_EQ(decodeImage(toBytes(bytes)).size(), QSize(2400, 800));
    EXPECT_EQ(jpegQualitiesOf(bytes).count(88), 1u);
    EXPECT_EQ(jpegQualitiesOf(bytes).count(92), 0u);
    // Writing does not create the folder; a missing one is a StateError, so the caller has to
    // prepare it first.
    EXPECT_THROW(writePassportPicture(pagePicture(10, 10), PassportPickerOptions{}, tempDir() / "no-such-folder", now,
                                      "passport_file"),
                 StateError);
}

// Drives the picker through its own file dialog. The clock and the parent window are members, so
// they outlive the pickers and tasks that the tests create as locals.
class PassportGalleryPickerTest : public TempDirTest {
protected:
    // The picker's file dialog once it is shown.
    static QFileDialog* galleryDialog() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top);
                dialog != nullptr && dialog->isVisible() && dialog->objectName() == "passport-gallery-dialog")
                return dialog;
        // Null means the dialog is not on screen yet; the tests poll until that changes before
        // they touch it.
        return nullptr;
    }
    // The picker is taken by reference and used by the running task, so a test has to declare it
    // before the task.
    QCoro::Task<std::optional<std::string>> pick(QtPassportImagePicker& picker) {
        return picker.pickImage(PassportImageSource::gallery, PassportPickerOptions{});
    }

    FakeClock clock;
    QWidget window;
};

TEST_F(PassportGalleryPickerTest, AChosenFileComesBackAsAFittedCopyInThePrivateScansFolder) {
    const std::filesystem::path chosen = tempDir() / "passport.png";
    writeBytes(chosen, encodeImage(pagePicture(3600, 1200), "png"));
    // Read before the pick, to show afterwards that the user's own file was not changed.
    const QByteArray original = readBytes(chosen);
    // The test does not create the data folder or the scans folder in it, so the picker has to do
    // that itself.
    QtPassportImagePicker picker([this] { return QPointer<QWidget>(&window); }, clock, tempDir() / "data");
    StartedTask<std::optional<std::string>> task(pick(picker));
    ASSERT_TRUE(spinUntil([] { return galleryDialog() != nullptr; }));
    galleryDialog()->selectFile(QString::fromStdString(chosen.string()));
    // QFileDialog makes accept() protected while it is public in QDialog. The call through the
    // base class is virtual and still runs the file dialog's version.
    static_cast<QDialog*>(galleryDialog())->accept();
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    const std::optional<std::string> path = task.result();
    ASSERT_TRUE(path);
    const std::filesystem::path folder = tempDir() / "data" / kScansFolderName;
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), folder);
    EXPECT_EQ(std::filesystem::path(*path).filename().string().rfind("passport_file_", 0), 0u) << *path;
    // The mask leaves the nine read, write and execute bits, and they must equal the owner's three
    // exactly. Any access for the group or others fails the check.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const QByteArray copy = readBytes(*path);
    // 3600 by 1200 is scaled by two thirds to 2400 by 800, and the PNG comes back as a JPEG.
    EXPECT_EQ(decodeImage(toBytes(copy)).size(), QSize(2400, 800));
    EXPECT_EQ(jpegQualitiesOf(copy).count(88), 1u);
    EXPECT_EQ(readBytes(chosen), original) << "the chosen file stays as it was";
}

TEST_F(PassportGalleryPickerTest, ACancelledDialogGivesNothingAndAnUnreadableFileTheReadingFailure) {
    QtPassportImagePicker picker([this] { return QPointer<QWidget>(&window); }, clock, tempDir() / "data");
    {
        // The inner block ends the first task before the second pick opens a dialog with the same
        // object name.
        StartedTask<std::optional<std::string>> task(pick(picker));
        ASSERT_TRUE(spinUntil([] { return galleryDialog() != nullptr; }));
        galleryDialog()->reject();
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
        // Cancelling is an ordinary outcome: the result is empty and nothing is thrown.
        EXPECT_FALSE(task.result());
    }
    const std::filesystem::path text = tempDir() / "scan.jpg";
    // The name promises a JPEG but the content is text, so the refusal has to come from reading
    // the file and not from its extension.
    writeBytes(text, QByteArray("plain text"));
    StartedTask<std::optional<std::string>> task(pick(picker));
    ASSERT_TRUE(spinUntil([] { return galleryDialog() != nullptr; }));
    galleryDialog()->selectFile(QString::fromStdString(text.string()));
    static_cast<QDialog*>(galleryDialog())->accept();
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    // The reading failure is kept in the finished task and is thrown when the result is taken.
    EXPECT_EQ(failureText([&] { static_cast<void>(task.result()); }), "Не удалось прочитать фото");
}

TEST_F(PassportGalleryPickerTest, TheCameraIsOfferedOnlyWhenTheSystemListsOne) {
    QtPassportImagePicker picker([this] { return QPointer<QWidget>(&window); }, clock, tempDir() / "data");
    // The expected value comes from the same system list, so this check holds on computers with
    // and without a camera.
    EXPECT_EQ(picker.cameraAvailable(), !QMediaDevices::videoInputs().isEmpty());
    // The rest expects the "no camera" failure, which needs a computer that has none.
    if (picker.cameraAvailable()) GTEST_SKIP() << "this computer has a camera";
    StartedTask<std::optional<std::string>> task(
        picker.pickImage(PassportImageSource::camera, PassportPickerOptions{}));
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText([&] { static_cast<void>(task.result()); }), "камера не найдена");
}

}  // namespace
}  // namespace nurv::testing
