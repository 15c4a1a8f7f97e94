/*
 * Pins down how the local projection reports that it cannot be read. A read throws a coded
 * exception, and a refresh catches that failure and turns it into a single log line built from the
 * exception's text form.
 */
#include "commands/pilot_local_projection.h"

#include "commands/nurv_v3_client_pilot_models.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

TEST(PilotMutationExceptionTest, TextFormHoldsClassCodeAndMessageOnly) {
    const std::exception_ptr cause = std::make_exception_ptr(std::runtime_error("socket closed"));
    struct Row {
        NurvV3ClientPilotMutationException error;
        const char* text;
    };
    const Row rows[] = {
        {{"runtime_read_unavailable", "NURV v3 local projection is unavailable."},
         "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local projection is unavailable."},
        {{"runtime_read_unavailable", "NURV v3 local projection is unavailable.", cause},
         "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local projection is unavailable."},
        {{"binding_stale", ""}, "NurvV3ClientPilotMutationException(binding_stale): "},
    };
    // text() and what() must agree. The second row has a cause and the first has none, yet both
    // expect the same text, so a cause does not leak into messages. The third shows that the
    // separator stays when the message is empty.
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.text(), row.text);
        EXPECT_STREQ(row.error.what(), row.text);
    }
    // Comparing the pointers proves that the very same exception object is kept.
    EXPECT_EQ(rows[1].error.cause(), cause);
    EXPECT_EQ(rows[0].error.cause(), nullptr);
}

TEST(PilotLocalProjectionTest, EveryReadFailsWithItsCode) {
    // The second attempt shows that the first failure changes nothing for later reads.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            static_cast<void>(readPilotLocalProjection());
            FAIL() << "the read must fail";
        } catch (const NurvV3ClientPilotMutationException& error) {
            EXPECT_EQ(error.code(), "runtime_read_unavailable");
            EXPECT_EQ(error.message(), "NURV v3 local projection is unavailable.");
            EXPECT_EQ(error.cause(), nullptr);
        }
    }
}

TEST(PilotLocalProjectionTest, RefreshLogsTheFailureOnce) {
    std::vector<std::string> log;
    refreshPilotLocalProjection([&log](const std::string& line) { log.push_back(line); });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front(),
              "nurv_v3:client_pilot local_projection_refresh_failed error=NurvV3ClientPilotMutationException("
              "runtime_read_unavailable): NURV v3 local projection is unavailable.");
    // Without a log the refresh still ends quietly.
    EXPECT_NO_THROW(refreshPilotLocalProjection({}));
}

}  // namespace
}  // namespace nurv
