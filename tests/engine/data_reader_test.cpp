// Scene and template data go through their own fast reader: for any text it
// must accept and refuse exactly what the general JSON reader does, with the
// same reason, and hold the same values.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/JsonRead.h"
#include "support/HeadlessFixture.h"
#include "support/SameData.h"

namespace {

// The verdicts are compared first, and the ASSERT leaves this helper when they differ, since there
// would then be no pair of results to compare. Text that both accept must give equal trees, and
// text that both refuse must give the same reason, word for word.
void expectSameAsGeneral(const std::string& text) {
    nlohmann::json j;
    std::string whyGeneral, whyData;
    bool general = eng::parseJson(text, j, whyGeneral);
    eng::DataDoc doc;
    bool data = eng::parseData(text, doc, whyData);
    ASSERT_EQ(general, data) << text.substr(0, 200) << "\n" << whyGeneral << "\n" << whyData;
    if (general) EXPECT_TRUE(testing_support::sameData(doc.root, j)) << text.substr(0, 200);
    else EXPECT_EQ(whyGeneral, whyData);
}

TEST(DataReader, ReadsAndRefusesAsTheGeneralReader) {
    std::string manyKeys = "{";
    // Counts down so that the keys arrive out of order, and takes i modulo 17 so that every name
    // repeats: k6 is written with 40, then 23, then 6. Both readers must settle on the same value
    // for each repeated key in an object this large.
    for (int i = 40; i > 0; --i) manyKeys += "\"k" + std::to_string(i % 17) + "\": " + std::to_string(i) + ",";
    manyKeys += "\"last\": []}";
    const std::string texts[] = {
        // accepted
        R"({"b": 1, "a": [1, -2, 3.5, 1e-3, -0, 0.0, -0.0, 1E5, 2e+3, 7e-2, 0.1, 123.456e-7]})",
        R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809,
            123456789012345678901234567890, 1e-400, 5e-324, 1.7976931348623157e308])",
        R"({"a": 1, "a": 2, "c": {"z": true, "y": false, "z": null}})",
        "{\"e\": \"\\u00e9\\ud83d\\ude00\\u0000\\u20AC\", \"raw\": \"\xc3\xa9\xf0\x9f\x98\x80\xe2\x82\xac\"}",
        R"(["\"\\\/\b\f\n\r\t", "", " "])",
        " \t\r\n[ ] ", "{}", "true", "false", "null", "0", "-1", "\"x\"", "[[[], {}], {\"\": 0}]",
        "\xEF\xBB\xBF{\"bom\": 1}", manyKeys,
        // refused
        "", " ", "{", "[", "[1,]", "{\"a\": 1,}", "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "1e999", "-1e999",
        "[1e999]", "tru", "nul", "falsey", "\"abc", "\"a\x01\"", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\ud800\\u0041\"",
        "\"\\udc00\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"",
        "[1 2]", "{\"a\" 1}", "{1: 2}", "{\"a\": }", "[1]x", "1 2", "[1,,2]", "{\"a\":1 \"b\":2}", "// c\n1",
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const std::string& t : texts) expectSameAsGeneral(t);
}

TEST(DataReader, ReadsEveryShippedDataFileAsTheGeneralReader) {
    int files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(HAULER_TEST_ASSETS)) {
        if (entry.path().extension() != ".json") continue;
        // Names the file in any failure raised inside the helper, which itself prints only the
        // first 200 characters of the text.
        SCOPED_TRACE(entry.path().string());
        expectSameAsGeneral(testing_support::readText(entry.path().string()));
        ++files;
    }
    // Without a lower bound the test would pass on a folder that holds no JSON at all.
    EXPECT_GT(files, 20);
}

}  // namespace
