// The ids of a create sent straight to the server: kept while its answer is
// unconfirmed and reused by the same create within its window, dropped by
// an answer or a refusal the server made.

#include "core/database/kept_create.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

class KeptCreateTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
    }
    void TearDown() override {
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    static Instant at(const char* text) { return *Instant::parseIso8601(text); }
    KeptCreateIds keep(const Json& request, const char* moment) {
        return keepCreateIds(*database, KeptCreate{"kept:test", request, at(moment)}, [this] {
            return Json{{"key", "k-" + std::to_string(++made)}};
        });
    }
    std::unique_ptr<MainDatabase> database;
    int made = 0;
};

TEST_F(KeptCreateTest, TheSameCreateWithinItsWindowKeepsItsIdsAndFirstMoment) {
    const Json asked{{"login", "anna"}, {"password", "s3cret"}};
    const KeptCreateIds first = keep(asked, "2026-10-05T09:00:00Z");
    EXPECT_EQ(first.ids, (Json{{"key", "k-1"}}));
    EXPECT_EQ(database->open()->queryValue("SELECT COUNT(*) FROM app_meta WHERE value LIKE '%s3cret%'"), 0);
    struct Case {
        const char* name;
        Json request;
        const char* moment;
        Json ids;
    };
    const std::vector<Case> cases = {
        {"the same, later that day", asked, "2026-10-06T08:59:59Z", Json{{"key", "k-1"}}},
        {"asked differently", Json{{"login", "anna"}, {"password", "other"}}, "2026-10-05T10:00:00Z",
         Json{{"key", "k-2"}}},
        {"the first again, now a create of its own", asked, "2026-10-05T10:00:00Z", Json{{"key", "k-3"}}},
        {"the same, a day after its first moment", asked, "2026-10-06T10:00:00Z", Json{{"key", "k-4"}}},
        {"the same, before its first moment", asked, "2026-10-06T09:00:00Z", Json{{"key", "k-5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keep(c.request, c.moment).ids, c.ids);
    }
    EXPECT_EQ(keep(asked, "2026-10-06T09:30:00Z").firstAt, at("2026-10-06T09:00:00Z"));
}

TEST_F(KeptCreateTest, AnAnswerOrARefusalDropsTheIdsAndAnythingElseIsUnconfirmed) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool unconfirmed;
    };
    const std::vector<Case> cases = {
        {"answered", nullptr, false},
        {"refused", std::make_exception_ptr(ApiHttpError(422, "{}")), false},
        {"conflict", std::make_exception_ptr(ApiHttpError(409, "{}")), false},
        {"time-out answer", std::make_exception_ptr(ApiHttpError(408, "")), true},
        {"rate limit", std::make_exception_ptr(ApiHttpError(429, "")), true},
        {"server error", std::make_exception_ptr(ApiHttpError(502, "")), true},
        {"connection lost", std::make_exception_ptr(AppError("reset")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json asked{{"case", c.name}};
        const Json ids = keep(asked, "2026-10-05T09:00:00Z").ids;
        bool raised = false;
        try {
            settleKeptCreate(*database, "kept:test", c.failure, "Сервер не подтвердил.");
        } catch (const UnconfirmedCreateError& error) {
            raised = true;
            EXPECT_STREQ(error.what(), "Сервер не подтвердил.");
        } catch (const ApiHttpError&) {
            EXPECT_FALSE(c.unconfirmed);
        }
        EXPECT_EQ(raised, c.unconfirmed);
        EXPECT_EQ(keep(asked, "2026-10-05T09:10:00Z").ids == ids, c.unconfirmed);
    }
}

}  // namespace
}  // namespace nurv
