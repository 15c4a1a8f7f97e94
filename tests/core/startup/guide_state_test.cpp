/*
 * Checks how the guided tour's state is read from nurv_guide.json, written back and kept apart for
 * each learner. Tests put a text into the file, attach a new controller to it, change the
 * controller and read the file again, so the file is the only link between two controllers. The
 * last test uses the JSON store alone to show what happens when a path cannot be written.
 */
#include "core/startup/guided_tour_controller.h"

#include <gtest/gtest.h>
#include <QFile>

#include "support/temp_dir.h"

namespace nurv {
namespace {

class GuideStateTest : public nurv::testing::TempDirTest {
protected:
    void writeFile(const std::string& text) {
        QFile file(QString::fromStdString(tempPath("nurv_guide.json").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A file that cannot be opened reads as "<missing>", so a write that never happened shows up
    // in the comparison.
    std::string readFile() {
        QFile file(QString::fromStdString(tempPath("nurv_guide.json").string()));
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }
    GuidedTourController attached() {
        GuidedTourController controller;
        controller.attachGuideStateFile(guideStateFilePath(tempDir()));
        return controller;
    }
};

TEST_F(GuideStateTest, FileContentsGiveTheirStateOrTheDefaults) {
    struct Case {
        std::optional<std::string> file;
        bool enabled;
        bool greeted;
        std::vector<std::string> done;
        std::optional<std::string> learner;
    };
    // Fields are judged one by one: a value of the wrong type falls back to its default, so the
    // text "false" leaves enabled true and the number 1 leaves greeted false. In a list the number
    // 3 is dropped and "b", "a" come out as "a", "b". An empty learner counts as none.
    const std::vector<Case> cases = {
        {std::nullopt, true, false, {}, std::nullopt},
        {"", true, false, {}, std::nullopt},
        {"[1,2]", true, false, {}, std::nullopt},
        {"{broken", true, false, {}, std::nullopt},
        {R"({"enabled":"false","greeted":1})", true, false, {}, std::nullopt},
        {R"({"enabled":false,"greeted":true,"done":["b",3,"a"],"learner":"anna"})", false, true, {"a", "b"}, "anna"},
        {R"({"learner":"","others":[1]})", true, false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The file of the previous case must go, or the case without a file would read it.
        std::filesystem::remove(tempPath("nurv_guide.json"));
        if (c.file) writeFile(*c.file);
        GuidedTourController controller = attached();
        EXPECT_EQ(controller.enabled(), c.enabled) << c.file.value_or("<none>");
        EXPECT_EQ(controller.greeted(), c.greeted) << c.file.value_or("<none>");
        EXPECT_EQ(std::vector<std::string>(controller.done().begin(), controller.done().end()), c.done);
        EXPECT_EQ(controller.learner(), c.learner);
        EXPECT_TRUE(controller.others().empty());
        // Attaching counts as one revision, even when the file is missing or broken.
        EXPECT_EQ(controller.revision(), 1);
    }
}

TEST_F(GuideStateTest, DoneIsWrittenBackSorted) {
    writeFile(R"({"done":["b",3,"a"]})");
    GuidedTourController controller = attached();
    // Any change saves the whole state, so this also writes out the cleaned list. The learner and
    // others members are left out while they are empty.
    controller.setGreeted(true);
    EXPECT_EQ(readFile(), R"({"enabled":true,"greeted":true,"done":["a","b"]})");
}

TEST_F(GuideStateTest, EachLearnerFindsTheirOwnStateAfterSwitching) {
    GuidedTourController controller = attached();
    int notices = 0;
    controller.addListener([&] { ++notices; });
    // Names are trimmed and lower-cased, so this and "ANNA" below are the same learner.
    controller.setLearner("  Anna ");
    controller.markDone("rental");
    controller.setLearner("boris");
    EXPECT_TRUE(controller.done().empty());
    controller.setEnabled(false);
    // Switching back swaps the states: boris moves into others with enabled false, and anna's
    // entry leaves it to become the top-level state.
    controller.setLearner("ANNA");
    EXPECT_EQ(controller.learner(), "anna");
    EXPECT_EQ(controller.done().count("rental"), 1u);
    EXPECT_TRUE(controller.enabled());
    EXPECT_EQ(readFile(), R"({"enabled":true,"greeted":false,"done":["rental"],"learner":"anna",)"
                          R"("others":{"boris":{"enabled":false,"greeted":false,"done":[]}}})");

    const int before = notices;
    controller.setLearner("anna");  // same learner: nothing happens
    controller.setLearner("   ");   // empty key: nothing happens
    EXPECT_EQ(notices, before);

    // A second controller knows only what the file holds, which proves that boris's setting was
    // saved and not just remembered.
    GuidedTourController reloaded = attached();
    EXPECT_EQ(reloaded.learner(), "anna");
    reloaded.setLearner("boris");
    EXPECT_FALSE(reloaded.enabled());
}

TEST_F(GuideStateTest, WriteCreatesTheFolderAndReadOnlyFolderLosesOnlyPersistence) {
    // Neither "a" nor "b" exists yet; the write has to create both.
    JsonFileStore nested(tempDir() / "a" / "b" / "state.json");
    nested.write(Json{{"x", 1}});
    EXPECT_EQ(nested.read(), (Json{{"x", 1}}));
    // A regular file takes the place of a parent folder. This blocks the write whatever rights the
    // test runs with, which a read-only folder would not do for an administrator.
    JsonFileStore blocker(tempPath("blocker"));
    blocker.write(Json::object());
    JsonFileStore impossible(tempPath("blocker") / "inside-a-file.json");
    nested.write(Json{{"x", 2}});
    impossible.write(Json{{"y", 1}});  // no throw
    // The failed write leaves nothing behind, and reading such a path gives an empty object.
    EXPECT_EQ(impossible.read(), Json::object());
}

}  // namespace
}  // namespace nurv
