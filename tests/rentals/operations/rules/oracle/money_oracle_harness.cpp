// Reads one request a line from stdin and answers one line on stdout, for
// the decimal oracle script: "F <x>" formatEditAmount, "S <price> <discount>"
// subtractRentalDiscount (or "error"), "C <total> <json>" parsePaymentComposition
// (the sorted list as JSON, or null).

#include "core/base/json.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/rental_money.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string shortest(double x) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "F") {
            std::string x;
            in >> x;
            std::cout << nurv::formatEditAmount(nurv::Money::fromRoubles(std::strtod(x.c_str(), nullptr))) << '\n';
        } else if (op == "S") {
            std::string price, discount;
            in >> price >> discount;
            try {
                // The flows read a price and a discount given as doubles so.
                const auto read = [](const std::string& text) {
                    return nurv::requireRentalMoney(std::strtod(text.c_str(), nullptr),
                                                    "Некорректный расчёт скидки проката.");
                };
                std::cout << shortest(nurv::subtractRentalDiscount(read(price), read(discount)).roubles()) << '\n';
            } catch (const std::exception&) {
                std::cout << "error\n";
            }
        } else if (op == "C") {
            std::string total;
            in >> total;
            std::string rest;
            std::getline(in, rest);
            const auto parts = nurv::parsePaymentComposition(
                nurv::Json::parse(rest), nurv::Money::fromRoubles(std::strtod(total.c_str(), nullptr)));
            if (!parts) {
                std::cout << "null\n";
                continue;
            }
            nurv::Json out = nurv::Json::array();
            for (const nurv::PaymentMethodAmount& part : *parts) {
                out.push_back({part.payment_method, shortest(part.amount.roubles())});
            }
            std::cout << out.dump() << '\n';
        } else {
            std::cout << "unknown\n";
        }
    }
    return 0;
}
