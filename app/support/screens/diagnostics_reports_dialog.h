#pragma once
// «Отчёты диагностики» of one point computer: the "collect_diagnostics"
// requests with their state, the chosen report as JSON, and its save to a
// file through the save-file dialog.

#include "core/base/json.h"
#include "core/platform/save_file_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace nurv {

using DiagnosticsReportsLoader = std::function<QCoro::Task<std::vector<Json>>(std::string deviceId)>;

// "Ожидаем компьютер", "Готово", "Ошибка сбора", "Истёк срок запроса", or
// the status itself.
std::string diagnosticsRequestStatusLabel(const std::string& status);
// created_at · the status label.
std::string diagnosticsReportLine(const Json& report);
// The report whose id equals the previous one's, else the first, else none.
std::optional<std::size_t> selectDiagnosticsReport(const std::vector<Json>& reports,
                                                   const std::optional<Json>& previous);

struct DiagnosticsReportsState {
    std::vector<Json> reports;
    std::optional<std::size_t> selected;
    std::optional<std::string> errorText;
    bool loading = true;
    bool saving = false;
};

class DiagnosticsReportsDialog : public QDialog {
    Q_OBJECT
public:
    DiagnosticsReportsDialog(std::string deviceId, DiagnosticsReportsLoader loader, SaveFileDialog& saveDialog,
                             QWidget* parent = nullptr);
    const DiagnosticsReportsState& state() const { return state_; }
    bool canDownloadDiagnosticsReport() const;
    void loadDiagnosticsReports();
    void saveDiagnosticsReportFile();
    void chooseReport(std::size_t index);

private:
    friend QCoro::Task<void> runDiagnosticsReportsLoad(QPointer<DiagnosticsReportsDialog> self);
    void render();

    std::string deviceId_;
    DiagnosticsReportsLoader loader_;
    SaveFileDialog* saveDialog_;
    DiagnosticsReportsState state_;
    QProgressBar* progress_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* empty_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPlainTextEdit* json_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* download_ = nullptr;
    bool rendering_ = false;
};

}  // namespace nurv
