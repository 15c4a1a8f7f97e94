#include "ui/catalog/catalog_category_editor.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/plain_error_text.h"
#include "core/text/redaction.h"
#include "ui/catalog/catalog_category_requests.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/screen_state/screen_state.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

CatalogCategoryEditor::CatalogCategoryEditor(CatalogCategoryEditorInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), text_(std::make_unique<StateTextController>(QString())) {
    setObjectName(QStringLiteral("catalog-category-editor-") + QString::fromStdString(inputs_.kind));
    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = new QLabel(inputs_.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color:%1;").arg(colors.text.name()));
    column->addWidget(title);
    auto* hint =
        new QLabel(inputs_.hint.isEmpty() ? QString::fromUtf8(kCatalogCategoryEditorHint) : inputs_.hint, this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:%1;").arg(colors.textSecondary.name()));
    column->addWidget(hint);
    errorLine_ = new QLabel(this);
    errorLine_->setObjectName(QStringLiteral("catalog-category-error"));
    errorLine_->setWordWrap(true);
    errorLine_->setStyleSheet(QStringLiteral("color:%1;").arg(colors.danger.name()));
    column->addWidget(errorLine_);
    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("catalog-category-chips"));
    new WrapLayout(chips_);
    column->addWidget(chips_);
    fieldLabel_ = new QLabel(this);
    fieldLabel_->setObjectName(QStringLiteral("catalog-category-name-label"));
    fieldLabel_->setWordWrap(true);
    fieldLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(colors.textSecondary.name()));
    column->addWidget(fieldLabel_);
    auto* row = new QHBoxLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("catalog-category-name"));
    field_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                                         "padding:7px 10px;}")
                              .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name()));
    bindTextField(*field_, *text_);
    connect(field_, &QLineEdit::returnPressed, this, &CatalogCategoryEditor::saveCatalogCategoryName);
    row->addWidget(field_, 1);
    saveButton_ = makeAppButton(QString(), QStringLiteral("catalog-category-save"), AppButtonLook::filled, this);
    connect(saveButton_, &QPushButton::clicked, this, &CatalogCategoryEditor::saveCatalogCategoryName);
    row->addWidget(saveButton_);
    cancelButton_ = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("catalog-category-cancel"),
                                  AppButtonLook::outlined, this);
    connect(cancelButton_, &QPushButton::clicked, this, &CatalogCategoryEditor::cancelRenaming);
    row->addWidget(cancelButton_);
    column->addLayout(row);
    rebuild();
}

CatalogCategoryEditor::~CatalogCategoryEditor() = default;

void CatalogCategoryEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loaded_) return;
    loaded_ = true;
    runCatalogCategoryRequest(QPointer<CatalogCategoryEditor>(this), Call::load, {}, {});
}

void CatalogCategoryEditor::startRenaming(const std::string& category) {
    if (busy_) return;
    editing_ = category;
    text_->setText(QString::fromStdString(category));
    rebuild();
}

void CatalogCategoryEditor::cancelRenaming() {
    if (busy_) return;
    editing_.reset();
    text_->setText(QString());
    rebuild();
}

void CatalogCategoryEditor::saveCatalogCategoryName() {
    if (busy_) return;
    const std::string name = text_->text().trimmed().toStdString();
    if (name.empty()) return;
    if (editing_) {
        runCatalogCategoryRequest(QPointer<CatalogCategoryEditor>(this), Call::rename, *editing_, name);
    } else {
        runCatalogCategoryRequest(QPointer<CatalogCategoryEditor>(this), Call::create, name, {});
    }
}

void CatalogCategoryEditor::remove(const std::string& category) {
    if (busy_) return;
    runCatalogCategoryRequest(QPointer<CatalogCategoryEditor>(this), Call::remove, category, {});
}

QCoro::Task<void> CatalogCategoryEditor::attempt(QPointer<CatalogCategoryEditor> editor, Call call, std::string name,
                                                 std::string target) {
    if (editor->inputs_.api == nullptr) throw StateError("No API client");
    std::string token;
    if (editor->inputs_.accessToken) token = co_await editor->inputs_.accessToken();
    if (editor.isNull()) co_return;
    editor->lastToken_ = token;
    std::vector<std::string> list = co_await editor->send(call, token, name, target);
    if (editor.isNull()) co_return;
    editor->categories_ = std::move(list);
    if (call != Call::load) {
        editor->editing_.reset();
        editor->text_->setText(QString());
    }
    editor->rebuild();
    if (!editor->inputs_.refreshCatalogCategories) co_return;
    // The change is made and shown: a failed reload of the workspace's own
    // lists is no failure of it (the next sync reads them again) and is not
    // told as one, which would invite the change again. The first load's
    // reload fails as the load does.
    if (call == Call::load) {
        co_await editor->inputs_.refreshCatalogCategories();
        co_return;
    }
    try {
        co_await editor->inputs_.refreshCatalogCategories();
    } catch (...) {
    }
}

QCoro::Task<void> CatalogCategoryEditor::runCatalogCategoryRequest(QPointer<CatalogCategoryEditor> editor, Call call,
                                                                   std::string name, std::string target) {
    editor->busy_ = true;
    editor->error_.clear();
    editor->rebuild();
    std::exception_ptr failure;
    try {
        co_await attempt(editor, call, name, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (editor.isNull()) co_return;
    if (failure) editor->error_ = editor->failureText(failure);
    editor->busy_ = false;
    editor->rebuild();
    emit editor->callFinished();
}

QString CatalogCategoryEditor::failureText(const std::exception_ptr& failure) const {
    // The failure's text as people read it; a token the server echoes back
    // never shows.
    std::string text = redactSecretText(plainErrorText(personErrorText(failure)));
    // The catalogue's refusals carry the server's own sentence in `error`.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& refusal) {
        if (!jsonNestsDeeperThan(refusal.body(), kMaxErrorBodyNesting)) {
            const std::optional<Json> answer = tryParseJson(refusal.body());
            const std::optional<std::string> own =
                answer && answer->is_object() ? memberString(*answer, "error") : std::nullopt;
            if (own && !trimText(*own).empty()) text = redactSecretText(trimText(*own));
        }
    } catch (...) {
    }
    if (!lastToken_.empty()) {
        for (auto at = text.find(lastToken_); at != std::string::npos; at = text.find(lastToken_)) {
            text.replace(at, lastToken_.size(), std::string(redactedMarker));
        }
    }
    return QString::fromStdString(text);
}

QCoro::Task<std::vector<std::string>> CatalogCategoryEditor::send(Call call, const std::string& token, std::string name,
                                                                  std::string target) {
    ApiClient& api = *inputs_.api;
    switch (call) {
        case Call::create:
            return createCatalogCategory(api, token, inputs_.kind, std::move(name));
        case Call::rename:
            return renameCatalogCategory(api, token, inputs_.kind, std::move(name), std::move(target));
        case Call::remove:
            return deleteCatalogCategory(api, token, inputs_.kind, std::move(name));
        case Call::load:
            break;
    }
    return requestCatalogCategories(api, token, inputs_.kind);
}

void CatalogCategoryEditor::rebuild() {
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
    QLayout* wrap = chips_->layout();
    while (QLayoutItem* item = wrap->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppColors& colors = currentAppColors();
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        const std::string category = categories_[i];
        auto* chip = new QWidget(chips_);
        chip->setObjectName(QStringLiteral("catalog-category-chip-%1").arg(i));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:14px;}")
                                .arg(chip->objectName(), colors.primarySoft.name(), colors.border.name()));
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 2, 4, 2);
        line->setSpacing(2);
        auto* name = new QPushButton(QString::fromStdString(category), chip);
        name->setObjectName(QStringLiteral("catalog-category-name-%1").arg(i));
        name->setFlat(true);
        name->setStyleSheet(QStringLiteral("color:%1;border:none;").arg(colors.text.name()));
        name->setEnabled(!busy_);
        connect(name, &QPushButton::clicked, this, [this, category] { startRenaming(category); });
        auto* mark = new QToolButton(chip);
        mark->setObjectName(QStringLiteral("catalog-category-delete-%1").arg(i));
        mark->setText(QStringLiteral("✕"));
        mark->setAutoRaise(true);
        mark->setStyleSheet(QStringLiteral("QToolButton { color:%1; border:none; }").arg(colors.text.name()));
        showGlyphAsDrawnIcon(mark, colors.text, 14);
        mark->setToolTip(QStringLiteral("Удалить"));
        mark->setEnabled(!busy_);
        connect(mark, &QToolButton::clicked, this, [this, category] { remove(category); });
        line->addWidget(name);
        line->addWidget(mark);
        wrap->addWidget(chip);
        chip->show();
    }
    field_->setEnabled(!busy_);
    const QString fieldName =
        editing_ ? QStringLiteral("Новое название для «") + QString::fromStdString(*editing_) + QStringLiteral("»")
                 : QStringLiteral("Новая категория");
    fieldLabel_->setText(fieldName);
    field_->setPlaceholderText(fieldName);
    saveButton_->setText(editing_ ? QStringLiteral("Сохранить") : QStringLiteral("Добавить"));
    saveButton_->setEnabled(!busy_);
    cancelButton_->setVisible(editing_.has_value());
    cancelButton_->setEnabled(!busy_);
    chips_->updateGeometry();
}

}  // namespace nurv
