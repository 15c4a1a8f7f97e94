#pragma once
// The line rows of a repair as a save or correction leaves them: each new
// line written (unchanged ones keep their revision and updated_at), every
// stored line that is gone marked deleted, and the check that a line id is
// not owned by another line.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>
#include <vector>

namespace nurv {

// Every service line, then every part line (command line maps with
// line_id): rows with the line id of either line type must be of the line's
// own type, belong to this repair and be live; else StateError "Repair line
// id is already owned by another line.".
void checkRepairLineOwnership(SqliteDatabase& tx, const std::string& repairId, const Json& services, const Json& parts);

struct RepairLineWrite {
    EntityCacheStore* cache = nullptr;
    std::string repairId;
    std::string at;  // the operation time: change time of every row
    std::string pointId;
};

// `stored` are the repair's rows of the type (deleted ones may be among
// them); `lines` the command's line maps (line_id, service_id, name, qty,
// unit_price; parts line_id, part_id, qty, unit_price).
void diffRepairServiceLines(SqliteDatabase& tx, const RepairLineWrite& write, const std::vector<Json>& stored,
                            const Json& lines);
void diffRepairPartLines(SqliteDatabase& tx, const RepairLineWrite& write, const std::vector<Json>& stored,
                         const Json& lines);

}  // namespace nurv
