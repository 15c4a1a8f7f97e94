// «Отчёты диагностики» of one computer: the status labels, what may be
// downloaded, the selection kept over «Обновить», a failed load keeping the
// list, the saved file read back by Python's json, a failed save, and the
// screenshots in both colour sets.

#include "support/screens/diagnostics_reports_dialog.h"
#include "support/child_process.h"
#include "ui/status/floating_snack_bar.h"

#include "support/async_test.h"
#include "support/temp_dir.h"

#include "dialog_screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class FakeSave final : public SaveFileDialog {
public:
    std::optional<std::string> askSavePath(const std::string& title, const std::string& proposedName,
                                           const std::string& extension) override {
        asked.push_back(title + "|" + proposedName + "|" + extension);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<std::string> asked;
};

Json report(const char* id, const char* status, Json result = nullptr) {
    Json r{{"id", id}, {"command", "collect_diagnostics"}, {"status", status}, {"created_at", "05.03 10:00"}};
    if (!result.is_null()) r["result"] = std::move(result);
    return r;
}

class DiagnosticsReportsDialogTest : public TempDirTest {
protected:
    DiagnosticsReportsLoader loader() {
        return [this](std::string deviceId) -> QCoro::Task<std::vector<Json>> {
            asked.push_back(deviceId);
            if (fail) throw std::runtime_error("HTTP 503");
            co_return answer;
        };
    }
    std::vector<Json> answer;
    bool fail = false;
    std::vector<std::string> asked;
    FakeSave save;
};

TEST_F(DiagnosticsReportsDialogTest, LabelsAndTheDownloadRule) {
    struct Case {
        const char* status;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{"queued", "Ожидаем компьютер"},
                                           {"delivered", "Ожидаем компьютер"},
                                           {"succeeded", "Готово"},
                                           {"failed", "Ошибка сбора"},
                                           {"expired", "Истёк срок запроса"},
                                           {"cancelled", "cancelled"}})
        EXPECT_EQ(diagnosticsRequestStatusLabel(c.status), c.label);
    EXPECT_EQ(diagnosticsReportLine(report("1", "delivered")), "05.03 10:00 · Ожидаем компьютер");

    struct Download {
        Json report;
        bool allowed;
    };
    for (const Download& d : std::vector<Download>{{report("1", "delivered"), false},
                                                   {report("2", "failed"), true},
                                                   {report("3", "succeeded", Json{{"restricted", true}}), false},
                                                   {report("4", "succeeded", Json{{"restricted", "true"}}), true}}) {
        answer = {d.report};
        DiagnosticsReportsDialog dialog("dev-1", loader(), save);
        spinPending();
        EXPECT_EQ(dialog.canDownloadDiagnosticsReport(), d.allowed) << d.report.dump();
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("diagnostics-reports-download"))->isEnabled(),
                  d.allowed);
    }
}

TEST_F(DiagnosticsReportsDialogTest, TheSelectionStaysOverARefreshAndAFailureKeepsTheList) {
    answer = {report("a", "succeeded"), report("b", "failed")};
    DiagnosticsReportsDialog dialog("dev-1", loader(), save);
    spinPending();
    EXPECT_EQ(asked, std::vector<std::string>{"dev-1"});
    EXPECT_EQ(dialog.state().selected, std::optional<std::size_t>(0));
    dialog.chooseReport(1);
    answer = {report("c", "queued"), report("b", "failed")};
    dialog.findChild<QPushButton*>(QStringLiteral("diagnostics-reports-refresh"))->click();
    spinPending();
    EXPECT_EQ(dialog.state().selected, std::optional<std::size_t>(1)) << "b is still listed";
    answer = {report("c", "queued")};
    dialog.loadDiagnosticsReports();
    spinPending();
    EXPECT_EQ(dialog.state().selected, std::optional<std::size_t>(0)) << "b is gone: the first";
    fail = true;
    dialog.loadDiagnosticsReports();
    spinPending();
    EXPECT_EQ(dialog.state().reports.size(), 1u);
    EXPECT_EQ(dialog.state().errorText.value_or(""), "Не удалось получить отчёты. Проверь связь и права доступа.");
    EXPECT_FALSE(dialog.state().loading);
    answer = {};
    fail = false;
    dialog.loadDiagnosticsReports();
    spinPending();
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("diagnostics-reports-empty"))->isVisibleTo(&dialog));
}

TEST_F(DiagnosticsReportsDialogTest, TheSavedReportReadsBackAsJson) {
    answer = {report("r/1", "succeeded", Json{{"queue", {{"pending", 2}}}, {"restricted", false}})};
    DiagnosticsReportsDialog dialog("dev-1", loader(), save);
    spinPending();
    const std::filesystem::path file = tempPath("report.json");
    save.answer = file.string();
    dialog.findChild<QPushButton*>(QStringLiteral("diagnostics-reports-download"))->click();
    ASSERT_EQ(save.asked, std::vector<std::string>{"Сохранить диагностику NURV|nurv-diagnostics-r_1.json|json"});
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8'));"
                                 "print(d['format'], d['command']['id'], d['command']['result']['queue']['pending'])"),
                  QString::fromStdString(file.string())});
    ASSERT_TRUE(testing::waitUntilEnded(python));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "nurv.support-diagnostics.v1 r/1 2");
    auto* saved = dialog.findChild<FloatingSnackBar*>(QStringLiteral("diagnostics-report-saved"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->text().toStdString(), "Диагностика сохранена: " + file.string());

    save.answer = (tempDir() / "missing" / "report.json").string();
    dialog.saveDiagnosticsReportFile();
    EXPECT_EQ(dialog.state().errorText.value_or(""), "Не удалось сохранить файл диагностики.");
    EXPECT_FALSE(dialog.state().saving);
}

TEST_F(DiagnosticsReportsDialogTest, Screenshots) {
    answer = {report("cmd-41", "succeeded",
                     Json{{"app_version", "5.3.0"}, {"queue", {{"pending", 2}, {"failed", 0}}}, {"restricted", false}}),
              report("cmd-40", "delivered")};
    saveDialogScreenshots(
        [this](QWidget* window) -> std::unique_ptr<QDialog> {
            auto dialog = std::make_unique<DiagnosticsReportsDialog>("dev-1", loader(), save, window);
            spinPending();
            dialog->resize(800, 520);
            return dialog;
        },
        QStringLiteral("diagnostics_reports_dialog"));
}

}  // namespace
}  // namespace nurv::testing
