/*
 * Checks how JSON is recovered from an error value and how a payload is then found in it.
 * decodeErrorDetailJson accepts an object, a list or text holding one, and gives nullopt for the
 * rest. findServerPayload and findBikePayload walk the nested answer, and RejectionPayloadSearch
 * tries the detail text before the error.
 */
#include "core/errors/rejection_payload.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(RejectionPayloadTest, DecodeErrorJsonKeepsStructuresAndReadsJsonTextOnly) {
    const Json object = {{"a", 1}};
    const Json list = Json::array({1, 2});
    EXPECT_EQ(decodeErrorDetailJson(object), object);
    EXPECT_EQ(decodeErrorDetailJson(list), list);
    EXPECT_EQ(decodeErrorDetailJson(Json(R"( {"a":1} )")), object);
    EXPECT_EQ(decodeErrorDetailJson(Json("Exception: [1,2]")), list);
    // The opening bracket makes this look like JSON, but a failed parse must end as nullopt and
    // not as an exception.
    EXPECT_EQ(decodeErrorDetailJson(Json("Bad state: {broken")), std::nullopt);
    EXPECT_EQ(decodeErrorDetailJson(Json("plain words")), std::nullopt);
    EXPECT_EQ(decodeErrorDetailJson(Json("  ")), std::nullopt);
    EXPECT_EQ(decodeErrorDetailJson(Json()), std::nullopt);
    EXPECT_EQ(decodeErrorDetailJson(Json(42)), std::nullopt);
    // The byte 0xFF cannot occur in UTF-8, so the parser refuses text that is otherwise well
    // formed.
    EXPECT_EQ(decodeErrorDetailJson(Json(std::string("{\"a\":\"\xff\"}"))), std::nullopt);
}

TEST(RejectionPayloadTest, DecodeErrorDetailJsonEdges) {
    const Json object = Json::parse(R"({"code":"bike_busy","detail":{"n":[1,2]}})");
    const Json list = Json::parse(R"([{"code":"x"},2])");
    // Prefixes come off repeatedly and in either order, with the spaces around them. What is left
    // must begin with the JSON: the object at the end of "bike is busy {...}" is not looked for.
    const std::pair<Json, std::optional<Json>> rows[] = {
        {object, object},
        {list, list},
        {Json("Exception: " + object.dump()), object},
        {Json("Bad state: Exception: " + list.dump()), list},
        {Json("Exception: Bad state:  Exception: " + object.dump() + "  "), object},
        {Json("   []   "), Json::array()},
        {Json("{not json"), std::nullopt},
        {Json("[1,"), std::nullopt},
        {Json("bike is busy {\"a\":1}"), std::nullopt},
        {Json(12.5), std::nullopt},
        {Json(true), std::nullopt},
        {Json(""), std::nullopt},
        {Json(), std::nullopt},
    };
    for (const auto& [value, expected] : rows) EXPECT_EQ(decodeErrorDetailJson(value), expected) << value.dump();
}

TEST(RejectionPayloadTest, ServerAndBikePayloadsAreFoundInTheirOrder) {
    const Json answer = Json::parse(R"({
        "result": {"note": 1},
        "error": {"server_payload": {"bike": {"name": "Синий"}, "required_amount": 5}},
        "detail": {"server_payload": {"name": "Второй"}}
    })");
    // The payload under error wins over the one under detail, and result is passed by because it
    // holds none.
    EXPECT_EQ(findServerPayload(answer), Json::parse(R"({"bike":{"name":"Синий"},"required_amount":5})"));
    // The bike search returns the inner bike object, not the payload around it.
    EXPECT_EQ(findBikePayload(answer), Json::parse(R"({"name":"Синий"})"));
    // A server payload without bike, name or inventory number is passed by
    // the bike search, which goes on with the nested members.
    const Json second = Json::parse(R"({
        "server_payload": {"required_amount": 5},
        "conflict": [{"server_payload": "{\"inventory_number\": 7}"}]
    })");
    EXPECT_EQ(findServerPayload(second), Json::parse(R"({"required_amount":5})"));
    // The payload found here is JSON text inside a list, so it is decoded on the way.
    EXPECT_EQ(findBikePayload(second), Json::parse(R"({"inventory_number":7})"));
    EXPECT_EQ(findServerPayload(Json::parse(R"({"server_payload": 5})")), std::nullopt);
    // The depth given counts toward the limit of 7.
    const Json direct = Json::parse(R"({"server_payload": {"x": 1}})");
    // Started at 6, the search still reads this level; at 7 it stops before looking.
    EXPECT_TRUE(findServerPayload(direct, 6));
    EXPECT_FALSE(findServerPayload(direct, 7));
}

TEST(RejectionPayloadTest, TheDetailIsSearchedBeforeTheError) {
    const Json error = Json::parse(R"({"server_payload": {"from": "error"}})");
    RejectionPayloadSearch search;
    // The detail is a temporary string, so the payload parsed from it must outlive that argument.
    // The pointer is read while the search object lives and before its next call.
    const Json* found = search.findInDetailThenError(error, std::string(R"({"server_payload": {"from": "detail"}})"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)["from"], "detail");
    found = search.findInDetailThenError(error, std::string("no json"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)["from"], "error");
    EXPECT_EQ(search.findInDetailThenError(Json("text"), std::nullopt), nullptr);
}

}  // namespace
}  // namespace nurv
