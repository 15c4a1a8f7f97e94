// The journal's reader of stored payload texts gives what the entity cache's
// decoder gives: the same members in the same order, the same values, the
// same refusals with the same messages.

#include "cash/shifts/corrections/stored_payload_parser.h"
#include "core/base/errors.h"
#include "rentals/operations/store/decode_entity_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

std::string manyMembers(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        text += "\"m" + std::to_string(i) + "\":[" + std::to_string(i) + ",{\"n\":\"" + std::to_string(i) + "\"}]";
    }
    return text + "}";
}

TEST(StoredPayloadParser, ReadsTheSameValueAsTheDecoder) {
    const std::vector<std::string> texts = {
        "{}",
        " \n{ \"id\" : \"A-1\" }\t",
        R"({"kind":"shop_sale","total_amount":500,"bonus":-3,"big":18446744073709551615,"rate":0.5,"no":null,)"
        R"("ok":true,"lines":[{"part_id":"p","quantity":1},[],{}],"name":"\u041a\u0430\u043c\u0435\u0440\u0430"})",
        // A repeated name keeps its first place and takes the last value.
        R"({"a":1,"b":{"x":1},"a":[2,3],"b":"last"})",
        manyMembers(7),
        manyMembers(9),
        manyMembers(40),
        R"({"deep":{"a":{"b":{"c":)" + manyMembers(17) + "}}}}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Json read = parseStoredPayloadText(text);
        const Json expected = decodeEntityPayloadText(text);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(read.dump(), expected.dump());
    }
}

std::string refusal(auto&& read) {
    try {
        read();
    } catch (const FormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(StoredPayloadParser, RefusesWhatTheDecoderRefuses) {
    const std::vector<std::string> texts = {"",     "not json",     "[1,2]",     "\"text\"",   "12",
                                            "null", R"({"a":1} x)", R"({"a":})", R"({"a":1,)", "{\"a\":\"\x01\"}"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string expected = refusal([&] { decodeEntityPayloadText(text); });
        EXPECT_NE(expected, "accepted");
        EXPECT_EQ(refusal([&] { parseStoredPayloadText(text); }), expected);
    }
    // A number too large for a real is the library's own error, as it is
    // for the decoder.
    EXPECT_THROW(decodeEntityPayloadText(R"({"a":1e999})"), Json::out_of_range);
    EXPECT_THROW(parseStoredPayloadText(R"({"a":1e999})"), Json::out_of_range);
}

}  // namespace
}  // namespace nurv
