// Reads one JSON request a line from stdin and answers one JSON line on
// stdout, for the decimal oracle script: "total" (the rounded total of line
// maps), "distribute" (the prices after a typed amount is spread onto the
// lines, or the error), "correction" (the money moves of a financial
// correction, or the error).

#include "core/base/json.h"
#include "repairs/operations/correction/correction_money.h"
#include "repairs/operations/lines/repair_line_amounts.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

namespace {

nurv::Json optionalText(const std::optional<std::string>& text) { return text ? nurv::Json(*text) : nurv::Json(); }

nurv::Json answerCorrection(const nurv::Json& request) {
    nurv::RepairFinancialCorrection c;
    c.services = request.at("services");
    c.parts = nurv::Json::array();
    c.total = nurv::repairLinesTotal(c.services, c.parts);
    if (request.contains("paid")) c.paidAmount = request.at("paid").get<double>();
    if (request.contains("split")) {
        nurv::Json split = request.at("split");
        std::sort(split.begin(), split.end(), [](const nurv::Json& a, const nurv::Json& b) {
            return a.at("payment_method").get<std::string>() < b.at("payment_method").get<std::string>();
        });
        c.split = split;
    }
    if (request.contains("current")) {
        std::map<std::string, double> current;
        for (const nurv::Json& entry : request.at("current")) {
            current[entry.at("payment_method").get<std::string>()] = entry.at("amount").get<double>();
        }
        c.current = current;
    }
    if (request.contains("adjustment")) c.adjustmentMethod = request.at("adjustment").get<std::string>();
    const nurv::CorrectionMoney m = nurv::decideCorrectionMoney(c, request.at("stored_total").get<double>(),
                                                                request.at("stored_paid").get<double>(),
                                                                request.at("stored_method").get<std::string>());
    return nurv::Json::object({{"total", c.total},
                               {"refund", m.refund},
                               {"surcharge", m.surcharge},
                               {"paid", m.newPaid},
                               {"compensation", optionalText(m.compensationMethod)},
                               {"method", optionalText(m.paymentMethod)},
                               {"status", m.paymentStatus},
                               {"balance", nurv::correctionBalanceChange(c, m)},
                               {"cashback", nurv::correctionTargetCashback(
                                                c.services, request.at("club_card").get<bool>(), m.paymentStatus)}});
}

nurv::Json answer(const nurv::Json& request) {
    const std::string op = request.at("op").get<std::string>();
    if (op == "total") {
        return nurv::Json::object({{"total", nurv::repairLinesTotal(request.at("services"), request.at("parts"))}});
    }
    if (op == "distribute") {
        std::vector<nurv::RepairServiceLine> lines;
        for (const nurv::Json& line : request.at("lines")) {
            lines.push_back({"l", "s", "n", line.at("qty").get<double>(), line.at("price").get<double>()});
        }
        nurv::Json prices = nurv::Json::array();
        for (const nurv::RepairServiceLine& line :
             nurv::distributeAmountOntoLines(lines, request.at("amount").get<double>())) {
            prices.push_back(line.price);
        }
        return nurv::Json::object({{"prices", prices}});
    }
    return answerCorrection(request);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        nurv::Json reply;
        try {
            reply = answer(nurv::Json::parse(line));
        } catch (const std::exception& error) {
            reply = nurv::Json::object({{"error", error.what()}});
        }
        std::cout << reply.dump() << '\n' << std::flush;
    }
    return 0;
}
