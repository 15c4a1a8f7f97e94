// The live payload reads of the operations, their own types named in the
// SQL text and any other type bound, against a plain read of the same rows,
// with the types read in turn on one connection.

#include "rentals/operations/store/load_entity_payloads.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations_fixture.h"

namespace nurv {
namespace {

class LoadEntityPayloadsTest : public testing::OperationsDatabaseTest {
protected:
    // The live payloads of the type among the ids, read plainly.
    std::map<std::string, Json> plainRead(const std::string& type, const std::vector<std::string>& ids) {
        std::map<std::string, Json> payloads;
        for (const std::string& id : ids) {
            const std::optional<Json> row = db().queryOne(
                "SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? AND operation "
                "<> 'delete'",
                {type, id});
            if (row) payloads[id] = Json::parse(row->at("payload_json").get<std::string>());
        }
        return payloads;
    }
};

TEST_F(LoadEntityPayloadsTest, EveryTypeReadsTheLiveRowsAPlainReadFinds) {
    const std::vector<std::string> types = {"bikes", "rental_items", "parts", "rentals", "repairs", "clients"};
    for (const std::string& type : types) {
        seedRow(type, "id-1", Json::object({{"id", "id-1"}, {"of", type}}));
        seedRow(type, "id-2", Json::object({{"id", "id-2"}, {"of", type}}), 2, "delete");
        seedRow(type, "id-3", Json::object({{"id", "id-3"}, {"of", type}, {"n", 3}}));
    }
    const std::vector<std::string> ids = {"id-1", "id-2", "id-3", "id-4", "id-1"};
    // Twice round, so each kept statement is run again after another type's.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& type : types) {
            const std::map<std::string, Json> expected = plainRead(type, ids);
            ASSERT_EQ(expected.size(), 2U) << type;
            EXPECT_EQ(loadEntityPayloadsByIds(db(), type, ids), expected) << type;
            for (const std::string& id : ids) {
                const auto found = expected.find(id);
                EXPECT_EQ(loadEntityPayload(db(), type, id),
                          found == expected.end() ? std::nullopt : std::optional<Json>(found->second))
                    << type << " " << id;
                const std::optional<Json> row = findLiveEntityCacheRow(db(), type, id);
                EXPECT_EQ(row.has_value(), found != expected.end()) << type << " " << id;
                if (row) {
                    EXPECT_EQ(row->at("entity_id"), id);
                }
            }
        }
    }
}

}  // namespace
}  // namespace nurv
