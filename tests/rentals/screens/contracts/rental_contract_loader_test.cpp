// The signed contract's loader: the verified server copy saved per account
// (protected), the offline reading of that copy, and every refusal with its
// message and transient flag. The document digest below was computed with
// Python (json.dumps sort_keys, compact separators, ensure_ascii=False, then
// hashlib.sha256), independently of the code under test.

#include "rentals/screens/contracts/rental_contract_loader.h"

#include "core/errors/errors_http.h"
#include "core/platform/memory_data_protector.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace nurv {
namespace {

// Runs loadRentalContract against rentals held in a map, a scripted server answer and a database
// in a temporary folder. The fixture's loader() wires the loader's dependencies to fixture fields,
// so a test changes a field, calls load or loadError, and then looks at the result, the recorded
// requests and the saved app_meta rows. The ids and the digest here appear in the rental row, in
// the answer and in its receipt, and a successful load needs them to agree. Most tests therefore
// start from a matching set and break one part of it.
const char* const kRentalId = "5f0c3a52-7a1e-4d8e-9a51-1f2b3c4d5e6f";
const char* const kContractId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// Belongs to the exact content of contractDocument(). A change of a single character there needs a
// new digest here, or the successful loads are refused as well.
const char* const kDigest = "c5ee9c53391d52fdcd7a407709c30d915514e866f110820aedddc7464fec09e0";

// Amounts come both as numbers and as strings, and the second item has no inventory or serial
// number, so the digest has to hold over these shapes too. The client, point and rental ids match
// those of the rental row in SetUp.
Json contractDocument() {
    return Json{{"text", "Договор проката № 7\nКлиент принимает велосипед."},
                {"terms",
                 {{"rental_id", kRentalId},
                  {"point_id", "point-1"},
                  {"client_id", "client-1"},
                  {"client_name", "Иванова Анна"},
                  {"point_name", "Набережная"},
                  {"start_time", "2026-03-01T09:00:00Z"},
                  {"planned_end_time", "2026-03-01T11:00:00Z"},
                  {"total_amount", 1234567.5},
                  {"paid_amount", "0"},
                  {"items", Json::array({Json{{"bike_name", "Stels Navigator"},
                                              {"inventory_number", "007"},
                                              {"serial_number", "SN-1"},
                                              {"price", 1500}},
                                         Json{{"bike_name", "Шлем"}, {"price", "12345.5"}}})}}}};
}

// An answer that passes the checks as it stands, from which the tampering test makes its broken
// ones. It carries signing_url and pin on purpose, so that a test can show they do not reach the
// saved copy.
Json signedAnswer() {
    return Json{{"contract_id", kContractId},
                {"rental_id", kRentalId},
                {"version", 2},
                {"state", "signed"},
                {"document_sha256", kDigest},
                {"document", contractDocument()},
                {"signing_url", "https://sign.example/secret"},
                {"pin", "4821"},
                {"receipt",
                 {{"id", "receipt-1"},
                  {"contract_id", kContractId},
                  {"rental_id", kRentalId},
                  {"version", 2},
                  {"document_sha256", kDigest},
                  {"client_id", "client-1"},
                  {"accepted_at", "2026-03-01T09:05:00Z"}}}};
}

class RentalContractLoaderTest : public testing::TempDirTest {
public:
    // One test also calls this by hand between its cases, so it puts back the fields those cases
    // change: the row, the answer, the user, the permission and the request list. The fields
    // failure, duringRequest and log are not reset here.
    void SetUp() override {
        TempDirTest::SetUp();
        // Needs the base class's SetUp first, because the database lives in the folder tempDir()
        // names.
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        CachedEntityRecord row;
        row.entity_type = "rentals";
        row.entity_id = kRentalId;
        // The rental refers to its contract by id, version and digest. These three have to match
        // the server's answer for a load to succeed.
        row.payload = Json{{"id", kRentalId},
                           {"point_id", "point-1"},
                           {"client_id", "client-1"},
                           {"rental_contract", {{"id", kContractId}, {"version", 2}, {"document_sha256", kDigest}}}};
        rentals[kRentalId] = row;
        answer = signedAnswer();
        user = "user-A";
        allowed = true;
        requests.clear();
    }
    void TearDown() override {
        // The connection is closed and the database object dropped before the base class tears
        // down the folder that holds the database.
        database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    // Built anew for each load, but its functions capture the fixture and read the fields when
    // called. A change made between two loads, or by duringRequest in the middle of one, is
    // therefore seen at once. The result must not outlive the fixture.
    RentalContractLoader loader() {
        RentalContractLoader made;
        made.database = database.get();
        made.findRental = [this](const std::string& id) -> std::optional<CachedEntityRecord> {
            const auto found = rentals.find(id);
            if (found == rentals.end()) return std::nullopt;
            return found->second;
        };
        // The order matters: the request is recorded, then the hook runs, then the call fails or
        // answers. Whatever the hook changes is in place before the loader learns the outcome, on
        // both paths.
        made.request = [this](std::string method, std::string path, std::optional<Json>) -> QCoro::Task<Json> {
            requests.push_back(method + " " + path);
            if (duringRequest) duringRequest();
            if (failure) std::rethrow_exception(failure);
            Json copy = answer;  // a member named in co_return would be moved out
            co_return copy;
        };
        // Without a user both keys are wholly empty, not an address or a number followed by
        // nothing. The signed-out case rests on that.
        made.userKey = [this] { return user.empty() ? std::string() : "http://127.0.0.1:9|" + user; };
        made.loginKey = [this] { return user.empty() ? std::string() : "1|" + user; };
        made.pointAllowed = [this](const std::string& point) { return allowed && point == "point-1"; };
        // Each loader gets a new wrapper around the same shared protector, so a copy written by
        // one load can be read by the next one and by the test itself.
        made.protector = DpapiProtector(protector);
        made.clock = &clock;
        made.log = [this](const std::string& line) { log.push_back(line); };
        return made;
    }
    std::optional<LoadedRentalContract> load(bool online) {
        return testing::runTask(loadRentalContract(loader(), kRentalId, online));
    }
    // Hands back the refusal so that a test can compare its text and its flag. If the load
    // succeeds, the test is marked as failed and an error with an empty text is returned, so the
    // caller still has a value. An exception of another type passes through and fails the test.
    RentalContractLoadError loadError(bool online) {
        try {
            load(online);
        } catch (const RentalContractLoadError& error) {
            return error;
        }
        ADD_FAILURE() << "the load did not fail";
        return RentalContractLoadError("", false);
    }
    std::vector<std::string> savedKeys() {
        std::vector<std::string> keys;
        // The prefix is common to the copies of different accounts, so an empty list means that no
        // account has one.
        for (const Json& row : database->open()->query("SELECT key FROM app_meta WHERE key LIKE 'rental.contract.%'")) {
            keys.push_back(row.at("key").get<std::string>());
        }
        return keys;
    }

    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::shared_ptr<MemoryDataProtector> protector = std::make_shared<MemoryDataProtector>();
    std::map<std::string, CachedEntityRecord> rentals;
    Json answer;
    // Null means that the request answers. Once set, it is thrown on each request until a test
    // clears it.
    std::exception_ptr failure;
    // Runs while the request is under way, which lets a test change the rental or the permission
    // between the loader's first checks and the answer.
    std::function<void()> duringRequest;
    std::vector<std::string> requests;
    std::vector<std::string> log;
    std::string user = "user-A";
    bool allowed = true;
};

TEST_F(RentalContractLoaderTest, OnlineSavesAProtectedCopyThatOfflineReadsBackForTheSameAccountOnly) {
    const std::optional<LoadedRentalContract> online = load(true);
    ASSERT_TRUE(online);
    EXPECT_EQ(requests, std::vector<std::string>{std::string("GET /api/rental-contracts/") + kContractId});
    EXPECT_FALSE(online->savedCopy);
    EXPECT_EQ(online->offer.receipt->at("id"), "receipt-1");
    ASSERT_EQ(savedKeys().size(), 1U);
    const std::string key = savedKeys()[0];
    EXPECT_EQ(key.rfind("rental.contract.read.v1.", 0), 0U);
    // The last 37 characters are a dot and the 36 characters of the contract id.
    EXPECT_EQ(key.substr(key.size() - 37), std::string(".") + kContractId);
    const std::string stored = readAppMetaValue(*database, key).value();
    EXPECT_EQ(stored.rfind("dpapi:v1:", 0), 0U);
    // The client's name is part of the document, so finding it here would mean that the copy was
    // stored as readable text.
    EXPECT_EQ(stored.find("Иванова"), std::string::npos);
    // Only the contract keys are kept: never the signing code.
    const Json copy = Json::parse(DpapiProtector(protector).unprotect(stored));
    EXPECT_FALSE(copy.at("offer").contains("pin"));
    EXPECT_FALSE(copy.at("offer").contains("signing_url"));

    // With the clock three hours on, an equal savedAt below can only come from the stored copy and
    // not from the time of the offline load.
    clock.advance(std::chrono::hours(3));
    const std::optional<LoadedRentalContract> offline = load(false);
    ASSERT_TRUE(offline);
    EXPECT_TRUE(offline->savedCopy);
    EXPECT_EQ(offline->savedAt, online->savedAt);
    // Still the one request of the online load: the offline reading does not ask the server.
    EXPECT_EQ(requests.size(), 1U);

    // The copy of user-A is still in the database, but another account looks under another key and
    // is told that nothing is saved.
    user = "user-B";
    EXPECT_STREQ(loadError(false).what(),
                 "Договор ещё не сохранён на этом устройстве. Подключись к интернету и открой его один раз.");
}

TEST_F(RentalContractLoaderTest, ServerFailuresBecomeLoadErrors) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* message;
        bool transient;
        bool copyDeleted;
    };
    // Only 404 and 403 delete the saved copy, since they say that this account may not have the
    // contract. The other failures leave it for offline reading. A 503 is transient and a 400 is
    // not, although both show the same sentence.
    const Case cases[] = {
        {"404", std::make_exception_ptr(ApiHttpError(404, "{}")),
         "Договор недоступен для этой учётной записи или точки.", false, true},
        {"403", std::make_exception_ptr(ApiHttpError(403, "{}")),
         "Договор недоступен для этой учётной записи или точки.", false, true},
        {"503", std::make_exception_ptr(ApiHttpError(503, "{}")), "Сервер не смог загрузить договор. Попробуй ещё раз.",
         true, false},
        {"400", std::make_exception_ptr(ApiHttpError(400, "{}")), "Сервер не смог загрузить договор. Попробуй ещё раз.",
         false, false},
        {"time-out", std::make_exception_ptr(HttpTimeoutError("timeout", std::chrono::seconds(10))),
         "Сервер не ответил вовремя.", true, false},
        {"offline", std::make_exception_ptr(ApiOfflineError()), "Нет соединения с сервером.", true, false},
        {"socket", std::make_exception_ptr(HttpSocketError("refused")), "Нет соединения с сервером.", true, false},
        {"tls", std::make_exception_ptr(HttpTlsError("closed")), "Соединение с сервером прервано.", true, false},
    };
    for (const Case& c : cases) {
        // Each case begins with a successful load, so that there is a copy to lose. Without it the
        // cases after 404 would find no copy whatever their own failure does.
        failure = nullptr;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(true));
        failure = c.failure;
        const RentalContractLoadError error = loadError(true);
        EXPECT_STREQ(error.what(), c.message) << c.name;
        EXPECT_EQ(error.transient(), c.transient) << c.name;
        EXPECT_EQ(savedKeys().empty(), c.copyDeleted) << c.name;
        if (c.copyDeleted) {
            // After the deletion an offline load gives the same refusal as on a device that never
            // had a copy.
            EXPECT_STREQ(loadError(false).what(),
                         "Договор ещё не сохранён на этом устройстве. Подключись к интернету и открой его один раз.");
        }
    }
}

// A failure of another kind is told by its Russian sentence; the program's
// own English text reads as the general one and goes to the loader's log.
TEST_F(RentalContractLoaderTest, AnEnglishFailureOfTheLoadIsToldInRussianAndLogged) {
    failure = std::make_exception_ptr(StateError("contract request cursor missing"));
    const RentalContractLoadError error = loadError(true);
    // The expected sentence is made from a different English text, "x". That the two are equal
    // shows that the original wording does not reach the person.
    EXPECT_EQ(std::string(error.what()), stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_FALSE(error.transient());
    EXPECT_EQ(log, std::vector<std::string>{"rental_contract:load_failed contract request cursor missing"});
}

TEST_F(RentalContractLoaderTest, ATamperedOrBrokenContractIsRefusedAndNotSaved) {
    // Each entry breaks one thing. The first two change the document, so it no longer fits its
    // digest; the others touch the state, the rental id, the receipt or the version. A version of
    // the wrong type must end in the same refusal and not in a JSON error.
    const std::function<void(Json&)> tamperings[] = {
        [](Json& a) { a["document"]["text"] = "Договор проката № 8"; },
        [](Json& a) { a["document"]["terms"]["client_id"] = "client-2"; },
        [](Json& a) { a["state"] = "awaiting_signature"; },
        [](Json& a) { a["rental_id"] = "6f0c3a52-7a1e-4d8e-9a51-1f2b3c4d5e6f"; },
        [](Json& a) { a["receipt"]["client_id"] = "client-2"; },
        [](Json& a) { a["receipt"]["accepted_at"] = "yesterday"; },
        [](Json& a) { a["version"] = "two"; },
        [](Json& a) { a.erase("receipt"); },
    };
    for (const auto& tamper : tamperings) {
        // Starts again from the good answer, so that the changes do not add up and each refusal
        // belongs to its own entry.
        answer = signedAnswer();
        tamper(answer);
        EXPECT_STREQ(loadError(true).what(),
                     "Не удалось подтвердить сохранённый договор. Обнови данные через интернет.");
        // The rounds share one database, so this also shows that no earlier round left a copy.
        EXPECT_TRUE(savedKeys().empty());
    }
}

TEST_F(RentalContractLoaderTest, RefusalsBeforeTheServerIsAsked) {
    struct Case {
        const char* name;
        std::function<void(RentalContractLoaderTest&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"signed out", [](RentalContractLoaderTest& t) { t.user.clear(); }, "Войди в свою учётную запись."},
        {"point not allowed", [](RentalContractLoaderTest& t) { t.allowed = false; },
         "Доступ к договору изменился. Закрой окно и войди заново."},
        {"rental missing", [](RentalContractLoaderTest& t) { t.rentals.clear(); },
         "Доступ к договору изменился. Закрой окно и войди заново."},
        {"rental deleted",
         [](RentalContractLoaderTest& t) { t.rentals[kRentalId].payload["deleted_at"] = "2026-03-01"; },
         "Прокат недоступен. Обнови список прокатов."},
        {"broken reference",
         [](RentalContractLoaderTest& t) {
             // Three capital letters where the valid reference has 64 lower-case hexadecimal
             // digits.
             t.rentals[kRentalId].payload["rental_contract"]["document_sha256"] = "ABC";
         },
         "Ссылка на договор повреждена. Обнови прокат."},
    };
    for (const Case& c : cases) {
        // Gives each case its own database, rental row and answer, because a change such as
        // clearing the rentals would otherwise carry over to the next case.
        SetUp();
        c.change(*this);
        EXPECT_STREQ(loadError(true).what(), c.message) << c.name;
        EXPECT_TRUE(requests.empty()) << c.name;
        TearDown();
    }
    // The loop's last TearDown dropped the database, and the framework's own TearDown will use it
    // again, so it has to be set up once more.
    SetUp();
    rentals[kRentalId].payload.erase("rental_contract");
    // A rental without a reference is not an error: the load returns an empty result.
    EXPECT_FALSE(load(true));
}

TEST_F(RentalContractLoaderTest, AChangeOfTheRentalOrTheAccountDuringTheRequestDropsTheAnswer) {
    // The request leaves for version 2, and by the time the answer comes the rental points to
    // version 3. The answer is sound in itself but no longer belongs to the rental, so it is
    // neither returned nor saved.
    duringRequest = [this] { rentals[kRentalId].payload["rental_contract"]["version"] = 3; };
    EXPECT_STREQ(loadError(true).what(), "Прокат изменился. Открой его договор заново.");
    EXPECT_TRUE(savedKeys().empty());
    // Back to version 2, so that the next refusal comes from the lost access and not from the
    // changed rental.
    rentals[kRentalId].payload["rental_contract"]["version"] = 2;
    duringRequest = [this] { allowed = false; };
    // The request fails while access goes away. The message about access must win over "no
    // connection", which shows that access is checked again after a failed request too.
    failure = std::make_exception_ptr(HttpSocketError("refused"));
    EXPECT_STREQ(loadError(true).what(), "Доступ к договору изменился. Закрой окно и войди заново.");
}

TEST_F(RentalContractLoaderTest, AnAnnulledRentalKeepsItsContract) {
    answer["rental_annulment"] = Json{{"status", "annulled"}};
    const std::optional<LoadedRentalContract> loaded = load(true);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->annulled);
    // This load reads the saved copy, so the annulment has to be stored with it.
    EXPECT_TRUE(load(false)->annulled);
}

}  // namespace
}  // namespace nurv
