// Every create sent straight to the server (not through an outbox) against
// a server that applies each key once: the create goes, is applied and its
// answer is lost, then the person asks the same again, from a new opening
// of its form, and it is answered. The server must end with the one record
// the person asked for, and each attempt tell what became of it: the lost
// one as unconfirmed, the delivered one as done.

#include "cache/store/entity_cache_store.h"
#include "core/database/kept_create.h"
#include "inventory/photos/bike_photo_service.h"
#include "navigation/publication/settings_draft_create.h"
#include "partners/states/partner_record_forms.h"
#include "session/workspace/users_repository.h"
#include "staff/accounts/user_account_save.h"
#include "staff/payroll/payroll_penalty_rules.h"
#include "staff/payroll/payroll_rules_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "partners/partner_fixture.h"
#include "session/session_store_fixture.h"

namespace nurv::testing {
namespace {

// The create routes of a server that makes one record per key (a create
// without one is always new) and answers a repeat with the record made first. loseAnswers(n): the next n creates are
// made and their answer is lost (the connection reset).
class OnceApplyingCreateServer {
public:
    using Answer = std::function<Json(const Json& record, const std::string& id)>;
    // What a request asks, as fields (a JSON body by default).
    using Reader = std::function<Json(const RecordedRequest& request)>;

    // Registers a POST handler that joins the values of keyFields into the record's key and keeps
    // what is left of the request as the record. The first request with a key makes the record,
    // and a later one gets the same record and id back. The handler holds this, so the object must
    // live as long as requests can arrive.
    void route(
        FakeHttpServer& server, const std::string& path, std::vector<std::string> keyFields, Answer answer,
        Reader read = [](const RecordedRequest& request) { return request.json(); }) {
        server.route("POST", path, [this, path, keyFields, answer, read](const RecordedRequest& request) {
            Json record = read(request);
            std::string key;
            for (const std::string& field : keyFields) {
                // A missing field adds only its slash, so a request without any key field yields a
                // key of slashes alone, which the check below recognises.
                key += record.value(field, std::string()) + "/";
                // Key fields hold generated ids and times; without them the stored record can be
                // compared with a fixed expected one.
                record.erase(field);
            }
            auto& made = records_[path];
            // A create without its key is a create of its own.
            if (key.find_first_not_of('/') == std::string::npos) key += std::to_string(made.size());
            // The right side is evaluated before made[key] adds its entry, so the first record of
            // a path ends in -1. A repeat does not overwrite: if its other fields differ, the
            // first ones stay.
            if (!made.contains(key)) made[key] = Made{record, path + "-" + std::to_string(made.size() + 1)};
            // This comes after the record is stored, so a lost answer still leaves the create
            // applied. The counter is shared by all routes, and the next request on any of them
            // uses it up.
            if (lose_ > 0) {
                --lose_;
                return FakeResponse::reset();
            }
            return FakeResponse::json(201, answer(made[key].record, made[key].id));
        });
    }
    void loseAnswers(int count) { lose_ = count; }
    // Gives copies in the order of their keys, not of their making; a path that has received
    // nothing gives an empty list.
    std::vector<Json> records(const std::string& path) const {
        std::vector<Json> found;
        const auto made = records_.find(path);
        if (made != records_.end())
            for (const auto& [key, one] : made->second) found.push_back(one.record);
        return found;
    }

private:
    struct Made {
        Json record;
        std::string id;
    };
    // By path, then by key, so equal keys on two routes do not meet.
    std::map<std::string, std::map<std::string, Made>> records_;
    int lose_ = 0;
};

// A signed-in super admin with the real payroll, users and partner clients on top of the fake
// server, and with the create server whose routes the test fills in. What a sender remembers
// between two attempts can live in the session's database, which both attempts share.
class DirectSendersTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        runTask(store->installationIdFuture());
        SessionUser boss = user("u-1", "boss");
        boss.role = "super_admin";
        save("", tokens("a"), boss);
        payroll = std::make_unique<PayrollRulesClient>(*api, *store, *database, nullptr, clock);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        // The repository is built on the cache, so the cache has to exist first.
        users = std::make_unique<UsersRepository>(*registrar, *cache);
        route.api = api.get();
        route.currentActorId = [] { return std::string("u-1"); };
        route.loginRecord = [] {
            LoginRecord login;
            login.role = "superadmin";
            return std::optional(login);
        };
        route.withSessionToken = [](std::function<QCoro::Task<Json>(std::string)> call) {
            return fixtureTokenCall(std::move(call));
        };
        route.deviceSession = [] { return std::optional(PartnerRouteDevice{"device-1", "device-key"}); };
        // The client reaches the server through callbacks that use the route member by address, so
        // route has to be filled before a call and outlive the client.
        partners = std::make_unique<PartnerRentalsApiClient>(
            [this](std::string method, std::string path, std::optional<Json> body) {
                return fixturePartnerRoute(&route, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [] { return std::string("u-1"); }, "https://partners.example",
            [] { return std::string("u-1:1"); });
    }
    // Lets go in the reverse order of SetUp: users before the cache it was built on, and all of
    // them before the base fixture takes down what they were built from.
    void TearDown() override {
        partners.reset();
        users.reset();
        cache.reset();
        payroll.reset();
        ServerSessionTest::TearDown();
    }

    // The outcome as the window tells it: "" for done, else the error text.
    template <typename T>
    std::string outcome(QCoro::Task<T> task) {
        // The started task is settled before its error text is read, so the text belongs to a
        // finished attempt.
        StartedTask<T> started(std::move(task));
        settle(started);
        return failureText(started);
    }

    OnceApplyingCreateServer created;
    std::unique_ptr<PayrollRulesClient> payroll;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UsersRepository> users;
    PartnerRouteContext route;
    std::unique_ptr<PartnerRentalsApiClient> partners;
    // Feeds the partner form's ids. The first opening takes id-1 and id-2 and the second id-3 and
    // id-4, so two openings never start with the same ids.
    int ids = 0;
};

TEST_F(DirectSendersTest, EveryCreateAskedAgainAfterALostAnswerIsMadeOnce) {
    // The time is part of the key, so a repeat must carry the first attempt's time as well as its
    // idempotency key. The clock moves five minutes between the two, and a fresh time would make a
    // second penalty.
    created.route(server, "/api/payroll/penalties", {"idempotency_key", "occurred_at"},
                  [](const Json& record, const std::string& id) {
                      Json answer = record;
                      answer["id"] = id;
                      return answer;
                  });
    created.route(server, "/api/users", {"idempotency_key"}, [](const Json& record, const std::string& id) {
        return Json{{"user",
                     {{"id", id},
                      {"login", record.value("login", "")},
                      {"full_name", record.value("full_name", "")},
                      {"role", record.value("role", "")}}},
                    {"permissions", Json::array()},
                    {"user_accessible_points", Json::array()}};
    });
    // A photo upload's fields and its file, as the server reads the form.
    created.route(
        server, "/api/bikes/b-1/photos", {"idempotency_key"},
        [](const Json&, const std::string& id) {
            return Json{{"photo", {{"id", id}}}};
        },
        [](const RecordedRequest& request) {
            // Plain parts become text fields and the file becomes "name:bytes", so the expected
            // record covers both the file's name and its content.
            Json fields = Json::object();
            for (const MultipartPart& part : request.multipartParts())
                fields[part.name] =
                    part.fileName.empty() ? part.data.toStdString() : part.fileName + ":" + part.data.toStdString();
            return fields;
        });
    created.route(server, "/api/nurv-settings/control/drafts", {"operation_id"},
                  [](const Json& record, const std::string& id) {
                      Json answer = record;
                      answer["draft_id"] = id;
                      return answer;
                  });
    // Both the operation id and the partner's own id make the key. If the second opening sent its
    // new id-3 and id-4, a second partner would appear.
    created.route(server, "/api/partner-rentals/partners", {"operation_id", "id"},
                  [](const Json& record, const std::string& id) {
                      Json answer = record;
                      answer["id"] = id;
                      answer["revision"] = 1;
                      answer["terms_version"] = 1;
                      answer["is_active"] = true;
                      return answer;
                  });

    // The expected penalty names the employee as e-7 and the point as p-7, so the sender has to
    // translate the local numbers 5 and 7 into these references.
    EmployeeRecord employee;
    employee.id = 5;
    employee.name = "Соколова Вера";
    employee.local_ref = "e-7";
    employee.point_id = 7;
    const std::vector<RentalPoint> points = {RentalPoint{7, "Парк", std::string("p-7")}};
    StaffEditorForm account;
    account.accountLogin = "vera";
    account.accountPassword = "Смена-2026";
    account.accountFullName = "Соколова Вера";
    account.accountRole = "super_admin";
    // Each call builds a new PartnerRecordSave with fresh ids, as a form opened again would, so
    // nothing carries over through the object itself.
    const auto partnerSave = [this] {
        auto record = std::make_shared<PartnerRecordSave>();
        record->client = partners.get();
        record->pageActorId = [] { return std::string("u-1"); };
        record->rememberedActorId = "u-1";
        record->newId = [this] { return "id-" + std::to_string(++ids); };
        record->operationId = record->newId();
        record->newPartnerId = record->newId();
        return savePartnerRecord(record, "ИП Смирнов", 3050, true);
    };

    InventoryItemRecord bike;
    bike.id = 3;
    bike.local_ref = "b-1";
    BikePhotoService photos;
    photos.api = api.get();
    photos.database = database.get();
    photos.clock = &clock;
    // The lambda is a coroutine; it captures nothing, so its body does not depend on how long the
    // lambda object lives.
    photos.deviceSession = []() -> QCoro::Task<std::optional<DeviceSession>> {
        DeviceSession device;
        device.deviceId = "device-1";
        device.deviceKey = "device-key";
        device.pointId = "p-7";
        co_return device;
    };
    SettingsControlClient control(*api);
    // Builds the ask anew for each attempt with the clock's current time, so the two attempts
    // differ in that time while asking for the same settings.
    const auto draft = [&] {
        SettingsDraftAsk ask;
        ask.profile = "common";
        ask.asked = Json{{"settings", {{"rule_shadow", {{"enabled", false}}}}}, {"reason", "Наблюдение выключено"}};
        ask.at = clock.now();
        // The body takes its time and operation id from the caller, not from the clock, which lets
        // a repeat be written with the values of the first attempt.
        ask.body = [](Instant firstAt, const std::string& operationId) {
            return Json{{"operation_id", operationId},
                        {"profile", "common"},
                        {"effective_at", firstAt.toUtc().toIso8601()},
                        {"reason", "Наблюдение выключено"}};
        };
        return ask;
    };
    // The draft goes first, a minute on; its repeat a minute after that.
    const Instant draftFirstAt = clock.now() + std::chrono::minutes(1);

    // One sender: create makes one attempt and returns its outcome text, and last is the record
    // the server must hold, without the route's key fields.
    struct Case {
        const char* name;
        std::string path;
        std::function<std::string()> create;
        Json last;
    };
    // The draft case has to stay first: its expected time is one minute from the clock's start,
    // and the later penalty case moves the clock further.
    const std::vector<Case> cases = {
        {"settings draft", "/api/nurv-settings/control/drafts",
         [&] {
             // The attempts run at one and two minutes. The record must show the first minute, and
             // a repeat under a new operation id would leave two drafts.
             clock.advance(std::chrono::minutes(1));
             return outcome(
                 createKeptSettingsDraft(&control, database.get(), {"token", "device-1", "device-key"}, draft()));
         },
         Json{{"profile", "common"},
              {"effective_at", draftFirstAt.toUtc().toIso8601()},
              {"reason", "Наблюдение выключено"}}},
        {"penalty", "/api/payroll/penalties",
         [&] {
             // Moves the clock before each attempt, so the time passed to the repeat is five
             // minutes later than the first one.
             clock.advance(std::chrono::minutes(5));
             return outcome(chargeEmployeePenalty(payroll.get(), points, employee, Money::fromRoubles(300), "Опоздание",
                                                  clock.now()));
         },
         Json{{"employee_id", "e-7"}, {"point_id", "p-7"}, {"amount", 300.0}, {"reason", "Опоздание"}}},
        {"user account", "/api/users",
         [&] {
             return outcome(saveUserOnServer({users.get(), cache.get(), store.get()}, account));
         },
         Json{{"login", "vera"},
              {"password", "Смена-2026"},
              {"full_name", "Соколова Вера"},
              {"is_active", true},
              {"role", "super_admin"},
              {"permissions", Json::array()},
              {"employee_id", nullptr},
              {"point_ids", Json::array()}}},
        {"bike photo", "/api/bikes/b-1/photos",
         [&] { return outcome(uploadBikePhoto(photos, bike, "jpeg-bytes", "перед.jpg", std::nullopt)); },
         Json{{"upload", "перед.jpg:jpeg-bytes"}}},
        {"partner", "/api/partner-rentals/partners", [&] { return outcome(partnerSave()); },
         Json{{"name", "ИП Смирнов"}, {"share_bps", 3050}, {"user_id", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One loss covers just the first attempt. If a sender repeated its request by itself
        // inside that attempt, the repeat would be answered and the unconfirmed text checked below
        // would be missing.
        created.loseAnswers(1);
        const std::string lost = c.create();
        EXPECT_NE(lost.find("не подтвердил"), std::string::npos) << lost;
        // An empty outcome means done: the repeat has to end as a plain success, although the
        // record was already made by the first attempt.
        EXPECT_EQ(c.create(), "");
        const std::vector<Json> records = created.records(c.path);
        // Stops the test here when the count is wrong, since front() below needs a record. Two
        // records would mean the repeat went out under a new key.
        ASSERT_EQ(records.size(), 1u);
        // The whole record is compared, so an extra or missing field fails as well as a wrong
        // value.
        EXPECT_EQ(records.front(), c.last) << records.front().dump();
    }
}

}  // namespace
}  // namespace nurv::testing
