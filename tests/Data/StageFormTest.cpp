// The form checks of a stage record on their own: a record of sound form whose content breaks the
// game's rules passes the form, the content check runs only once the form is sound, and what it
// finds is reported after the form's problems.
#include "StageValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

json sampleTen() {
    std::ifstream in(std::string(PLOVENDA_TEST_DATA) + "/stages/stage_10.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

TEST(StageForm, ContentIsCheckedOnlyThroughTheCheckGiven) {
    json record = sampleTen();
    // Sound form, broken content: fixed pieces that already make a line.
    for (int cell : {30, 31, 32}) record["level"]["boardState"][static_cast<std::size_t>(cell - 1)] = {3};
    EXPECT_TRUE(checkStageJson(record, {}).empty()) << "the form alone is sound";

    int calls = 0;
    const StageContentCheck content = [&calls](const StageRecord& r) {
        ++calls;
        return std::vector<StageProblem>{{r.id, "level.boardState", "content"}};
    };
    const auto found = checkStageJson(record, content);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stageId, 10);
    EXPECT_EQ(calls, 1);

    record["level"]["starlevel"] = "three";  // broken form: the content check never sees it
    EXPECT_FALSE(checkStageJson(record, content).empty());
    EXPECT_EQ(calls, 1);
}

TEST(StageForm, TheTableIsCheckedWithTheSameContentCheck) {
    json table = json::array({sampleTen()});
    int calls = 0;
    const auto problems = checkStageTableJson(table, [&calls](const StageRecord&) {
        ++calls;
        return std::vector<StageProblem>{};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(problems.size(), 159u) << "every other stage of 1 to 160 is missing";
}

}  // namespace
