// Every stage of the table carries a win certificate — a seed and the swaps of a game the bots won
// on the simulator — and the game's real turn driver wins it again. A changed stage fails here until
// the generator (tools/stage-gen/tune_stages.py) has made its certificate again.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Certificates.h"
#include "DifferentialSupport.h"
#include "LabGame.h"
#include "LogCapture.h"
#include "StageTable.h"

namespace {

const std::string kCertificates = std::string(PLOVENDA_SOURCE_DIR) + "/tools/stage-gen/certificates.json";

const std::map<int, Certificate>& certificates() {
    static const std::map<int, Certificate> byId = [] {
        std::map<int, Certificate> out;
        std::string error;
        auto all = readCertificates(kCertificates, &error);
        EXPECT_TRUE(all.has_value()) << error;
        if (all)
            for (const Certificate& c : *all)
                out[c.id] = c;
        return out;
    }();
    return byId;
}

using differential::table;

constexpr int kShards = 8;

class CertificateReplay : public ::testing::TestWithParam<int> {};

TEST_P(CertificateReplay, TheRealDriverWinsEveryStagesCertificate) {
    ASSERT_EQ(table().getStageTotalCount(), 160);
    test_support::LogCapture quiet;
    for (int id = 1 + GetParam(); id <= 160; id += kShards) {
        SCOPED_TRACE("stage " + std::to_string(id));
        auto cert = certificates().find(id);
        ASSERT_NE(cert, certificates().end()) << "no certificate: run tools/stage-gen/tune_stages.py --measure";
        const StageRecord& stage = *table().find(id);
        ASSERT_EQ(cert->second.fingerprint, lab::fingerprintText(stage))
            << "the stage changed since its certificate was made: run tools/stage-gen/tune_stages.py --measure";
        const ReplayResult r = replayCertificate(stage, cert->second);
        EXPECT_TRUE(r.won) << r.problem << " after " << r.swapsPlayed << " swaps";
    }
}

INSTANTIATE_TEST_SUITE_P(StagesByShard, CertificateReplay, ::testing::Range(0, kShards));

TEST(Certificates, AGameThatMissesItsTargetsIsNoWin) {
    // The first certificate with its last swaps cut off no longer wins: the replay really checks.
    const Certificate& full = certificates().begin()->second;
    Certificate cut = full;
    cut.swaps.resize(full.swaps.size() / 3);
    test_support::LogCapture quiet;
    const ReplayResult r = replayCertificate(*table().find(full.id), cut);
    EXPECT_FALSE(r.won);
    EXPECT_FALSE(r.problem.empty());
}

}  // namespace
