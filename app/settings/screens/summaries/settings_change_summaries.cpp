/*
 * Turns two versions of a settings document into Russian text that tells what changed. A fixed
 * table ties a wire key to a profile, a value kind and wording, and settingValue and
 * withSettingValue read and write a document by that same key. settingsChangeLines walks the table
 * for the scalar settings and adds the Windows switches or a tariff notice according to the
 * profile; describeSettingsChange wraps its lines for a confirmation. The two tables are built on
 * first use and stay constant, so the functions share no changing state.
 */
#include "settings/screens/summaries/settings_change_summaries.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"

#include <algorithm>
#include <type_traits>

namespace nurv {

// The key alone does not identify a row: five keys stand under common and again under android with
// other wording, so a lookup has to match profile and key together. No row belongs to the windows
// profile, whose switches are listed in windowsWorkflowLabels().
const std::vector<SettingDefinition>& settingDefinitions() {
    using P = SettingsProfile;
    using K = SettingKind;
    // Row order is also the order of the labels and lines in the summaries. A new key needs a
    // branch in settingField or settingValue as well, otherwise comparing two documents of its
    // profile throws ArgumentError.
    static const std::vector<SettingDefinition> rows = {
        {"knowledge_center_enabled", P::common, K::toggle, "База знаний для сотрудников",
         "Показывает сотрудникам справку с понятными инструкциями.",
         "Если выключить, справка останется у суперадмина на ПК, но будет скрыта в рабочих приложениях.",
         "knowledge_center"},
        {"context_help_enabled", P::common, K::toggle, "Подсказки рядом с настройками",
         "Добавляет кнопку «Что это?» к настраиваемым параметрам.",
         "Подсказки ничего не меняют сами и безопасно работают без интернета.", "guided_settings"},
        {"settings_status_visible", P::common, K::toggle, "Показывать состояние настроек",
         "Сообщает, получена ли свежая версия или используется сохранённая.",
         "При выключении настройки продолжат работать, исчезнет только информационная карточка.", "offline_behavior"},
        {"rule_shadow_enabled", P::common, K::toggle, "Фоновая проверка новых правил",
         "Сравнивает предложения нового механизма с текущей логикой.",
         "Проверка не меняет решения и не выполняет операции: текущая логика остаётся главной.", "safe_rule_check"},
        {"rule_shadow_sampling_percent", P::common, K::percentage, "Доля фоновых проверок",
         "Какую часть подходящих случаев проверять: от 0 до 100%.",
         "Меньшее значение снижает объём диагностики, но не меняет работу сотрудников.", "safe_rule_check"},
        {"knowledge_center_enabled", P::android, K::toggle, "База знаний в Android",
         "Показывает кнопку справки в рабочем Android-приложении.",
         "Статьи сохраняются на устройстве и читаются без интернета.", "knowledge_center"},
        {"context_help_enabled", P::android, K::toggle, "Короткие подсказки в Android",
         "Показывает контекстные объяснения на рабочих экранах.",
         "Отключение скрывает только подсказки и не меняет бизнес-операции.", "guided_settings"},
        {"settings_status_visible", P::android, K::toggle, "Состояние настроек в Android",
         "Показывает, используется свежая или последняя сохранённая версия.",
         "Карточка информационная: скрытие не отключает сами настройки.", "offline_behavior"},
        {"compact_status_card", P::android, K::toggle, "Компактная карточка состояния",
         "Занимает меньше места над рабочими вкладками.", "Меняет только внешний вид Android-приложения.",
         "android_settings"},
        {"rule_shadow_enabled", P::android, K::toggle, "Фоновая проверка правил в Android",
         "Разрешает безопасное сравнение с текущей логикой.",
         "Даже во включённом состоянии проверка не принимает итоговых решений.", "safe_rule_check"},
        {"rule_shadow_sampling_percent", P::android, K::percentage, "Доля проверок в Android",
         "Какую часть подходящих случаев проверять: от 0 до 100%.",
         "Не влияет на возможность выполнять рабочие операции.", "safe_rule_check"},
    };
    return rows;
}

// A key here must also be a boolean in the JSON made by windowsWorkflowSettingsToJson, because
// settingsChangeLines looks the values up by it.
const std::vector<WindowsWorkflowLabel>& windowsWorkflowLabels() {
    static const std::vector<WindowsWorkflowLabel> labels = {
        {"passport_scan_automatic", "Автоматическое сканирование паспорта"},
        {"passport_scan_required", "Обязательный скан паспорта"},
        {"client_photo_verification_automatic", "Автоматический показ фотографии"},
        {"client_photo_verification_required", "Обязательная сверка фотографии"},
        {"cash_shift_open_dialog_automatic", "Автоматическое окно открытия смены"},
        {"cash_shift_close_dialog_automatic", "Автоматическое окно закрытия смены"},
    };
    return labels;
}

namespace {

// The document's field of a definition key; null for an unknown key.
template <typename Document>
auto* settingField(Document& document, const std::string& key) {
    using Bool = std::conditional_t<std::is_const_v<Document>, const bool, bool>;
    // Follows the constness of Document: settingValue gets a pointer to const, withSettingValue
    // one it can write through. The pointer aims into the passed document and lives no longer than
    // it. The sampling percentage is an integer, so its key yields null here and both callers
    // handle it beforehand.
    Bool* field = nullptr;
    if (key == "knowledge_center_enabled") field = &document.knowledgeCenterEnabled;
    if (key == "context_help_enabled") field = &document.contextualHelpEnabled;
    if (key == "settings_status_visible") field = &document.settingsStatusVisible;
    if (key == "compact_status_card") field = &document.compactStatusCard;
    if (key == "rule_shadow_enabled") field = &document.ruleShadowEnabled;
    return field;
}

// settingValue must know each of these keys, since it throws on others. Profiles play no part yet;
// changedSettingLabels filters by them afterwards.
const char* const kScalarSettingKeys[] = {"knowledge_center_enabled", "context_help_enabled",
                                          "settings_status_visible",  "compact_status_card",
                                          "rule_shadow_enabled",      "rule_shadow_sampling_percent"};

// A percentage comes out as the bare number, 25 as "25" without a percent sign. For a toggle any
// nonzero value reads as on.
std::string settingValueText(SettingKind kind, int value) {
    if (kind == SettingKind::percentage) return std::to_string(value);
    return value != 0 ? "включено" : "выключено";
}

std::string changeLine(const std::string& label, const std::string& before, const std::string& after) {
    return label + ": " + before + " → " + after;
}

// Compares the encoded catalogues as text, so a difference counts when it shows in the JSON that
// the encoder writes.
bool tariffsDiffer(const SettingsProfileDocument& before, const SettingsProfileDocument& after) {
    return encodeTariffCatalogJson(before.rentalTariffs).dump() != encodeTariffCatalogJson(after.rentalTariffs).dump();
}

bool workflowsDiffer(const SettingsProfileDocument& before, const SettingsProfileDocument& after) {
    return windowsWorkflowSettingsToJson(before.windowsWorkflows).dump() !=
           windowsWorkflowSettingsToJson(after.windowsWorkflows).dump();
}

std::string settingsAudience(SettingsProfile profile) {
    switch (profile) {
        case SettingsProfile::common:
            return "вся организация, общие настройки";
        case SettingsProfile::android:
            return "Android-устройства организации";
        case SettingsProfile::windows:
            return "Windows-компьютеры организации";
    }
    // Reached by a value that has no case above; the audience is then empty.
    return {};
}

}  // namespace

int settingValue(const SettingsProfileDocument& document, const std::string& key) {
    if (key == "rule_shadow_sampling_percent") return document.ruleShadowSamplingPercent;
    const bool* field = settingField(document, key);
    if (field == nullptr) throw ArgumentError("unknown setting " + key);
    return *field ? 1 : 0;
}

// Works on its own copy, so the caller's document keeps its values, also when an exception is
// thrown.
SettingsProfileDocument withSettingValue(SettingsProfileDocument document, const std::string& key, int value) {
    if (key == "rule_shadow_sampling_percent") {
        // Both ends are allowed: 0 and 100 pass, while -1 and 101 throw before anything is
        // written.
        if (value < 0 || value > 100) throw ArgumentError("ruleShadowSamplingPercent " + std::to_string(value));
        document.ruleShadowSamplingPercent = value;
        return document;
    }
    bool* field = settingField(document, key);
    if (field == nullptr) throw ArgumentError("unknown setting " + key);
    *field = value != 0;
    return document;
}

// Finds the differing keys first and then walks the definitions, so the labels come in table order
// with the wording of the given profile. A changed compact_status_card gives no label for common,
// which has no such row.
std::vector<std::string> changedSettingLabels(const SettingsProfileDocument& before,
                                              const SettingsProfileDocument& after, SettingsProfile profile) {
    std::vector<std::string> changedKeys;
    for (const char* key : kScalarSettingKeys)
        if (settingValue(before, key) != settingValue(after, key)) changedKeys.emplace_back(key);
    std::vector<std::string> labels;
    for (const SettingDefinition& row : settingDefinitions()) {
        if (row.profile != profile) continue;
        if (std::find(changedKeys.begin(), changedKeys.end(), row.key) != changedKeys.end())
            labels.push_back(row.label);
    }
    // Tariffs and workflow switches have no row in the definitions, so a difference in either adds
    // one fixed label, however many values changed.
    if (profile == SettingsProfile::common && tariffsDiffer(before, after))
        labels.emplace_back("Тарифы проката и бронирования");
    if (profile == SettingsProfile::windows && workflowsDiffer(before, after))
        labels.emplace_back("Автоматизация и обязательность Windows");
    return labels;
}

// Under common, a sampling percentage going from 10 to 25 gives "Доля фоновых проверок: 10 → 25".
// Equal documents give an empty list.
std::vector<std::string> settingsChangeLines(const SettingsProfileDocument& before,
                                             const SettingsProfileDocument& after, SettingsProfile profile) {
    std::vector<std::string> lines;
    for (const SettingDefinition& row : settingDefinitions()) {
        if (row.profile != profile) continue;
        const int was = settingValue(before, row.key);
        const int now = settingValue(after, row.key);
        if (was != now)
            lines.push_back(changeLine(row.label, settingValueText(row.kind, was), settingValueText(row.kind, now)));
    }
    // The loop above finds no row for windows, so these lines are the whole result for that
    // profile. Both documents go through JSON because the labels are tied to JSON keys.
    if (profile == SettingsProfile::windows) {
        const Json was = windowsWorkflowSettingsToJson(before.windowsWorkflows);
        const Json now = windowsWorkflowSettingsToJson(after.windowsWorkflows);
        for (const WindowsWorkflowLabel& sw : windowsWorkflowLabels()) {
            if (was.at(sw.key) == now.at(sw.key)) continue;
            lines.push_back(changeLine(sw.label, settingValueText(SettingKind::toggle, was.at(sw.key).get<bool>()),
                                       settingValueText(SettingKind::toggle, now.at(sw.key).get<bool>())));
        }
    }
    // The tariffs get a notice without values, which sends the reader to the tariff form for the
    // sums.
    if (profile == SettingsProfile::common && tariffsDiffer(before, after))
        lines.emplace_back("Тарифы проката и бронирования изменены — проверьте суммы в форме тарифов.");
    return lines;
}

// The profile comes first here but last in settingsChangeLines. An empty list of lines is replaced
// by a sentence, so the text keeps its three parts.
std::string describeSettingsChange(SettingsProfile profile, const SettingsProfileDocument& before,
                                   const SettingsProfileDocument& after) {
    const std::vector<std::string> lines = settingsChangeLines(before, after, profile);
    return "Кого затронет: " + settingsAudience(profile) + ".\n" +
           (lines.empty() ? std::string("Значения не изменены.") : joinTexts(lines, "\n")) +
           "\nПрава доступа и обязательные финансовые проверки сохраняются.";
}

std::string newSettingsOperationId() { return generateUuidV4(); }

}  // namespace nurv
