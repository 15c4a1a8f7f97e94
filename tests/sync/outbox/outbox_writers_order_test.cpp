// Every kind the application queues keeps the local order: the test reads
// the application's sources for the places that queue an outbox event (the
// callers of the queue's functions), takes the entity types and operation
// kinds they name, and for each one, as an entity event and as a business
// operation's kind, checks that it waits behind an earlier event of another
// kind and point that waits for its retry, and holds a later one the same
// way. A kind no writer names yet (a new writer's) is checked too: no kind
// has a rule of its own that lets it pass.
//
// The requests sent straight to the server keep the order too: the test
// reads the direct senders table (tests/senders/direct_senders.txt), asks
// every file of app/ that sends a change to have its rows and every row an
// order (it waits for the queue, is the queue, or touches nothing queued),
// checks that a waiting row's files call the wait, and that the wait holds
// a request behind an undelivered event of every kind the writers queue.

#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/queued_before_direct.h"
#include "sync/status/stuck_front_event.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// One row of the direct senders table.
struct DirectSender {
    int line = 0;
    std::string file;
    std::string kind;    // the class: how a repeat stays one change
    std::string order;   // waits, queue or free
    std::string reason;  // after the order's colon
};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<DirectSender> readDirectSenders(const std::string& table) {
    std::vector<DirectSender> rows;
    std::istringstream lines(table);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (trimmed(line).empty() || line.front() == '#') continue;
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t bar = line.find(" | ", at);
            cells.push_back(trimmed(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
            if (bar == std::string::npos) break;
            at = bar + 3;
        }
        DirectSender row;
        row.line = number;
        row.file = cells.front();
        if (cells.size() > 3) row.kind = trimmed(cells[3].substr(0, cells[3].find(':')));
        if (cells.size() > 4 && cells[4].find(':') != std::string::npos) {
            row.order = trimmed(cells[4].substr(0, cells[4].find(':')));
            row.reason = trimmed(cells[4].substr(cells[4].find(':') + 1));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The functions a request waits for the queue with.
const std::vector<std::string> kWaitFunctions = {"requireQueueDeliveredBeforeDirect(", "deliverQueuedBeforeDirect(",
                                                 "deliverQueuedBeforeDeletion("};

bool callsWait(const std::string& source) {
    for (const std::string& function : kWaitFunctions)
        if (source.find(function) != std::string::npos) return true;
    return false;
}

// A method word of a change given to a call or assigned (as the table's
// script finds them), outside line comments.
bool sendsChange(const std::string& source) {
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        const std::string code = line.substr(0, line.find("//"));
        for (const char* word : {"\"POST\"", "\"PUT\"", "\"PATCH\"", "\"DELETE\""}) {
            for (std::size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
                std::size_t before = at;
                while (before > 0 && code[before - 1] == ' ') --before;
                const char lead = before > 0 ? code[before - 1] : '\0';
                const bool compared =
                    lead == '=' && before > 1 && std::string("=!<>").find(code[before - 2]) != std::string::npos;
                std::size_t after = at + std::string(word).size();
                while (after < code.size() && code[after] == ' ') ++after;
                const char next = after < code.size() ? code[after] : '\0';
                if ((lead == '(' || lead == ',' || (lead == '=' && !compared)) && (next == ',' || next == ';'))
                    return true;
            }
        }
    }
    return false;
}

// What fails the order of the direct senders: a file that sends a change
// with no row, a row without an order or of an unknown one, `queue` on
// anything but the queue's own delivery, and a waiting row that names no
// file or a file that does not call the wait. `source` reads a file of the
// tree (relative to the root; empty when there is none).
std::vector<std::string> directSenderOrderProblems(const std::vector<DirectSender>& rows,
                                                   const std::vector<std::string>& sendingFiles,
                                                   const std::function<std::string(const std::string&)>& source) {
    std::vector<std::string> problems;
    std::set<std::string> described;
    for (const DirectSender& row : rows) {
        described.insert(row.file);
        const std::string at = "row " + std::to_string(row.line) + " (" + row.file + "): ";
        if (row.order != "waits" && row.order != "queue" && row.order != "free") {
            problems.push_back(at + "no order decided");
            continue;
        }
        if (row.reason.empty()) problems.push_back(at + "no reason for its order");
        if ((row.order == "queue") != (row.kind == "outbox")) problems.push_back(at + "queue is the outbox's alone");
        if (row.order != "waits") continue;
        int files = 0;
        std::istringstream words(row.reason);
        for (std::string word; words >> word && word.starts_with("app/"); ++files) {
            if (!callsWait(source(word))) problems.push_back(at + word + " does not wait for the queue");
        }
        if (files == 0) problems.push_back(at + "names no file that waits");
    }
    for (const std::string& file : sendingFiles) {
        if (described.count(file) == 0) problems.push_back(file + ": sends a change and has no row");
    }
    return problems;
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

// Every kind the writers queue, holding the queue as its front (as a
// business operation's kind and as an entity), is named in words in the
// operations journal: never its code.
TEST_F(OutboxWritersOrderTest, EveryKindTheWritersQueueIsNamedInWordsWhenItHoldsTheQueue) {
    const Writers writers = enumerateWriters();
    ASSERT_GT(writers.names.size(), 20u);
    std::set<std::string> names = writers.names;
    names.insert("a_kind_no_writer_names_yet");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const bool asKind : {true, false}) {
            StuckFrontEvent front;
            front.event.entity_type = asKind ? "business_operations" : name;
            front.event.entity_id = "e1";
            front.event.payload = asKind ? Json{{"kind", name}, {"id", "e1"}} : Json{{"id", "e1"}};
            front.event.failure_class = "server_retryable";
            front.event.last_error = "HTTP 500";
            for (const StuckFrontKind kind : {StuckFrontKind::failingSend, StuckFrontKind::identityMismatch}) {
                front.kind = kind;
                const StuckFrontNotice notice = describeStuckFrontEvent(front);
                for (const std::string& text : {notice.title, notice.reason, notice.advice, notice.action}) {
                    EXPECT_EQ(text.find(name), std::string::npos) << text;
                    EXPECT_EQ(text.find('_'), std::string::npos) << text;
                }
            }
        }
    }
}

TEST_F(OutboxWritersOrderTest, EveryDirectSenderHasAnOrderAndAWaitingOneWaitsForEveryKindTheWritersQueue) {
    const fs::path root = fs::path(NURV_APP_SOURCE_DIR).parent_path();
    const std::vector<DirectSender> rows = readDirectSenders(readText(root / "tests/senders/direct_senders.txt"));
    ASSERT_GT(rows.size(), 80u) << "the direct senders table is not at " << root;
    std::vector<std::string> sending;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(NURV_APP_SOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        if (sendsChange(readText(entry.path()))) sending.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(sending.begin(), sending.end());
    const auto source = [&root](const std::string& file) {
        return fs::exists(root / file) ? readText(root / file) : std::string();
    };
    const std::vector<std::string> problems = directSenderOrderProblems(rows, sending, source);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    std::map<std::string, int> byOrder;
    for (const DirectSender& row : rows) ++byOrder[row.order];
    // The money and the records the faults came through wait.
    std::set<std::string> waiting;
    for (const DirectSender& row : rows)
        if (row.order == "waits") waiting.insert(row.file);
    for (const char* file :
         {"app/partners/stores/partner_payout_intents.cpp", "app/partners/stores/partner_withdrawal_intents.cpp",
          "app/rentals/screens/workspace/shell_operational_deletion.cpp",
          "app/inventory/screens/transfer/shell_bike_identity_transfer.cpp"}) {
        EXPECT_EQ(waiting.count(file), 1u) << file << " does not wait for the queue";
    }

    // A made-up new sender of money: refused with no row, then with a row
    // of no order, then waiting in a file that does not wait; passes once
    // its file waits.
    const std::string madeUp = "app/partners/stores/made_up_partner_refund.cpp";
    std::map<std::string, std::string> planted{{madeUp, "co_await client->send(\"POST\", path, body);"}};
    const auto plantedSource = [&](const std::string& file) {
        return planted.count(file) != 0 ? planted.at(file) : source(file);
    };
    std::vector<std::string> withNew = sending;
    withNew.push_back(madeUp);
    EXPECT_EQ(directSenderOrderProblems(rows, withNew, plantedSource).size(), 1u) << "a sender with no row";
    std::vector<DirectSender> more = rows;
    more.push_back({9001, madeUp, "keyed", "", ""});
    EXPECT_EQ(directSenderOrderProblems(more, withNew, plantedSource).size(), 1u) << "a row with no order";
    more.back().order = "waits";
    more.back().reason = madeUp + " the partner's money";
    EXPECT_EQ(directSenderOrderProblems(more, withNew, plantedSource).size(), 1u) << "a file that does not wait";
    planted[madeUp] += "\nrequireQueueDeliveredBeforeDirect(db, pointId, DirectRequestKind::cash);";
    EXPECT_TRUE(directSenderOrderProblems(more, withNew, plantedSource).empty());

    // The wait itself, behind an event of every kind the writers queue (and
    // one no writer names yet), as an entity event and as an operation's
    // kind: of the request's point or of none it holds, of another point it
    // does not; delivered it no longer holds.
    std::set<std::string> names = enumerateWriters().names;
    names.insert("a_kind_no_writer_names_yet");
    int checked = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const auto& [type, payload] :
             {std::pair<std::string, Json>{name, {{"id", name}, {"point_id", "P1"}}},
              std::pair<std::string, Json>{"business_operations", {{"kind", name}, {"point_id", "P1"}}}}) {
            const std::string event = "direct-" + std::to_string(++checked);
            enqueue(type, event, event, payload, 1, {false, "upsert"});
            EXPECT_THROW(requireQueueDeliveredBeforeDirect(db(), "P1", DirectRequestKind::cash),
                         QueuedOperationsUndelivered);
            EXPECT_THROW(requireQueueDeliveredBeforeDirect(db(), "", DirectRequestKind::record),
                         QueuedOperationsUndelivered);
            EXPECT_EQ(countQueuedBeforeDirect(db(), "P2"), 0);
            const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(false, 10, "operations_v1");
            ASSERT_EQ(claimed.size(), 1u);
            EXPECT_EQ(countQueuedBeforeDirect(db(), "p1"), 1) << "in flight";
            outbox->markSendingApplied(claimed[0], std::nullopt);
            EXPECT_NO_THROW(requireQueueDeliveredBeforeDirect(db(), "P1", DirectRequestKind::cash));
        }
    }
    // An event that names no point holds every point's request, in every
    // state but delivered.
    enqueue("clients", "no-point", "no-point", {{"id", "no-point"}}, 1, {false, "upsert"});
    for (const auto& [state, holds] : std::vector<std::pair<std::string, bool>>{{"Pending", true},
                                                                                {"Sending", true},
                                                                                {"DeadLetter", true},
                                                                                {"RejectedPendingReconcile", true},
                                                                                {"ReceiptVerifiedAbsent", true},
                                                                                {"ReceiptIdentityMismatch", true},
                                                                                {"ReceiptProbeInFlight", true},
                                                                                {"Applied", false},
                                                                                {"Rejected", false},
                                                                                {"Superseded", false}}) {
        setColumn("no-point", "status", state);
        EXPECT_EQ(countQueuedBeforeDirect(db(), "P2"), holds ? 1 : 0) << state;
    }
    std::printf("[direct senders' order] %zu rows (%d wait, %d queue, %d free); the wait checked behind %zu names\n",
                rows.size(), byOrder["waits"], byOrder["queue"], byOrder["free"], names.size());
}

}  // namespace
}  // namespace nurv
