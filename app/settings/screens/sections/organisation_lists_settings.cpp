#include "settings/screens/sections/organisation_lists_settings.h"

#include "ui/dialogs/confirm_discard_dialog.h"

#include "cache/lists/settings_categories.h"
#include "clients/referral/referral_sources.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "settings/screens/sections/settings_cards.h"
#include "shell/screens/operation_error_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

namespace {

constexpr const char* kNotAdded = "Категория не добавлена";
constexpr const char* kNotRemoved = "Категория не удалена";

std::string categoryQuoted(const std::string& name) { return "Категория «" + name + "»"; }

QString personFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromStdString(personErrorText(error));
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

// A chip of one list entry: its icon, its text and, when given, a remove
// control.
QWidget* listChip(const QString& name, const QIcon& icon, const QString& text, QToolButton* remove) {
    const AppColors& c = currentAppColors();
    auto* chip = new QFrame;
    chip->setObjectName(name);
    // The key may hold blanks, so the style names the exact class instead.
    chip->setStyleSheet(QStringLiteral(".QFrame { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(c.surfaceSubtle.name(), c.border.name()));
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 4, remove != nullptr ? 4 : 12, 4);
    line->setSpacing(6);
    auto* glyph = new QLabel;
    glyph->setPixmap(icon.pixmap(16, 16));
    line->addWidget(glyph);
    line->addWidget(settingsText(text, {}, 13));
    if (remove != nullptr) line->addWidget(remove);
    return chip;
}

QCoro::Task<void> saveCategories(ExpenseCategoriesHandle section, std::vector<std::string> list, std::string done,
                                 std::string failedTitle, bool clearField) {
    section->update([&section] { section->saving = true; });
    std::exception_ptr failure;
    try {
        co_await section->save(std::move(list));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string message = personFailureText(failure).toStdString();
        if (section->shown) co_await showErrorDialog(section->context, message, std::move(failedTitle));
    } else if (section->shown) {
        section->update([&section, clearField] {
            if (clearField) section->newName.clear();
        });
        if (section->clock != nullptr) showSettingsMessage(section->context, *section->clock, done);
    }
    section->update([&section] { section->saving = false; });
}

}  // namespace

std::optional<std::string> expenseCategoryRefusal(const std::string& name, const std::vector<std::string>& categories) {
    if (name.empty()) return std::string("Введите название категории расхода.");
    if (codePointCount(name) > kMaxExpenseCategoryLength)
        return std::string("Название категории должно быть не длиннее 60 символов.");
    const std::string key = normalizedKey(name);
    for (const std::string& existing : categories)
        if (normalizedKey(existing) == key) return categoryQuoted(name) + " уже существует.";
    if (categories.size() >= kMaxExpenseCategoryCount) return std::string("Можно создать не больше 50 категорий.");
    return std::nullopt;
}

QCoro::Task<void> addExpenseCategory(ExpenseCategoriesHandle section) {
    if (section->saving || section->busy || !section->save) co_return;
    const std::string name = collapseCategoryName(section->newName);
    if (const std::optional<std::string> refusal = expenseCategoryRefusal(name, section->categories)) {
        std::string message = *refusal;
        std::string title = kNotAdded;
        co_await showErrorDialog(section->context, std::move(message), std::move(title));
        co_return;
    }
    std::vector<std::string> list = section->categories;
    list.push_back(name);
    std::string done = categoryQuoted(name) + " добавлена";
    std::string title = kNotAdded;
    co_await saveCategories(section, std::move(list), std::move(done), std::move(title), true);
}

QCoro::Task<void> removeExpenseCategory(ExpenseCategoriesHandle section, std::string name) {
    if (isBuiltInExpenseCategory(name) || section->saving || section->busy || !section->save) co_return;
    QString dialogName = QStringLiteral("remove_expense_category_dialog");
    QString title = QStringLiteral("Удалить категорию?");
    QString text = settingsQText(
        categoryQuoted(name) + " исчезнет из выбора на всех компьютерах. Старые расходы с этой категорией сохранятся.");
    QString cancel = QStringLiteral("Отмена");
    QString confirm = QStringLiteral("Удалить");
    const bool confirmed = co_await askSettingsQuestion(section->context, std::move(dialogName), std::move(title),
                                                        std::move(text), std::move(cancel), std::move(confirm));
    if (!confirmed || !section->shown) co_return;
    std::vector<std::string> list;
    for (const std::string& category : section->categories)
        if (category != name) list.push_back(category);
    std::string done = categoryQuoted(name) + " удалена";
    std::string failedTitle = kNotRemoved;
    co_await saveCategories(section, std::move(list), std::move(done), std::move(failedTitle), false);
}

QCoro::Task<bool> confirmLeaveTypedExpenseCategory(std::weak_ptr<ExpenseCategoriesSettings> section) {
    const ExpenseCategoriesHandle held = section.lock();
    if (!held || !held->shown || trimText(held->newName).empty()) co_return true;
    const QString text = QStringLiteral("Категория «") + settingsQText(trimText(held->newName)) +
                         QStringLiteral("» ещё не добавлена. Уйти без неё?");
    const bool dropped =
        co_await confirmDiscardDialog(held->context, text, QStringLiteral("Новая категория не добавлена"));
    if (!dropped) co_return false;
    if (const ExpenseCategoriesHandle still = section.lock()) still->newName.clear();
    co_return true;
}

QWidget* buildExpenseCategoriesCard(const ExpenseCategoriesHandle& section) {
    const AppColors& c = currentAppColors();
    SettingsCard card =
        settingsCard(QStringLiteral("Категории расходов"), QStringLiteral("settings_expense_categories"));
    card.column->addWidget(
        settingsText(QStringLiteral("Общий список для всех компьютеров. Базовые категории защищены, "
                                    "добавленные категории можно удалить без изменения старых расходов."),
                     {}, 13, 400, true));
    const bool enabled = !section->busy && !section->saving && static_cast<bool>(section->save);
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(chips, 8);
    for (const std::string& category : section->categories) {
        const QString name = QStringLiteral("expense-category-") + settingsQText(category);
        const bool base = isBuiltInExpenseCategory(category);
        QToolButton* remove = nullptr;
        if (!base && enabled) {
            remove = new QToolButton;
            remove->setObjectName(name + QStringLiteral("-remove"));
            remove->setIcon(settingsGlyph(SettingsGlyph::remove, c.textSecondary, 14));
            remove->setAutoRaise(true);
            remove->setToolTip(QStringLiteral("Удалить"));
            std::weak_ptr<ExpenseCategoriesSettings> weak = section;
            QObject::connect(remove, &QToolButton::clicked, chips, [weak, category] {
                if (ExpenseCategoriesHandle held = weak.lock())
                    static_cast<void>(removeExpenseCategory(held, category));
            });
        }
        wrap->addWidget(listChip(name,
                                 settingsGlyph(base ? SettingsGlyph::lock : SettingsGlyph::label, c.textSecondary, 16),
                                 settingsQText(category), remove));
    }
    card.column->addWidget(chips);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(settingsQText(section->newName));
    field->setObjectName(QStringLiteral("new-expense-category-field"));
    field->setPlaceholderText(QStringLiteral("Новая категория"));
    field->setMaxLength(static_cast<int>(kMaxExpenseCategoryLength));
    field->addAction(settingsGlyph(SettingsGlyph::plus, c.textSecondary), QLineEdit::LeadingPosition);
    field->setEnabled(enabled);
    ExpenseCategoriesSettings* raw = section.get();
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [raw](const QString& text) { raw->newName = text.toStdString(); });
    std::weak_ptr<ExpenseCategoriesSettings> weak = section;
    const auto add = [weak] {
        if (ExpenseCategoriesHandle held = weak.lock()) static_cast<void>(addExpenseCategory(held));
    };
    QObject::connect(field, &QLineEdit::returnPressed, field, add);
    row->addWidget(field, 1);
    if (section->saving) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("add-expense-category-progress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(28, 6);
        row->addWidget(progress);
    } else {
        QPushButton* button = makeAppButton(QStringLiteral("Добавить"), QStringLiteral("add-expense-category-button"),
                                            AppButtonLook::filled);
        setAppButtonIcon(button, settingsGlyph(SettingsGlyph::plus, c.onPrimary), AppButtonLook::filled);
        button->setEnabled(enabled);
        QObject::connect(button, &QPushButton::clicked, button, add);
        row->addWidget(button);
    }
    card.column->addLayout(row);
    return card.frame;
}

std::vector<std::string> loadLocalReferralSourceOptions(UiPreferenceStore& store) {
    try {
        store.loadUiPreferenceKeys({kReferralSourceOptionsPreference});
        return localReferralSourceOptions(store.value(kReferralSourceOptionsPreference)).titles;
    } catch (const std::exception&) {
        return normalizeReferralSourceOptions({});
    }
}

std::vector<std::string> referralOptionsOfText(const std::string& text) {
    std::vector<std::string> parts;
    for (const QString& part : settingsQText(text).split(QRegularExpression(QStringLiteral("[\\r\\n]+"))))
        parts.push_back(part.toStdString());
    return normalizeReferralSourceOptions(parts);
}

QCoro::Task<void> loadSettingsReferralSources(ReferralSourcesHandle section) {
    std::optional<CatalogDelivery> catalogue;
    if (section->catalogueLookup) {
        try {
            const auto current = section->catalogueLookup(kReferralCatalogueKind);
            if (current) {
                std::optional<CatalogDelivery> read = co_await current();
                catalogue = std::move(read);
            }
        } catch (const std::exception&) {
            catalogue.reset();
        }
    }
    if (!section->shown) co_return;
    if (catalogue) {
        section->update([&section, &catalogue] {
            section->catalogue = std::move(catalogue);
            section->loaded = true;
        });
        co_return;
    }
    std::vector<std::string> options = section->preferences != nullptr
                                           ? loadLocalReferralSourceOptions(*section->preferences)
                                           : normalizeReferralSourceOptions({});
    section->update([&section, &options] {
        section->text = joinTexts(options, "\n");
        section->loaded = true;
    });
}

void storeReferralSourceOptions(UiPreferenceStore& store, const std::vector<std::string>& options) {
    Json list = Json::array();
    for (const std::string& option : normalizeReferralSourceOptions(options)) list.push_back(option);
    store.setUiPreferenceValue(kReferralSourceOptionsPreference, list.dump());
}

QCoro::Task<void> saveReferralSourceOptions(ReferralSourcesHandle section) {
    const std::vector<std::string> options = referralOptionsOfText(section->text);
    section->update([&section, &options] { section->text = joinTexts(options, "\n"); });
    try {
        if (section->preferences == nullptr) co_return;
        storeReferralSourceOptions(*section->preferences, options);
    } catch (const std::exception&) {
        co_return;
    }
    if (section->shown && section->clock != nullptr)
        showSettingsMessage(section->context, *section->clock, "Варианты источников клиентов сохранены");
}

QWidget* buildReferralSourcesCard(const ReferralSourcesHandle& section) {
    const AppColors& c = currentAppColors();
    SettingsCard card =
        settingsCard(QStringLiteral("Вопрос перед созданием клиента"), QStringLiteral("settings_referral_sources"));
    if (section->catalogue) {
        const CatalogDelivery& read = *section->catalogue;
        card.column->addWidget(settingsText(
            QStringLiteral("Список «Откуда узнали» общий для всех компьютеров организации (ревизия %1%2). Меняется в "
                           "«Центр управления → Списки и категории → Клиенты», с журналом, кто и что поменял.")
                .arg(read.document.revision)
                .arg(read.fresh ? QString() : QStringLiteral(", копия этого компьютера")),
            QStringLiteral("referral_catalogue_note"), 13, 400, true));
        auto* chips = new QWidget;
        auto* wrap = new WrapLayout(chips, 8);
        for (const CatalogEntry& entry : read.document.entries)
            if (entry.enabled)
                wrap->addWidget(listChip(QStringLiteral("referral-catalog-") + settingsQText(entry.id),
                                         settingsGlyph(SettingsGlyph::label, c.textSecondary, 16),
                                         settingsQText(entry.title), nullptr));
        card.column->addWidget(chips);
        return card.frame;
    }
    card.column->addWidget(settingsText(QStringLiteral("Один вариант на строку. Сотрудник выбирает источник перед "
                                                       "открытием карточки клиента и сканированием."),
                                        {}, 13, 400, true));
    card.column->addWidget(settingsText(QStringLiteral("Откуда о нас узнали"), {}, 12, 600));
    auto* field = new QPlainTextEdit(settingsQText(section->text));
    field->setObjectName(QStringLiteral("referral_sources_field"));
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 6 + 12);
    field->setMaximumHeight(line * 9 + 12);
    ReferralSourcesSettings* raw = section.get();
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [raw, field] { raw->text = field->toPlainText().toStdString(); });
    card.column->addWidget(field);
    auto* row = new QHBoxLayout;
    QPushButton* save = makeAppButton(QStringLiteral("Сохранить варианты"), QStringLiteral("save_referral_sources"),
                                      AppButtonLook::filled);
    setAppButtonIcon(save, settingsGlyph(SettingsGlyph::save, c.onPrimary), AppButtonLook::filled);
    save->setEnabled(!section->busy);
    std::weak_ptr<ReferralSourcesSettings> weak = section;
    QObject::connect(save, &QPushButton::clicked, save, [weak] {
        if (ReferralSourcesHandle held = weak.lock()) static_cast<void>(saveReferralSourceOptions(held));
    });
    QPushButton* restore = makeAppButton(QStringLiteral("Вернуть стандартные"),
                                         QStringLiteral("restore_referral_sources"), AppButtonLook::outlined);
    restore->setIcon(settingsGlyph(SettingsGlyph::restore, c.primary));
    restore->setEnabled(!section->busy);
    QObject::connect(restore, &QPushButton::clicked, restore, [weak] {
        if (ReferralSourcesHandle held = weak.lock())
            held->update([&held] { held->text = joinTexts(defaultReferralSources(), "\n"); });
    });
    row->addWidget(save);
    row->addWidget(restore);
    row->addStretch(1);
    card.column->addLayout(row);
    return card.frame;
}

}  // namespace nurv
