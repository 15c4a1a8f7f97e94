#pragma once
// The legacy backend's rental points: the points table of the main database.

#include "cache/store/rental_point.h"
#include "core/database/main_database.h"

#include <vector>

namespace nurv {

class RentalPointStore {
public:
    explicit RentalPointStore(MainDatabase& database) : database_(database) {}

    // Every point by name only (points of one name in the table's own order);
    // a row whose id is not an integer fails the whole list.
    std::vector<RentalPoint> listLegacyRentalPoints() const;

private:
    MainDatabase& database_;
};

}  // namespace nurv
