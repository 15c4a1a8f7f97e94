// The stand-in's catalogue engine: the register settings (the register of
// each point, the receipt lines of each kind of payment, the shared cashier),
// the payment methods, the points' hours and site details, the answers to
// «Откуда узнали», the menu and the
// status words and the rental categories, each a signed catalogue document
// with its revisions. A
// publication replaces the records over the revision its author saw; a
// rollback publishes an earlier revision's records again. Revision 0 is the
// organisation's starting list, made from its state; the menu's is the
// application's default navigation and the status words' are the words the
// screens already show, so a window shows the same until someone edits them.
// The rental categories are the category registry's, kept in step both ways:
// a publication stores the registry's categories as well, and a change of the
// registry becomes the catalogue's next revision.
// Without the demo signing key, or for a kind it does not keep, it answers as
// a server without the engine.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/rental_category_records.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/catalog/register_binding.h"
#include "navigation/catalog/signed_catalog_delivery.h"
#include "navigation/next_frame/default_menu_catalogue.h"
#include "rules/canonical/signed_rule_json.h"
#include "server_answers/server_answers.h"
#include "standin_activity_audit.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_signing.h"
#include "standin_state.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr const char* kCatalogsPart = "catalogs";
// Operation ids of publications the stand-in remembers per kind, for
// answering a repeat.
constexpr std::size_t kRememberedOperations = 64;
const std::vector<std::string> kCatalogKinds = {"kassa",          "receipt_line",    "kassa_cashier",
                                                "payment_method", "point_profile",   "menu",
                                                "status",         "rental_category", "referral_source"};
constexpr const char* kRentalCategoryKind = "rental_category";
// The organisation's points keep the local time of Moscow: the hours of a
// point's profile are read in it.
constexpr const char* kPointTimeZone = "Europe/Moscow";

ServerResponse catalogRefusal(int status, const std::string& code, const std::string& message) {
    return ServerResponse::json(status, Json{{"detail", {{"code", code}, {"message", message}}}});
}

Json record(const std::string& id, const std::string& title, bool enabled, Json properties) {
    return Json{{"id", id},           {"title", title},
                {"enabled", enabled}, {"parent_id", nullptr},
                {"system", false},    {"properties", std::move(properties)}};
}

Json everyDay(const char* open, const char* close) {
    Json weekly = Json::object();
    for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"})
        weekly[day] = Json{{"open", open}, {"close", close}};
    return weekly;
}

// The status words of the starting list: only the stages every screen names
// with one and the same word. A stage some screen names otherwise (the queue,
// a booking, a payment, a bike) stays out: an entry renames it everywhere, and
// the starting list must change no word the window shows.
Json startingStatusRecords() {
    struct Stage {
        const char* stage;
        const char* title;
        std::vector<const char*> codes;
    };
    const std::vector<std::tuple<const char*, const char*, std::vector<Stage>>> domains = {
        {"rental", "Прокат", {{"overdue", "просрочен", {}}, {"annulled", "Аннулирован", {}}}},
        {"repair",
         "Ремонт",
         {{"in_progress",
           "в работе",
           {"pending", "new", "accepted", "created", "received", "in_work", "in-work", "in work", "work", "repair"}},
          {"ready", "готов", {"repair_ready"}},
          {"issued", "выдан", {}}}},
    };
    Json records = Json::array();
    for (const auto& [entity, title, stages] : domains) {
        const std::string group = std::string("st_") + entity;
        records.push_back(record(group, title, true, Json{{"entity", entity}}));
        for (const Stage& stage : stages) {
            Json one = record(group + "_" + stage.stage, stage.title, true,
                              Json{{"entity", entity}, {"stage", stage.stage}, {"codes", stage.codes}});
            one["parent_id"] = group;
            one["system"] = true;
            records.push_back(std::move(one));
        }
    }
    return records;
}

// The registry's categories as catalogue records, in its order; a stored
// category the rules cannot read is left out.
Json rentalCategoryRecordsOf(const Json& registry) {
    Json records = Json::array();
    const Json* categories = registry.is_object() ? findMember(registry, "categories") : nullptr;
    if (categories == nullptr || !categories->is_array()) return records;
    for (const Json& stored : *categories) {
        try {
            records.push_back(rentalCategoryCatalogueRecord(parseInventoryCategory(stored)));
        } catch (...) {
        }
    }
    return records;
}

// The registry's categories a publication of the rental categories gives,
// checked by the category rules, with the records as they are then stored;
// or the refusal. A record the editor added gets a category id made from
// its own, so its subcategories still find it.
struct RentalCategoryPublication {
    Json categories = Json::array();
    Json records = Json::array();
    std::string refusal;
};

RentalCategoryPublication rentalCategoryPublicationOf(const Json& registry, const Json& records) {
    RentalCategoryPublication publication;
    const auto categoryId = [](const std::string& id) {
        return isInventoryCategoryReference(id) ? id : "ic_" + sha256HexOfText(id).substr(0, 32);
    };
    std::vector<InventoryCategory> categories;
    for (const Json& one : records) {
        Json record = one;
        record["id"] = categoryId(operationText(one, "id"));
        if (const Json* parent = findMember(one, "parent_id"); parent != nullptr && parent->is_string())
            record["parent_id"] = categoryId(parent->get<std::string>());
        try {
            categories.push_back(inventoryCategoryOfCatalogueRecord(record));
        } catch (const TariffDefinitionInvalid&) {
            publication.refusal = "«" + operationText(one, "title") +
                                  "»: нужен хотя бы один включённый тариф, тарифы без повторов (не больше 32).";
            return publication;
        } catch (const std::exception& refused) {
            publication.refusal = "«" + operationText(one, "title") + "»: " + refused.what();
            return publication;
        }
    }
    try {
        makeInventoryCategoryCatalog(categories, registry.value("revision", std::int64_t{0}) + 1);
    } catch (const std::exception& refused) {
        publication.refusal = refused.what();
        return publication;
    }
    // A category leaves the registry nowhere: it is hidden instead.
    for (const Json& stored : registry.value("categories", Json::array())) {
        const std::string id = operationText(stored, "id");
        if (std::none_of(categories.begin(), categories.end(),
                         [&id](const InventoryCategory& kept) { return kept.id == id; }))
            return {Json::array(), Json::array(),
                    "Категорию «" + operationText(stored, "name") + "» не убрать из справочника: её можно скрыть."};
    }
    for (const InventoryCategory& category : categories) {
        publication.categories.push_back(inventoryCategoryToJson(category));
        publication.records.push_back(rentalCategoryCatalogueRecord(category));
    }
    return publication;
}

Json revisionEntry(const Json& revision, Json records, Json actor, const std::string& reason, const Instant& at) {
    return Json{{"revision", revision},
                {"records", std::move(records)},
                {"actor", std::move(actor)},
                {"reason", reason},
                {"published_at", at.toUtc().toIso8601()}};
}

class Catalogs {
public:
    explicit Catalogs(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/v3/catalogs", RouteAccess::signedInOrDevice,
                  [this](const RouteCall&) { return revisions(); });
        table.add("GET", "/api/v3/catalogs/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return read(c.captures.at(0)); });
        table.add("PUT", "/api/v3/catalogs/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return publish(c, false); });
        table.add("POST", "/api/v3/catalogs/{}/rollback", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return publish(c, true); });
        table.add("GET", "/api/v3/catalogs/{}/history", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return history(c.captures.at(0)); });
    }

private:
    bool kept(const std::string& kind) const {
        return context_.signingKey != nullptr &&
               std::find(kCatalogKinds.begin(), kCatalogKinds.end(), kind) != kCatalogKinds.end();
    }

    static ServerResponse unavailable() {
        return ServerResponse::json(404,
                                    serving::v3ProblemAnswer("catalog_engine_disabled", "catalog.engine.disabled"));
    }

    std::string organisationId() const {
        const std::string id = operationText(context_.state.document(), "organisation_id");
        return id.empty() ? std::string("standin-organisation") : id;
    }

    std::vector<StoredEntity> points() const {
        std::vector<StoredEntity> live;
        const Json* stored = findMember(context_.state.document().at("entities"), "rental_points");
        if (stored == nullptr) return live;
        for (const auto& [id, row] : stored->items())
            if (std::optional<StoredEntity> point = liveEntity(context_.state, "rental_points", id))
                live.push_back(*point);
        return live;
    }

    // The organisation's starting records of a kind.
    Json startingRecords(const std::string& kind) const {
        Json records = Json::array();
        if (kind == "kassa" || kind == "point_profile") {
            for (const StoredEntity& point : points()) {
                const std::string name = operationText(point.payload, "name");
                // A point starts without a register: it takes money by hand.
                if (kind == "kassa")
                    records.push_back(record(catalogPointEntryId(point.id), name, false, Json::object()));
                else
                    records.push_back(record(catalogPointEntryId(point.id), name, true,
                                             Json{{"weekly", everyDay("10:00", "21:00")},
                                                  {"booking_window", nullptr},
                                                  {"exceptions", Json::array()},
                                                  {"address", operationMember(point.payload, "address", Json(""))},
                                                  {"phone", operationMember(point.payload, "phone", Json(""))},
                                                  {"twogis_firm_id", ""},
                                                  {"latitude", nullptr},
                                                  {"longitude", nullptr},
                                                  {"timezone", kPointTimeZone}}));
            }
        } else if (kind == "menu") {
            records = defaultMenuCatalogueRecords();
        } else if (kind == kRentalCategoryKind) {
            records = rentalCategoryRecordsOf(context_.state.inventoryCategories());
        } else if (kind == "status") {
            records = startingStatusRecords();
        } else if (kind == "kassa_cashier") {
            records.push_back(record("kc_shared", "Общий кассир", false, Json{{"name", ""}, {"inn", nullptr}}));
        } else if (kind == "receipt_line") {
            const auto line = [](const char* id, const char* title, const char* text, int subject, int method) {
                return record(id, title, true,
                              Json{{"line", text}, {"subject", subject}, {"vat", 6}, {"method", method}});
            };
            records.push_back(line("rl_rental", "Прокат", "Прокат велосипеда", 4, 4));
            records.push_back(line("rl_booking", "Предоплата брони", "Предоплата проката велосипеда", 4, 1));
            records.push_back(line("rl_repair", "Ремонт", "Ремонт велосипеда", 3, 4));
            records.push_back(line("rl_sale", "Продажа", "Товар", 1, 4));
        } else if (kind == "referral_source") {
            // The organisation's answers to «Откуда узнали»; the last takes
            // the client's own words.
            for (const auto& [id, title] :
                 std::vector<std::pair<const char*, const char*>>{{"rs_2gis", "2ГИС"},
                                                                  {"rs_yandex", "Яндекс"},
                                                                  {"rs_internet", "Интернет"},
                                                                  {"rs_vk", "ВК"},
                                                                  {"rs_word", "Сарафан"},
                                                                  {"rs_passing", "Проходили мимо"}})
                records.push_back(record(id, title, true, Json::object()));
            records.push_back(record("rs_own", "Свой вариант ответа", true, Json{{"free_text", true}}));
        } else if (kind == "payment_method") {
            for (const auto& [method, title] : std::vector<std::pair<const char*, const char*>>{
                     {"cash", "Наличные"}, {"card", "Карта"}, {"transfer", "Перевод"}, {"online", "Онлайн"}})
                records.push_back(record(std::string("pm_") + method, title, true, Json{{"method", method}}));
        }
        return records;
    }

    // The kind's revisions, the starting one made on first use.
    Json& chain(const std::string& kind) {
        Json& part = context_.state.section(kCatalogsPart);
        Json& catalog = part[kind];
        if (!catalog.is_object() || !catalog.value("revisions", Json()).is_array() || catalog["revisions"].empty()) {
            catalog = Json{{"revisions", Json::array({Json{{"revision", 0},
                                                           {"records", startingRecords(kind)},
                                                           {"actor", nullptr},
                                                           {"reason", "Исходный список"},
                                                           {"published_at", nullptr}}})},
                           {"operations", Json::object()}};
            context_.state.save();
        }
        return catalog;
    }

    Json document(const std::string& kind, const Json& revision) const {
        return Json{{"format", kCatalogFormat},
                    {"organization_id", organisationId()},
                    {"kind", kind},
                    {"revision", revision.at("revision")},
                    {"records", revision.at("records")}};
    }

    Json signedDelivery(const Json& catalogDocument) const {
        const std::string canonical = encodeSignedRuleCanonicalJson(catalogDocument);
        return Json{{"document", catalogDocument},
                    {"document_sha256", sha256HexOfText(canonical)},
                    {"key_id", context_.signingKey->keyId()},
                    {"signature", context_.signingKey->signatureHex(std::string(kCatalogDeliverySignatureDomain) +
                                                                    "\n" + canonical)}};
    }

    ServerResponse revisions() {
        Json list = Json::array();
        if (context_.signingKey != nullptr) {
            for (const std::string& kind : kCatalogKinds)
                list.push_back(Json{{"kind", kind}, {"revision", chain(kind)["revisions"].back().at("revision")}});
        }
        return ServerResponse::json(200, Json{{"catalogs", list}});
    }

    ServerResponse read(const std::string& kind) {
        if (!kept(kind)) return unavailable();
        const Json& newest = chain(kind)["revisions"].back();
        // An organisation without points has no records of the points' kinds.
        if (newest.at("records").empty()) return unavailable();
        return ServerResponse::json(200, signedDelivery(document(kind, newest)));
    }

    ServerResponse history(const std::string& kind) {
        if (!kept(kind)) return unavailable();
        Json list = Json::array();
        const Json& stored = chain(kind)["revisions"];
        // Newest first; the starting list is not a change.
        for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
            if (it->at("revision") == 0) continue;
            list.push_back(Json{{"revision", it->at("revision")},
                                {"actor", it->at("actor")},
                                {"reason", it->at("reason")},
                                {"published_at", it->at("published_at")}});
        }
        return ServerResponse::json(200, Json{{"kind", kind}, {"revisions", list}});
    }

    // Records of the points' kinds are the points themselves: none may be
    // added, and a point's record keeps its name. The status words are the
    // program's own: none may be added either.
    std::optional<std::string> fixedRecordsRefusal(const std::string& kind, const Json& records) const {
        if (kind == "status") {
            const Json starting = startingStatusRecords();
            for (const Json& one : records) {
                const std::string id = operationText(one, "id");
                if (std::none_of(starting.begin(), starting.end(),
                                 [&id](const Json& known) { return operationText(known, "id") == id; }))
                    return "Статус ставит сама программа: новый статус не добавить.";
            }
            return std::nullopt;
        }
        if (kind != "kassa" && kind != "point_profile") return std::nullopt;
        const std::vector<StoredEntity> live = points();
        for (const Json& one : records) {
            const std::string id = operationText(one, "id");
            const bool known = std::any_of(live.begin(), live.end(), [&](const StoredEntity& point) {
                return catalogPointEntryId(point.id) == id;
            });
            if (!known) return "Точку добавляют в разделе «Точки».";
        }
        return std::nullopt;
    }

    ServerResponse publish(const RouteCall& call, bool rollback) {
        const std::string& kind = call.captures.at(0);
        if (!kept(kind)) return unavailable();
        if (standinCallerRole(call) != "super_admin")
            return catalogRefusal(403, "forbidden", "Справочники меняет только суперадминистратор.");
        const Json body = standinRequestBody(call.request);
        Json& catalog = chain(kind);
        const std::string operationId = operationText(body, "operation_id");
        if (operationId.empty())
            return catalogRefusal(422, "catalog_operation_invalid", "В правке нет идентификатора.");
        if (const Json* done = findMember(catalog["operations"], operationId))
            return ServerResponse::json(
                200, signedDelivery(document(kind, catalog["revisions"].at(done->get<std::size_t>()))));
        Json& stored = catalog["revisions"];
        const Json current = stored.back().at("revision");
        if (operationMember(body, "expected_revision") != current)
            return catalogRefusal(409, "catalog_revision_conflict",
                                  "Справочник уже изменили: обновите страницу и повторите.");
        const std::string reason = operationText(body, "reason");
        if (utf16Length(reason) < 3) return catalogRefusal(422, "catalog_reason_required", "Укажите причину правки.");
        if (body.contains("renamed_from"))
            return catalogRefusal(422, "catalog_rename_unsupported", "Точку переименовывают в разделе «Точки».");
        Json records;
        if (rollback) {
            const Json target = operationMember(body, "to_revision");
            const auto found = std::find_if(stored.begin(), stored.end(),
                                            [&target](const Json& one) { return one.at("revision") == target; });
            if (found == stored.end()) return catalogRefusal(404, "catalog_revision_not_found", "Такой ревизии нет.");
            records = found->at("records");
        } else {
            records = operationMember(body, "records");
        }
        const Json next{{"revision", current.get<std::int64_t>() + 1}, {"records", records}};
        try {
            readCatalogDocument(document(kind, next));
        } catch (const std::exception& refused) {
            return catalogRefusal(422, "catalog_document_invalid", refused.what());
        }
        if (records.empty()) return catalogRefusal(422, "catalog_document_invalid", "В справочнике нет записей.");
        if (std::optional<std::string> refused = fixedRecordsRefusal(kind, records))
            return catalogRefusal(422, "catalog_document_invalid", *refused);
        if (kind == kRentalCategoryKind) {
            const Json& registry = context_.state.inventoryCategories();
            RentalCategoryPublication publication = rentalCategoryPublicationOf(registry, records);
            if (!publication.refusal.empty())
                return catalogRefusal(422, "catalog_document_invalid", publication.refusal);
            Json changed = registry;
            changed["revision"] = registry.value("revision", std::int64_t{0}) + 1;
            changed["categories"] = std::move(publication.categories);
            context_.state.storeInventoryCategories(std::move(changed), "catalog:" + operationId);
            records = std::move(publication.records);
        }
        const Json user = call.account.value("user", Json::object());
        stored.push_back(revisionEntry(next.at("revision"), records, operationMember(user, "full_name"), reason,
                                       context_.clock.now()));
        Json& operations = catalog["operations"];
        if (operations.size() >= kRememberedOperations) operations.erase(operations.begin());
        operations[operationId] = stored.size() - 1;
        recordStandinCallActivity(context_.state, "catalog_publish", operationId, Json{{"reason", reason}},
                                  call.account, context_.clock.now());
        context_.state.save();
        return ServerResponse::json(200, signedDelivery(document(kind, stored.back())));
    }

    StandinRouteContext& context_;
};

}  // namespace

void followInventoryCategoryRegistry(StandinState& state, const Json& actor, const Instant& at) {
    Json& catalog = state.section(kCatalogsPart)[kRentalCategoryKind];
    // Before its first use the catalogue starts from the registry anyway.
    if (!catalog.is_object() || !catalog.value("revisions", Json()).is_array() || catalog["revisions"].empty()) return;
    Json& stored = catalog["revisions"];
    Json records = rentalCategoryRecordsOf(state.inventoryCategories());
    if (records == stored.back().at("records")) return;
    stored.push_back(revisionEntry(stored.back().at("revision").get<std::int64_t>() + 1, std::move(records), actor,
                                   "Изменение категорий и тарифов", at));
}

void addCatalogRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto catalogs = std::make_shared<Catalogs>(context);
    catalogs->install(table);
    table.keep(std::move(catalogs));
}

}  // namespace nurv::standin
