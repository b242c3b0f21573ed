/*
 * Checks classify_reading against a table: a row holds a reading, the previous value and the
 * verdict they must give, and one loop compares them. The rows pin the limits: 0 and 999 are in
 * range, while -1 and 1000 fail. Range comes before comparison, so 1000 after 995 is Fail although
 * it rises by just 5.
 */
#include "ocr_task/classify.hpp"

#include <gtest/gtest.h>

namespace lanewatch {
namespace {

struct Case {
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> previous;
    ReadingVerdict expected;
};

TEST(ClassifyReading, Table) {
    // An accepted reading with no debug tag. Regress and Jump rows carry the same true, so a tag
    // alone does not reject a reading.
    const ReadingVerdict silent{std::nullopt, true};
    const ReadingVerdict fail{DebugTag::Fail, false};
    const Case cases[] = {
        {std::nullopt, std::nullopt, fail},
        {std::nullopt, 50, fail},
        {-1, std::nullopt, fail},
        {-1, 0, fail},
        {1000, std::nullopt, fail},
        {1000, 995, fail},
        {std::numeric_limits<std::int64_t>::max(), 999, fail},
        {std::numeric_limits<std::int64_t>::min(), 0, fail},
        {999, std::nullopt, silent},
        {0, std::nullopt, silent},
        {57, std::nullopt, silent},
        {55, 57, {DebugTag::Regress, true}},
        {0, 1, {DebugTag::Regress, true}},
        {70, 55, {DebugTag::Jump, true}},
        {66, 55, {DebugTag::Jump, true}},
        {65, 55, silent},  // exactly ten more is still plausible
        {55, 55, silent},
        {60, 55, silent},
        {999, 0, {DebugTag::Jump, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << (c.value ? std::to_string(*c.value) : "none")
                                          << " previous " << (c.previous ? std::to_string(*c.previous) : "none"));
        EXPECT_EQ(classify_reading(c.value, c.previous), c.expected);
    }
}

}  // namespace
}  // namespace lanewatch
