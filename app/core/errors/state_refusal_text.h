#pragma once
// What a person reads of a refusal the program raised as a StateError: its
// text where it has a Russian word, else a Russian sentence that the
// operation failed by a fault of the program (the program's own English
// refusals, a code word). The English text stays with the failure, for the
// log. personErrorText and describeServerRejection both end here.

#include <exception>
#include <string>

namespace nurv {

// `shown` as it is for any failure other than a StateError, and for a
// StateError whose `shown` has a Russian letter or is blank.
std::string stateRefusalForPerson(const std::exception& error, std::string shown);

}  // namespace nurv
