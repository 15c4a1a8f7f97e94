// Every kind the application queues keeps the local order: the test reads
// the application's sources for the places that queue an outbox event (the
// callers of the queue's functions), takes the entity types and operation
// kinds they name, and for each one, as an entity event and as a business
// operation's kind, checks that it waits behind an earlier event of another
// kind and point that waits for its retry, and holds a later one the same
// way. A kind no writer names yet (a new writer's) is checked too: no kind
// has a rule of its own that lets it pass.

#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sync_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string> kQueueFunctions = {"enqueueOutboxEvent(", "storeOutboxEvent(", "stageEntityCacheChange(",
                                                  "stageBusinessOperation(", "requeueOutboxEventOnce("};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isName(const std::string& text) {
    if (text.empty() || text.size() > 64 || text.front() < 'a' || text.front() > 'z') return false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
    }
    return text.find('_') != std::string::npos || text.size() > 3;
}

// The quoted text that starts at `at` (a quote), if it is a name.
void addQuoted(const std::string& text, std::size_t at, std::set<std::string>& names) {
    if (at >= text.size() || text[at] != '"') return;
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) return;
    std::string name = text.substr(at + 1, end - at - 1);
    if (isName(name)) names.insert(std::move(name));
}

// The names a writer's text gives its events: the quoted texts after
// `"kind"`, `entityType =` and `...Type =`, and those on the lines that call
// a queue function.
std::set<std::string> namesIn(const std::string& text) {
    std::set<std::string> names;
    const auto after = [&](const std::string& marker, const std::string& gapChars) {
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            std::size_t next = at + marker.size();
            while (next < text.size() && gapChars.find(text[next]) != std::string::npos) ++next;
            addQuoted(text, next, names);
        }
    };
    after("\"kind\"", " ,]=");
    after("entityType", " =");
    after("Type", " =");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool queues = false;
        for (const std::string& function : kQueueFunctions) queues = queues || line.find(function) != std::string::npos;
        if (!queues) continue;
        for (std::size_t at = line.find('"'); at != std::string::npos;
             at = line.find('"', line.find('"', at + 1) + 1)) {
            addQuoted(line, at, names);
            if (line.find('"', at + 1) == std::string::npos) break;
        }
    }
    return names;
}

struct Writers {
    std::vector<std::string> files;  // relative to app/
    std::set<std::string> names;
};

// Every source that calls a queue function, outside the queue itself, and
// the names it and its header give.
Writers enumerateWriters() {
    Writers writers;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(NURV_APP_SOURCE_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        const std::string relative = fs::relative(entry.path(), NURV_APP_SOURCE_DIR).generic_string();
        if (relative.starts_with("sync/outbox/outbox_repository")) continue;
        const std::string text = readText(entry.path());
        bool queues = false;
        for (const std::string& function : kQueueFunctions) queues = queues || text.find(function) != std::string::npos;
        if (!queues) continue;
        writers.files.push_back(relative);
        fs::path header = entry.path();
        header.replace_extension(".h");
        for (const std::string& name : namesIn(text + (fs::exists(header) ? readText(header) : std::string()))) {
            writers.names.insert(name);
        }
    }
    std::sort(writers.files.begin(), writers.files.end());
    return writers;
}

class OutboxWritersOrderTest : public testing::OutboxDatabaseTest {
protected:
    // The earlier event fails and waits for its retry; the later one is
    // queued meanwhile. The later one is never claimed before the earlier.
    bool keepsOrder(const std::string& earlierType, const Json& earlier, const std::string& laterType,
                    const Json& later) {
        const std::string first = "first-" + std::to_string(++pair_);
        const std::string second = "second-" + std::to_string(pair_);
        enqueue(earlierType, first, first, earlier, 1, {false, "upsert"});
        const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(false, 10, "operations_v1");
        if (claimed.size() != 1) return false;
        outbox->releaseOutboxClaimAfterFailure(claimed[0], "HTTP 500", "server_retryable");
        enqueue(laterType, second, second, later, 1, {false, "upsert"});
        const bool waited = outbox->claimOutboxBatch(false, 10, "operations_v1").empty();
        clock.advance(10min);
        std::vector<std::string> order;
        for (const OutboxEventRecord& event : outbox->claimOutboxBatch(false, 10, "operations_v1")) {
            order.push_back(event.event_id);
            outbox->markSendingApplied(event, std::nullopt);
        }
        return waited && order == std::vector<std::string>{first, second};
    }
    int pair_ = 0;
};

TEST_F(OutboxWritersOrderTest, EveryKindTheWritersQueueWaitsBehindAndHoldsEveryOtherKind) {
    const Writers writers = enumerateWriters();
    ASSERT_GT(writers.files.size(), 30u) << "the application's sources are not at " << NURV_APP_SOURCE_DIR;
    // The kinds the faults came through are among those found (a
    // writer handed its kind by its caller, as the stock operations are, is
    // covered by the kind no writer names yet).
    for (const char* expected : {"cash_operations", "business_operations", "shop_sale", "clients", "rental_create"}) {
        EXPECT_EQ(writers.names.count(expected), 1u) << expected << " is not found among the writers' names";
    }
    std::set<std::string> names = writers.names;
    names.insert("a_kind_no_writer_names_yet");

    const Json sale = {{"id", "sale"},
                       {"kind", "shop_sale"},
                       {"point_id", "P1"},
                       {"cash_entries", {{{"id", "sale-cash"}, {"amount", 300}}}}};
    const Json encashment = {{"type", "expense"}, {"category", "Инкассация"}, {"amount", 7850}, {"point_id", "P1"}};
    int checked = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Json asKind = {{"kind", name}, {"point_id", "P2"}};
        const Json asEntity = {{"id", name}, {"point_id", "P2"}};
        EXPECT_TRUE(keepsOrder("business_operations", sale, "business_operations", asKind)) << "behind a sale";
        EXPECT_TRUE(keepsOrder("business_operations", asKind, "cash_operations", encashment)) << "before an encashment";
        EXPECT_TRUE(keepsOrder("business_operations", sale, name, asEntity)) << "as an entity, behind a sale";
        EXPECT_TRUE(keepsOrder(name, asEntity, "cash_operations", encashment)) << "as an entity, before an encashment";
        ++checked;
    }
    std::printf("[writers' order] %zu writers queue %zu names; each checked both ways as a kind and an entity\n",
                writers.files.size(), writers.names.size());
    EXPECT_EQ(checked, static_cast<int>(names.size()));
}

}  // namespace
}  // namespace nurv
