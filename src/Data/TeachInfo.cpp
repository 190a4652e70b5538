/*
 * Builds the tutorial table from small helpers, one for each kind of step, so a row states only
 * what varies. The helpers fill TeachStep by position, so its field order and theirs must stay the
 * same.
 */
#include "TeachInfo.h"

namespace {

using Cells = std::array<int, 2>;

TeachStep swapStep(const char* ani, const char* box, Cells cells) { return {ani, box, true, cells}; }
// A tap has one cell, stored twice: cell 36 becomes {36, 36}, with isMove false.
TeachStep tapStep(const char* ani, const char* box, int cell) { return {ani, box, false, Cells{cell, cell}}; }
// Leaves isMove empty, not false, which would mean waiting for a tap.
TeachStep areaStep(const char* ani, const char* box) { return {ani, box, std::nullopt, std::nullopt}; }
// With no outlet the next touch ends the tutorial, so a row uses this only as its last step.
TeachStep endStep(const char* ani) { return {ani, std::nullopt, std::nullopt, std::nullopt}; }

TeachEntry entry(const char* layout, std::vector<TeachStep> steps) { return {"TeachChanzi", layout, std::move(steps)}; }

}  // namespace

const std::map<int, TeachEntry>& TeachInfo() {
    // Built on the first call and kept, so returned references stay valid. Keys are stage ids and
    // need not match sequence names: stage 6 plays "5_1". A repeated key would be silently
    // ignored.
    static const std::map<int, TeachEntry> table = {
        {1, entry("TeachLayer", {swapStep("1", "cz_1", {52, 51}), swapStep("2", "cz_2", {46, 47})})},
        {2, entry("Teachchanzi",
                  {areaStep("2_1", "cz_1"), tapStep("2_2", "cz_2", 36), areaStep("2_3", "cz_3"), endStep("2_4")})},
        {3, entry("Teachgouwuche", {areaStep("3_1", "cz_1"), tapStep("3_2", "cz_2", 11), areaStep("3_3", "cz_3"),
                                    swapStep("3_4", "cz_4", {45, 37})})},
        {4, entry("Teachjiayi", {areaStep("4_jiayi_1", "cz_1"), areaStep("4_jiayi_2", "cz_2"), endStep("4_jiayi_3")})},
        {5, entry("Teachmofabang", {areaStep("4_mo_1", "cz_1"), tapStep("4_mo_2", "cz_2", 35),
                                    areaStep("4_mo_3", "cz_3"), endStep("4_mo_4")})},
        {6, entry("Teachzhadan", {swapStep("5_1", "cz_1", {37, 36})})},
        {12, entry("Teachhua", {swapStep("12_1", "cz_1", {39, 38})})},
        {27, entry("Teachxiaoji", {areaStep("27_1", "cz_1"), areaStep("27_2", "cz_2"), endStep("27_3")})},
        {32, entry("Teachbingkuai", {endStep("34_1")})},
        {58, entry("Teachshuichi", {endStep("61_1")})},
        {71, entry("Teachzangshuiguo", {areaStep("71_1", "cz_1"), areaStep("71_2", "cz_2"), endStep("71_3")})},
        {74, entry("Teachlvdi", {swapStep("74_1", "cz_1", {29, 37})})},
        {138, entry("Teachzhu", {endStep("138_1")})},
        {158, entry("Teachnitu", {swapStep("158_1", "cz_1", {6, 5})})},
    };
    return table;
}
