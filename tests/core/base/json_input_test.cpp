/*
 * Tests the JSON reader that record parsers use. A document is parsed once, then values are asked
 * for by kind with a description of what was expected. Each failure comes back as a message ending
 * in the line and column where the offending text ends.
 */
#include "base/json_input.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnex::json {
namespace {

// Reads `text` as a list of whole numbers, the way record parsers read their values.
InputResult<std::vector<std::int64_t>> numbers(std::string_view text) {
    auto document = InputDocument::parse(text);
    // A syntax error stops here, before any value is looked at, so the last three cases below
    // never reach the array check.
    if (!document) return tl::unexpected(document.error());
    auto items = document->array(document->root(), "a list of numbers");
    if (!items) return tl::unexpected(items.error());
    std::vector<std::int64_t> out;
    // Elements are read in order, and the first one that is not a whole number ends the loop, so
    // its error is the one reported.
    for (const InputValue& item : **items) {
        auto value = document->i64(item);
        if (!value) return tl::unexpected(value.error());
        out.push_back(*value);
    }
    return out;
}

TEST(JsonInput, PlacesEveryFailureAtTheEndOfWhatWasRead) {
    // Columns count the characters read up to the end of the bad value: "[1, 2.5" is 7 characters,
    // so column 7, and the trailing blank in the second case does not move it; an empty text fails
    // at column 0.
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2.5]", "invalid type: floating point `2.5`, expected a signed 64-bit integer at line 1 column 7"},
        {"[1, 2.5 ]", "invalid type: floating point `2.5`, expected a signed 64-bit integer at line 1 column 7"},
        {"[\n  -3,\n  \"x\"]", "invalid type: string \"x\", expected a signed 64-bit integer at line 3 column 5"},
        {"[9223372036854775808]",
         "invalid value: integer `9223372036854775808`, expected a signed 64-bit integer at line 1 column 20"},
        {"[[1]]", "invalid type: sequence, expected a signed 64-bit integer at line 1 column 4"},
        {"{\"a\": 1}", "invalid type: map, expected a list of numbers at line 1 column 8"},
        {"7", "invalid type: integer `7`, expected a list of numbers at line 1 column 1"},
        {"[1,", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
                "column 3"},
        {"[1] [", "syntax error while parsing value - unexpected '['; expected end of input at line 1 column 5"},
        {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
             "column 0"},
    };
    for (const auto& [text, message] : cases) {
        const auto result = numbers(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, message) << text;
    }
    // Blanks around values are skipped, and both ends of the signed 64-bit range read back
    // exactly.
    EXPECT_EQ(numbers(" [ -9223372036854775808 , 0 ,9223372036854775807 ] ").value(),
              (std::vector<std::int64_t>{INT64_MIN, 0, INT64_MAX}));
}

TEST(JsonInput, RefusesNestingDeeperThan64Levels) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(InputDocument::parse(nested(64)));
    const auto deep = InputDocument::parse(nested(100000));
    ASSERT_FALSE(deep);
    // The 65th opening bracket is the first one past the limit, so the report lands at column 65
    // however much text follows.
    EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 65");
}

TEST(JsonInput, MembersAreFoundOnceOrReportedMissing) {
    const auto document = InputDocument::parse(R"({"type": "close", "x": 1, "x": 2})");
    ASSERT_TRUE(document);
    const InputValue& root = document->root();
    ASSERT_TRUE(document->object(root, "an object"));
    EXPECT_EQ(document->string(*document->member(root, "type").value(), "a name").value(), "close");
    // Member errors point at the closing brace, column 33, and a repeated `x` is refused rather
    // than either value winning.
    EXPECT_EQ(document->member(root, "x").error().message, "duplicate field `x` at line 1 column 33");
    EXPECT_EQ(document->member(root, "y").error().message, "missing field `y` at line 1 column 33");
}

}  // namespace
}  // namespace varnex::json
