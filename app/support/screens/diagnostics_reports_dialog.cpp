#include "support/screens/diagnostics_reports_dialog.h"

#include "ui/status/floating_snack_bar.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "support/screens/diagnostics_report_export.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace nurv {
namespace diagnostics_reports_parts {

constexpr const char* kReportsUnavailableText = "Не удалось получить отчёты. Проверь связь и права доступа.";

std::string memberText(const Json& report, const char* key) {
    const Json* value = report.is_object() ? findMember(report, key) : nullptr;
    return value == nullptr ? std::string() : jsonTextForm(*value);
}

// The save dialog of the exports under the report export's own interface.
class ExportDialogOverSaveFile final : public DiagnosticsSaveFileDialog {
public:
    explicit ExportDialogOverSaveFile(SaveFileDialog& dialog) : dialog_(&dialog) {}
    std::optional<QString> askSavePath(const QString& title, const QString& proposedName,
                                       const QStringList& extensions) override {
        const std::optional<std::string> path =
            dialog_->askSavePath(toStdString(title), toStdString(proposedName),
                                 extensions.isEmpty() ? std::string("json") : toStdString(extensions.front()));
        if (!path) return std::nullopt;
        return toQString(*path);
    }

private:
    SaveFileDialog* dialog_;
};

}  // namespace diagnostics_reports_parts

using namespace diagnostics_reports_parts;

std::string diagnosticsRequestStatusLabel(const std::string& status) {
    if (status == "queued" || status == "delivered") return "Ожидаем компьютер";
    if (status == "succeeded") return "Готово";
    if (status == "failed") return "Ошибка сбора";
    if (status == "expired") return "Истёк срок запроса";
    return status;
}

std::string diagnosticsReportLine(const Json& report) {
    return memberText(report, "created_at") + " · " + diagnosticsRequestStatusLabel(memberText(report, "status"));
}

std::optional<std::size_t> selectDiagnosticsReport(const std::vector<Json>& reports,
                                                   const std::optional<Json>& previous) {
    if (previous) {
        const std::string id = memberText(*previous, "id");
        for (std::size_t i = 0; i < reports.size(); ++i)
            if (memberText(reports[i], "id") == id) return i;
    }
    if (reports.empty()) return std::nullopt;
    return 0;
}

QCoro::Task<void> runDiagnosticsReportsLoad(QPointer<DiagnosticsReportsDialog> self) {
    DiagnosticsReportsLoader loader = self->loader_;
    std::optional<std::vector<Json>> reports;
    try {
        reports = co_await loader(self->deviceId_);
    } catch (const std::exception&) {
        reports.reset();
    }
    if (self.isNull()) co_return;
    DiagnosticsReportsState& state = self->state_;
    if (reports) {
        std::optional<Json> previous;
        if (state.selected && *state.selected < state.reports.size()) previous = state.reports[*state.selected];
        state.reports = std::move(*reports);
        state.selected = selectDiagnosticsReport(state.reports, previous);
    } else {
        state.errorText = kReportsUnavailableText;
    }
    state.loading = false;
    self->render();
}

DiagnosticsReportsDialog::DiagnosticsReportsDialog(std::string deviceId, DiagnosticsReportsLoader loader,
                                                   SaveFileDialog& saveDialog, QWidget* parent)
    : QDialog(parent), deviceId_(std::move(deviceId)), loader_(std::move(loader)), saveDialog_(&saveDialog) {
    setObjectName(QStringLiteral("diagnostics-reports-dialog"));
    // A window of its own: the theme of the active mode.
    applyActiveTheme(this);
    setWindowTitle(QStringLiteral("Отчёты диагностики"));
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Отчёты диагностики"));
    QFont heavy = title->font();
    heavy.setPixelSize(18);
    heavy.setBold(true);
    title->setFont(heavy);
    column->addWidget(title);
    auto* intro =
        new QLabel(QStringLiteral("Запрос, исполнитель и время сохранены в истории. Офлайн-точка ответит "
                                  "после подключения; затем нажми «Обновить»."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("diagnostics-reports-progress"));
    progress_->setRange(0, 0);
    progress_->setFixedHeight(4);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("diagnostics-reports-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    column->addWidget(error_);
    empty_ = new QLabel(QStringLiteral("Отчётов пока нет. Нажми «Диагностика» в карточке компьютера."));
    empty_->setObjectName(QStringLiteral("diagnostics-reports-empty"));
    column->addWidget(empty_);
    choice_ = new QComboBox;
    choice_->setObjectName(QStringLiteral("diagnostics-reports-choice"));
    choice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(choice_, &QComboBox::activated, this, [this](int index) {
        if (!rendering_ && index >= 0) chooseReport(static_cast<std::size_t>(index));
    });
    column->addWidget(choice_);
    json_ = new QPlainTextEdit;
    json_->setObjectName(QStringLiteral("diagnostics-reports-json"));
    json_->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    json_->setFont(mono);
    column->addWidget(json_, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    refresh_ =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("diagnostics-reports-refresh"), AppButtonLook::text);
    connect(refresh_, &QPushButton::clicked, this, [this] { loadDiagnosticsReports(); });
    download_ = makeAppButton(QStringLiteral("Скачать JSON"), QStringLiteral("diagnostics-reports-download"),
                              AppButtonLook::tonal);
    setAppButtonIcon(download_, appDownloadIcon(), AppButtonLook::tonal);
    connect(download_, &QPushButton::clicked, this, [this] { saveDiagnosticsReportFile(); });
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("diagnostics-reports-close"), AppButtonLook::text);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(refresh_);
    actions->addWidget(download_);
    actions->addWidget(close);
    column->addLayout(actions);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen != nullptr ? screen->availableGeometry().height() * 6 / 10 : 560;
    setMinimumWidth(800);  // 760 of content
    resize(800, std::max(420, height));
    loadDiagnosticsReports();
}

bool DiagnosticsReportsDialog::canDownloadDiagnosticsReport() const {
    return state_.selected && *state_.selected < state_.reports.size() &&
           canExportDiagnosticsReport(state_.reports[*state_.selected]);
}

void DiagnosticsReportsDialog::loadDiagnosticsReports() {
    state_.loading = true;
    state_.errorText.reset();
    render();
    static_cast<void>(runDiagnosticsReportsLoad(QPointer<DiagnosticsReportsDialog>(this)));
}

void DiagnosticsReportsDialog::saveDiagnosticsReportFile() {
    if (!canDownloadDiagnosticsReport() || state_.saving) return;
    state_.saving = true;
    render();
    ExportDialogOverSaveFile dialog(*saveDialog_);
    DiagnosticsExportState exporting;
    exportSupportDiagnosticsReport(state_.reports[*state_.selected], exporting, dialog);
    if (!exporting.errorText.isEmpty()) state_.errorText = toStdString(exporting.errorText);
    state_.saving = false;
    render();
    if (!exporting.savedPath.isEmpty()) {
        showHostMessage(this, Clock::system(), "diagnostics-report-saved",
                        "Диагностика сохранена: " + toStdString(exporting.savedPath));
    }
}

void DiagnosticsReportsDialog::chooseReport(std::size_t index) {
    if (index >= state_.reports.size()) return;
    state_.selected = index;
    render();
}

void DiagnosticsReportsDialog::render() {
    rendering_ = true;
    progress_->setVisible(state_.loading);
    error_->setVisible(state_.errorText.has_value());
    error_->setText(toQString(state_.errorText.value_or(std::string())));
    empty_->setVisible(!state_.loading && state_.reports.empty());
    choice_->setVisible(!state_.reports.empty());
    choice_->clear();
    for (const Json& report : state_.reports) choice_->addItem(toQString(diagnosticsReportLine(report)));
    if (state_.selected) choice_->setCurrentIndex(static_cast<int>(*state_.selected));
    const bool shown = state_.selected && *state_.selected < state_.reports.size();
    json_->setPlainText(
        shown ? toQString(state_.reports[*state_.selected].dump(2, ' ', false, Json::error_handler_t::replace))
              : QString());
    refresh_->setEnabled(!state_.loading);
    download_->setEnabled(canDownloadDiagnosticsReport() && !state_.saving);
    rendering_ = false;
}

}  // namespace nurv
