#pragma once
// The plain peer of the partner management's first open: the same seven
// answers of the season's server (season_partner_answers.h) asked at the
// same routes, the partners, the first partner's bikes and rentals (each
// rental with its bike looked up) and the settlement totals turned into
// lines with the JSON library alone.

#include <QStringList>

namespace nurv::bench {

// One line per partner (name, share), per bike of the first partner
// (number, name, status), per rental (start, end, bike, status), then the
// four settlement totals.
QStringList plainPartnerLines();

}  // namespace nurv::bench
