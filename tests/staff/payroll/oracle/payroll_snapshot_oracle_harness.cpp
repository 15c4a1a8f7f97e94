// Reads a list of payroll month snapshots as JSON on stdin and writes, for
// each, the hash of its items and whether the strict reader accepted it
// (with the refusal's text).

#include "staff/payroll/payroll_snapshot.h"

#include <exception>
#include <iostream>
#include <iterator>
#include <string>

int main() {
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    nurv::Json answers = nurv::Json::array();
    for (const nurv::Json& snapshot : nurv::Json::parse(input)) {
        nurv::Json answer = nurv::Json::object();
        std::vector<nurv::PayrollCalculation> items;
        for (const nurv::Json& item : snapshot.at("items"))
            items.push_back(nurv::parsePayrollCalculation(item, nurv::Instant::fromMillisSinceEpoch(0)));
        answer["hash"] = nurv::payrollSnapshotHash(items);
        try {
            nurv::parsePayrollSnapshot(snapshot, nurv::Instant::fromMillisSinceEpoch(0));
            answer["accepted"] = true;
        } catch (const std::exception& error) {
            answer["accepted"] = false;
            answer["error"] = error.what();
        }
        answers.push_back(answer);
    }
    std::cout << answers.dump();
    return 0;
}
