/*
 * Checks that a database path and a path provider exclude each other, while either one alone or
 * neither is accepted. Each row fills a fresh options object and passes it both to requireValid
 * and to the holder's constructor, which must give the same answer.
 */
#include "commands/database/client_pilot_database.h"

#include "core/base/errors.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Named by the rows as a provider; the checks below need it to be set, not to be run.
QCoro::Task<std::string> pilotOptionsTestProvider() { co_return "provided.db"; }

TEST(ClientPilotDatabaseOptionsTest, OnlyAPathTogetherWithAPathProviderIsRefused) {
    const std::string refused = "Provide either databasePath or databasePathProvider, not both.";
    struct Case {
        const char* name;
        std::optional<std::string> path;
        bool provider;
        std::string expected;
    };
    // The blank path row shows that presence decides, not content: two spaces still count as a
    // path beside a provider.
    const std::vector<Case> cases = {
        {"neither", std::nullopt, false, "none"},
        {"a path", std::string("pilot.db"), false, "none"},
        {"a provider", std::nullopt, true, "none"},
        {"both", std::string("pilot.db"), true, refused},
        {"a blank path and a provider", std::string("  "), true, refused},
    };
    for (const Case& c : cases) {
        ClientPilotDatabaseOptions options;
        options.databasePath = c.path;
        if (c.provider) options.databasePathProvider = pilotOptionsTestProvider;
        EXPECT_EQ(testing::failureText([&] { options.requireValid(); }), c.expected) << c.name;
        // The holder refuses the same options at once, before any open.
        EXPECT_EQ(testing::failureText([&] { ClientPilotDatabase holder(options); }), c.expected) << c.name;
    }
    // Repeats the refused pair outside the table to fix the exception type, since the rows compare
    // only the text.
    ClientPilotDatabaseOptions both;
    both.databasePath = "pilot.db";
    both.databasePathProvider = pilotOptionsTestProvider;
    EXPECT_THROW(both.requireValid(), ArgumentError);
}

}  // namespace
}  // namespace nurv
