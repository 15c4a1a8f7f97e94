// The save of a support device's diagnostics report through a fake
// save-file dialog: which reports may be saved, the proposed name, the file
// as python3's json reads it, a cancel, a failed write and a second press.

#include "support/screens/diagnostics_report_export.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// The fake dialog stands in for the system's save window: it records what it was asked, runs an
// optional callback as if the window were still open, then returns the prepared path. The tests
// pass it to the export function along with a DiagnosticsExportState, which carries the error text
// and the exporting flag between calls. What reaches the disk is checked by a separate python3
// process, so the file is judged by a JSON reader other than the program's own.
class FakeSaveFileDialog final : public DiagnosticsSaveFileDialog {
public:
    std::optional<QString> askSavePath(const QString& title, const QString& proposedName,
                                       const QStringList& extensions) override {
        asked.push_back({title, proposedName, extensions});
        // The ask is recorded before the callback runs, so a nested export that reached the dialog
        // would show up as a second entry. The check matters because calling an empty
        // std::function throws.
        if (during) during();
        return answer;
    }
    struct Ask {
        QString title;
        QString name;
        QStringList extensions;
    };
    // Left unset, it is the answer of a person who cancelled.
    std::optional<QString> answer;
    std::function<void()> during;
    std::vector<Ask> asked;
};

// The id holds a slash and a blank to exercise the file name, and the note holds text outside
// ASCII to exercise the file's encoding.
Json finishedReport() {
    return Json::parse(R"({"id":"a/b c","command":"collect_diagnostics","status":"succeeded",
        "result":{"status":"diagnostics_collected","schema_version":2,"note":"Точка №1"},"created_at":"2026-01-01"})");
}

class DiagnosticsReportExportTest : public TempDirTest {};

TEST_F(DiagnosticsReportExportTest, OnlyFinishedUnrestrictedReportsCanBeSaved) {
    // A report may be saved once its status is succeeded or failed. A result marked restricted
    // blocks even a succeeded one, while restricted set to false does not, and a report with no
    // status is refused. The third row is used again below by its index, so it must stay the
    // pending one.
    const struct {
        const char* report;
        bool allowed;
    } cases[] = {
        {R"({"id":1,"status":"succeeded","result":{}})", true},
        {R"({"id":1,"status":"failed","result":{}})", true},
        {R"({"id":1,"status":"pending","result":{}})", false},
        {R"({"id":1,"status":"succeeded","result":{"restricted":true}})", false},
        {R"({"id":1,"status":"succeeded","result":{"restricted":false}})", true},
        {R"({"id":1})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(canExportDiagnosticsReport(Json::parse(c.report)), c.allowed) << c.report;
    EXPECT_EQ(diagnosticsExportFileName(finishedReport()), QStringLiteral("nurv-diagnostics-a_b_c.json"));
    // A report without an id still gets a name, with null in the id's place; a numeric id appears
    // as its digits.
    EXPECT_EQ(diagnosticsExportFileName(Json::parse(R"({"status":"failed"})")),
              QStringLiteral("nurv-diagnostics-null.json"));
    EXPECT_EQ(diagnosticsExportFileName(Json::parse(R"({"id":42})")), QStringLiteral("nurv-diagnostics-42.json"));

    FakeSaveFileDialog dialog;
    DiagnosticsExportState state;
    // The export checks the report itself, so neither a pending report nor an absent one opens the
    // dialog.
    exportSupportDiagnosticsReport(Json::parse(cases[2].report), state, dialog);
    exportSupportDiagnosticsReport(std::nullopt, state, dialog);
    EXPECT_TRUE(dialog.asked.empty());
}

TEST_F(DiagnosticsReportExportTest, TheSavedFileHoldsTheFormatAndTheReportWithTwoBlanksOfIndent) {
    const QString path = QString::fromStdString((tempDir() / "report.json").string());
    // The path already holds text that is not JSON, so the parse below would fail if the save
    // appended to it or left it alone.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file that the save replaces entirely");
    old.close();
    FakeSaveFileDialog dialog;
    dialog.answer = path;
    DiagnosticsExportState state;
    exportSupportDiagnosticsReport(finishedReport(), state, dialog);
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, QStringLiteral("Сохранить диагностику NURV"));
    EXPECT_EQ(dialog.asked[0].name, QStringLiteral("nurv-diagnostics-a_b_c.json"));
    EXPECT_EQ(dialog.asked[0].extensions, QStringList{QStringLiteral("json")});
    EXPECT_TRUE(state.errorText.isEmpty());
    EXPECT_FALSE(state.exporting);

    QProcess python;
    // With -c, sys.argv[0] is "-c" itself, so the path arrives as sys.argv[1]. The script prints
    // the format, the id, the note and the file's second line as written.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys; t=open(sys.argv[1],encoding='utf-8').read(); d=json.loads(t); "
                                 "print(d['format']); print(d['command']['id']); "
                                 "print(d['command']['result']['note']); print(t.splitlines()[1])"),
                  path});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("nurv.support-diagnostics.v1"));
    // Only the proposed file name has its characters replaced; the id inside the file keeps its
    // slash and blank.
    EXPECT_EQ(lines[1], QStringLiteral("a/b c"));
    EXPECT_EQ(lines[2], QStringLiteral("Точка №1"));
    // The raw line shows what parsing would hide: the indent of two blanks, and format standing
    // first in the object.
    EXPECT_EQ(lines[3], QStringLiteral("  \"format\": \"nurv.support-diagnostics.v1\","));
}

TEST_F(DiagnosticsReportExportTest, CancelIsQuietAFailedWriteIsShownAndASecondPressWaits) {
    FakeSaveFileDialog dialog;
    DiagnosticsExportState state;
    exportSupportDiagnosticsReport(finishedReport(), state, dialog);
    EXPECT_EQ(dialog.asked.size(), 1u);
    EXPECT_TRUE(state.errorText.isEmpty());

    // Neither parent folder exists, and opening a file for writing does not create them, so the
    // write fails.
    dialog.answer = QString::fromStdString((tempDir() / "missing" / "folder" / "x.json").string());
    exportSupportDiagnosticsReport(finishedReport(), state, dialog);
    EXPECT_EQ(state.errorText, QStringLiteral("Не удалось сохранить файл диагностики."));
    EXPECT_FALSE(state.exporting);

    // A press while the dialog is open starts nothing.
    state = {};
    dialog.asked.clear();
    // With no path to return, the outer export ends as a cancel and writes nothing.
    dialog.answer.reset();
    // The nested call shares the outer call's state, so exporting has to be set before the dialog
    // opens. Otherwise the callback would open the dialog again and call itself without end.
    dialog.during = [&] { exportSupportDiagnosticsReport(finishedReport(), state, dialog); };
    exportSupportDiagnosticsReport(finishedReport(), state, dialog);
    EXPECT_EQ(dialog.asked.size(), 1u);
}

}  // namespace
}  // namespace nurv::testing
