/*
 * Sets up the settings page of a business catalogue from its kind, a short string such as "status"
 * or "kassa". A row of kPages gives the fixed texts and switches; businessCatalogueEditorOptions
 * joins them with the caller's inputs and picks the summary text and details dialog that suit the
 * kind. buildBusinessCataloguePage then wraps those options in a widget, with a fallback for most
 * kinds. An unknown kind travels through as an empty option set and ends as a null widget. The
 * summaries only read a record's properties and accept missing or ill-typed values.
 */
#include "settings/screens/catalogs/business_catalogue_pages.h"

#include "core/base/text.h"
#include "fiscal/screens/receipt_settings_dialogs.h"
#include "fiscal/settings/kassa_devices.h"
#include "rentals/tariffs/screens/rental_categories_catalogue_page.h"
#include "staff/screens/points/point_hours_editor.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace nurv {

namespace catalogue_page_parts {

// Filled by position in kPages, so the order of the fields matters: swapping two of the flags
// would still compile but change what the pages allow. The texts are literals, which lets the
// table be constexpr.
struct PageRow {
    const char* kind;
    const char* title;
    // Becomes the editor's idPrefix. It does not identify a page: point_profile and kassa both use
    // "pt".
    const char* prefix;
    bool hierarchical;
    bool adding;
    bool renaming;  // point profiles: only with the point rename flag
    bool hiding;
    bool merging;
    bool subrecords;
    // The two labels of the record's switch, for its on and off state, for example "В чеках" and
    // "Выключен".
    const char* shown;
    const char* hidden;
};

// The size must equal the number of rows written: a larger one would leave rows with a null kind,
// which pageRow would then compare with a string. The flags have to agree with the page's
// description. The status row, for one, allows renaming but neither adding nor hiding, just as its
// text tells the user.
constexpr std::array<PageRow, 12> kPages = {{
    {"referral_source", "Откуда узнали", "rs", false, true, true, true, true, true, "Показывать", "Скрыто"},
    {"status", "Статусы", "st", true, false, true, false, false, false, "Показывать", "Скрыто"},
    {"menu", "Меню", "grp", true, true, true, true, false, false, "Показывать", "Скрыто"},
    {"point_profile", "Точки: часы работы и сайт", "pt", false, false, true, true, false, true, "На сайте",
     "Не на сайте"},
    {"payment_method", "Способы оплаты", "pm", false, false, true, true, false, true, "Предлагать", "Не предлагать"},
    {"expense_category", "Категории расходов", "exp", false, true, true, true, true, true, "Показывать", "Скрыто"},
    {"rental_category", "Категории, подкатегории и тарифы", "rc", true, true, true, true, false, true, "Показывать",
     "Скрыто"},
    {"service_category", "Категории услуг", "svc", false, true, true, true, true, true, "Показывать", "Скрыто"},
    {"part_category", "Категории запчастей", "prt", false, true, true, true, true, true, "Показывать", "Скрыто"},
    {"kassa_cashier", "Кассир в чеке", "kc", false, false, false, true, false, true, "В чеках", "Выключен"},
    {"receipt_line", "Строки чека", "rl", false, false, false, false, false, true, "Показывать", "Скрыто"},
    {"kassa", "Кассы точек", "pt", false, false, false, true, false, true, "Работает с NURV", "Вручную"},
}};

// Compares by content and points into the constant table, so the result stays valid for the whole
// run. Null means the kind has no page, and callers must test for it.
const PageRow* pageRow(const std::string& kind) {
    for (const PageRow& row : kPages)
        if (kind == row.kind) return &row;
    return nullptr;
}

// Kinds without a text here, such as "menu" or "expense_category", give an empty option, not an
// empty string. The rename flag matters only for point profiles.
std::optional<std::string> pageDescription(const std::string& kind, bool pointRename) {
    if (kind == "status")
        return "Как программа называет состояние проката, брони, ремонта, оплаты и велосипеда — на метках, в карточках "
               "и фильтрах. Статус ставит сама программа: его можно переименовать и переставить внутри группы, но не "
               "скрыть и не добавить.";
    if (kind == "point_profile") return pointProfileHelpText(pointRename);
    if (kind == "payment_method")
        return "Названия и порядок — как в выборе оплаты на кассе. Способ, который не предлагается, не выбрать в новой "
               "операции; старые записи его сохраняют. «Наличные» — способ по умолчанию. Новый способ — это новый "
               "денежный счёт: его добавляет обновление программы.";
    if (kind == "kassa_cashier")
        return "Кто печатается кассиром в чеках и в отчётах смены кассы. По умолчанию — сотрудник, который пробивает "
               "чек. Включите общего кассира, если в чеке всегда должен быть один человек, например владелец ИП, когда "
               "сотрудники не оформлены. Должность, фамилию и ИНН — по карандашу.";
    if (kind == "receipt_line")
        return "Что касса печатает в чеке за каждый вид оплаты: текст строки, признак предмета расчёта, НДС и способ "
               "расчёта. Чтобы изменить, нажмите на строку с карандашом справа от вида оплаты. Залог чеком не "
               "пробивается.";
    if (kind == "kassa")
        return "Касса каждой точки: через неё NURV пробивает чек, а смарт-касса на точке ещё и принимает карту. "
               "Сначала "
               "подключите аккаунт кассы в «Подключение касс». Точка появляется здесь сама. Смарт-касса обслуживает "
               "одну точку, облачная — сколько угодно. «Вручную» — точка принимает деньги на кассе сама, как раньше.";
    return std::nullopt;
}

// Values are not converted: a number stored under the key reads as empty text, the same as a
// missing key.
std::string textProperty(const Json& properties, const char* key) {
    if (!properties.is_object()) return {};
    const auto it = properties.find(key);
    return it != properties.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes only whole JSON numbers: 4 is read, while 4.0 and "4" give nothing. Callers can therefore
// tell a missing code from a code of 0.
std::optional<std::int64_t> integerProperty(const Json& properties, const char* key) {
    if (!properties.is_object()) return std::nullopt;
    const auto it = properties.find(key);
    if (it == properties.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// A missing code and one that the table does not list both show "?", so the summary keeps its
// shape.
std::string labelOf(const std::map<std::int64_t, std::string>& table, std::optional<std::int64_t> value) {
    if (!value) return "?";
    const auto it = table.find(*value);
    return it != table.end() ? it->second : "?";
}

}  // namespace catalogue_page_parts

using namespace catalogue_page_parts;

// The flag must be the one that sets renamingAllowed for point profiles; otherwise the text would
// promise a rename that the editor refuses, or the reverse.
std::string pointProfileHelpText(bool mayRenamePoints) {
    std::string text = "Часы работы, особые дни, часы онлайн-брони, адрес и телефон для сайта. ";
    text += mayRenamePoints ? "Название точки меняется прямо здесь — и сразу везде: в программе, на телефонах и на "
                              "сайте. Точка появляется здесь сама."
                            : "Точка появляется здесь сама; название меняет суперадминистратор.";
    return text + " Порядок — как на сайте.";
}

// Groups neighbouring days with equal hours. Monday to Friday 10:00–20:00, Saturday 11:00–18:00
// and no Sunday give "пн–пт 10:00–20:00, сб 11:00–18:00, вс выходной". Only a value that is not an
// object counts as hours not set; an empty object means seven days off.
std::string weeklyHoursText(const Json& weekly) {
    if (!weekly.is_object()) return "часы не заданы";
    // Runs are built in this order, so the days must stay in week order. A run never wraps from
    // Sunday to Monday.
    static const std::array<std::pair<const char*, const char*>, 7> kDays = {
        {{"mon", "пн"}, {"tue", "вт"}, {"wed", "ср"}, {"thu", "чт"}, {"fri", "пт"}, {"sat", "сб"}, {"sun", "вс"}}};
    // Both indexes are inclusive positions in kDays; empty hours stand for a day off.
    struct Run {
        std::size_t first;
        std::size_t last;
        std::optional<std::string> hours;
    };
    std::vector<Run> runs;
    for (std::size_t day = 0; day < kDays.size(); ++day) {
        std::optional<std::string> hours;
        const auto it = weekly.find(kDays[day].first);
        // A day that is missing or not an object, null included, keeps its hours empty and so
        // becomes a day off.
        if (it != weekly.end() && it->is_object()) hours = textProperty(*it, "open") + "–" + textProperty(*it, "close");
        // Two empty values compare equal, so neighbouring days off merge just like days with the
        // same hours.
        if (!runs.empty() && runs.back().hours == hours) {
            runs.back().last = day;
        } else {
            runs.push_back({day, day, hours});
        }
    }
    // One run means that all seven days are alike. The hours are tested as well, because a week of
    // days off must go on to the loop and read "пн–вс выходной".
    if (runs.size() == 1 && runs.front().hours) return "ежедневно " + *runs.front().hours;
    std::string text;
    for (const Run& run : runs) {
        if (!text.empty()) text += ", ";
        text += kDays[run.first].second;
        // A run of one day shows just its name; a longer one shows its first and last day.
        if (run.last != run.first) text += std::string("–") + kDays[run.last].second;
        text += " " + run.hours.value_or("выходной");
    }
    return text;
}

std::string pointHoursSummary(const CatalogEntry& record) {
    // Without a "weekly" member a null value is passed on, which weeklyHoursText reports as hours
    // not set.
    const Json weekly =
        record.properties.is_object() && record.properties.contains("weekly") ? record.properties.at("weekly") : Json();
    std::string text = weeklyHoursText(weekly);
    // The order of the tests matters: at() throws for a missing key, so contains() has to come
    // first. An empty list adds nothing to the text.
    if (record.properties.is_object() && record.properties.contains("exceptions") &&
        record.properties.at("exceptions").is_array() && !record.properties.at("exceptions").empty())
        text += " · особых дней: " + std::to_string(record.properties.at("exceptions").size());
    return text;
}

// The name decides: without one the tax number is not shown even when it is filled in, and the
// text says that the shift's employee goes on the receipt.
std::string receiptCashierSummary(const CatalogEntry& record) {
    const std::string name = trimText(textProperty(record.properties, "name"));
    if (name.empty()) return "Не указан — в чеке сотрудник смены";
    const std::string inn = trimText(textProperty(record.properties, "inn"));
    return inn.empty() ? name : name + " · ИНН " + inn;
}

// Joins the line text with the labels of three codes. Line "Прокат" with subject 4, vat 6 and
// method 4 gives "«Прокат» · Услуга · Без НДС · Полный расчёт"; a record without properties gives
// "«» · ? · ? · ?".
std::string receiptLineSummary(const CatalogEntry& record) {
    static const std::map<std::int64_t, std::string> kSubjects = {
        {1, "Товар"}, {3, "Работа"}, {4, "Услуга"}, {13, "Иной предмет расчёта"}};
    static const std::map<std::int64_t, std::string> kVat = {{1, "НДС 22%"}, {2, "НДС 10%"}, {5, "НДС 0%"},
                                                             {6, "Без НДС"}, {7, "НДС 5%"},  {8, "НДС 7%"}};
    static const std::map<std::int64_t, std::string> kMethods = {
        {1, "Предоплата 100%"}, {2, "Частичная предоплата"}, {3, "Аванс"}, {4, "Полный расчёт"}};
    const Json& p = record.properties;
    return "«" + textProperty(p, "line") + "» · " + labelOf(kSubjects, integerProperty(p, "subject")) + " · " +
           labelOf(kVat, integerProperty(p, "vat")) + " · " + labelOf(kMethods, integerProperty(p, "method"));
}

std::string pointRegisterSummary(const CatalogEntry& record) {
    const Json& p = record.properties;
    // The device must itself be an object; a null or missing one means that no register is chosen.
    // The checks also make the at() calls below them valid.
    if (!p.is_object() || !p.contains("device") || !p.at("device").is_object())
        return "Касса не выбрана — деньги принимают вручную";
    const Json& device = p.at("device");
    static const std::map<std::string, std::string> kClouds = {{"atol_online", "АТОЛ Онлайн"},
                                                               {"orange_data", "Orange Data"},
                                                               {"cloudkassir", "CloudKassir"},
                                                               {"ferma", "Ferma"}};
    // A listed provider is shown by its name. Any other, or none, is treated as a device on the
    // spot and shown by its shortened serial.
    const auto cloud = kClouds.find(textProperty(device, "provider"));
    std::string text = cloud != kClouds.end() ? "Облачная касса " + cloud->second
                                              : "Касса " + shortDeviceSerial(textProperty(device, "serial"));
    static const std::map<std::int64_t, std::string> kTaxSystems = {
        {1, "ОСН"}, {2, "УСН доход"}, {4, "УСН доход минус расход"}, {16, "ЕСХН"}, {32, "Патент"}};
    // Here an unknown code is left out instead of shown as "?". Provider "ferma" with tax system 2
    // gives "Облачная касса Ferma · УСН доход"; with tax system 3 only the register is named.
    if (const std::optional<std::int64_t> tax = integerProperty(p, "tax_system"))
        if (const auto it = kTaxSystems.find(*tax); it != kTaxSystems.end()) text += " · " + it->second;
    return text;
}

// A plain function that hands back the dialog's own task. The record is taken by value, so its
// properties can be moved out without touching the caller's record.
QCoro::Task<std::optional<Json>> openReceiptCashierDialog(QPointer<QWidget> context, CatalogEntry record) {
    return buildKassaCashierDialog(std::move(context), std::move(record.properties));
}

QCoro::Task<std::optional<Json>> openReceiptLineDialog(QPointer<QWidget> context, CatalogEntry record) {
    return receiptLineDialog(std::move(context), record.title, std::move(record.properties));
}

// Only the properties and the loader are moved from; the id and title are separate members and
// stay readable in the same call, in whatever order the arguments are evaluated.
QCoro::Task<std::optional<Json>> openPointRegisterDialog(QPointer<QWidget> context, CatalogEntry record,
                                                         KassaDevicesLoader loadPointRegisterDevices) {
    return buildPointKassaDialog(std::move(context), record.id, record.title, std::move(record.properties),
                                 std::move(loadPointRegisterDevices));
}

// Kinds without an entry, such as "expense_category", give an empty option, and
// buildBusinessCataloguePage then sets no fallback text for them.
std::optional<std::string> businessCatalogueFallbackText(const std::string& kind) {
    static const std::map<std::string, std::string> kTexts = {
        {"status",
         "Сервер ещё не поддерживает справочник статусов НУРВ 3.0: программа называет статусы прежними "
         "словами."},
        {"menu",
         "Сервер ещё не поддерживает меню НУРВ 3.0: порядок и группы разделов настраиваются в режиме "
         "«Интерфейс»."},
        {"point_profile",
         "Сервер ещё не поддерживает профили точек НУРВ 3.0: часы работы и контакты для сайта пока "
         "записаны на самом сайте."},
        {"payment_method",
         "Сервер ещё не поддерживает справочник способов оплаты НУРВ 3.0: касса предлагает прежние "
         "способы."},
        {"kassa_cashier", "Сервер ещё не поддерживает кассира в чеке НУРВ 3.0."},
        {"receipt_line", "Сервер ещё не поддерживает строки чека НУРВ 3.0."},
        {"kassa", "Сервер ещё не поддерживает кассы точек НУРВ 3.0."},
    };
    const auto it = kTexts.find(kind);
    if (it == kTexts.end()) return std::nullopt;
    return it->second;
}

// Awaits the editor instead of passing its task on, because the result is declared as
// PointProfileProperties and becomes an optional Json only at co_return; an empty result stays
// empty. The clock is a bare pointer and must outlive the dialog.
QCoro::Task<std::optional<Json>> openPointProfileDialog(QPointer<QWidget> context, CatalogEntry record,
                                                        const Clock* clock) {
    std::optional<PointProfileProperties> properties =
        co_await openPointHoursEditor(std::move(context), std::move(record), clock);
    co_return properties;
}

// Table values are copied first, then adjusted by kind. The details editor is settled near the
// end, because its choice depends on whether a summary text was set before it.
std::optional<CatalogEditorOptions> businessCatalogueEditorOptions(const std::string& kind,
                                                                   const BusinessCataloguePageInputs& inputs) {
    const PageRow* row = pageRow(kind);
    if (row == nullptr) return std::nullopt;
    CatalogEditorOptions options;
    options.title = row->title;
    options.idPrefix = row->prefix;
    options.operations = inputs.operations;
    options.log = inputs.log;
    options.hidingAllowed = row->hiding;
    options.addingAllowed = row->adding;
    // For point profiles the caller's flag replaces the table's value; the other kinds use the
    // table alone.
    options.renamingAllowed = kind == "point_profile" ? inputs.pointRename : row->renaming;
    options.switchLabels = {row->shown, row->hidden};
    options.description = pageDescription(kind, inputs.pointRename);
    options.subrecordsAllowed = row->subrecords;
    options.hierarchical = row->hierarchical;
    options.mergingAllowed = row->merging;
    options.newRecordHint = kind == "menu" ? "Новая группа меню" : "Новая запись";
    if (kind == "menu") options.moveTargets = menuMoveTargets;
    // The referral source page is left without this hook, and buildBusinessCataloguePage also
    // builds it as a bare list.
    if (kind != "referral_source") options.workspaceApply = inputs.workspaceApply;
    if (kind == "point_profile") options.detailsText = pointHoursSummary;
    if (kind == "rental_category")
        options.detailsText = [](const CatalogEntry& record) { return rentalTariffsSummary(record.properties); };
    if (kind == "kassa_cashier") options.detailsText = receiptCashierSummary;
    if (kind == "receipt_line") options.detailsText = receiptLineSummary;
    if (kind == "kassa") options.detailsText = pointRegisterSummary;
    // The caller's editor comes first, but only for kinds that have a summary. The built-in
    // dialogs below fill in where the caller gave none; rental categories have no built-in one and
    // then stay without an editor.
    if (options.detailsText) options.detailsEditor = inputs.detailsEditor;
    if (!options.detailsEditor && kind == "kassa_cashier") options.detailsEditor = openReceiptCashierDialog;
    if (!options.detailsEditor && kind == "receipt_line") options.detailsEditor = openReceiptLineDialog;
    // The built-in dialog needs a clock, so without one the page has no details editor. The lambda
    // captures the pointer itself, not the inputs, which may be gone by the time a dialog opens.
    if (!options.detailsEditor && kind == "point_profile" && inputs.clock != nullptr) {
        const Clock* clock = inputs.clock;
        options.detailsEditor = [clock](QPointer<QWidget> context, CatalogEntry record) {
            return openPointProfileDialog(std::move(context), std::move(record), clock);
        };
    }
    if (!options.detailsEditor && kind == "kassa" && inputs.loadPointRegisterDevices) {
        // Copied so that the lambda owns its loader. Each opening of a dialog passes on a fresh
        // copy, which keeps the loader usable for the next one.
        KassaDevicesLoader loader = inputs.loadPointRegisterDevices;
        options.detailsEditor = [loader](QPointer<QWidget> context, CatalogEntry record) {
            return openPointRegisterDialog(std::move(context), std::move(record), loader);
        };
    }
    options.clock = inputs.clock;
    return options;
}

// The widget is created without a parent, so the caller has to place it in one or delete it. A
// null result means an unknown kind.
QWidget* buildBusinessCataloguePage(const std::string& kind, BusinessCataloguePageInputs inputs) {
    std::optional<CatalogEditorOptions> options = businessCatalogueEditorOptions(kind, inputs);
    if (!options) return nullptr;
    // This page is the editor list itself, so a fallback page given in the inputs is not used for
    // it.
    if (kind == "referral_source") return new CatalogEditorList(std::move(*options));
    BusinessCataloguePageOptions page;
    page.editor = std::move(*options);
    // The caller's fallback page wins over the built-in text. With neither, the page's fallback
    // keeps its default.
    if (inputs.fallbackPage) {
        page.fallback = inputs.fallbackPage;
    } else if (std::optional<std::string> text = businessCatalogueFallbackText(kind)) {
        page.fallback = catalogueFallbackText(*text);
    }
    return new BusinessCataloguePage(std::move(page));
}

}  // namespace nurv
