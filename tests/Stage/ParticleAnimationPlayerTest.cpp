// The particle player: systems made from the named table, not added anywhere, and the player's
// time fixed by the first request.
#include "ParticleAnimationPlayer.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StageTestSupport.h"

namespace {

using stagetest::StageFixture;

// Most cases make their own player with create(), so a time fixed in one cannot reach another;
// only the last asks for the shared instance().
class ParticleAnimationPlayerTest : public StageFixture {};

TEST_F(ParticleAnimationPlayerTest, TheTableNamesTheThreeConfigurations) {
    auto player = ParticleAnimationPlayer::create();
    ASSERT_EQ(player->config_res.size(), 3u);
    EXPECT_EQ(player->config_res.at("refreshChess").fileName, "yuanquan.plist");
    EXPECT_FLOAT_EQ(player->config_res.at("refreshChess").time, 2.f);
    EXPECT_EQ(player->config_res.at("magicAnim").fileName, "magic.plist");
    EXPECT_FLOAT_EQ(player->config_res.at("magicAnim").time, 0.6f);
    EXPECT_EQ(player->config_res.at("StarAnim").fileName, "StarParticle.plist");
    EXPECT_FLOAT_EQ(player->config_res.at("StarAnim").time, 0.6f);
    // The time is optional and stays empty until a known type is requested.
    EXPECT_FALSE(player->time);
}

TEST_F(ParticleAnimationPlayerTest, ASystemComesFromItsFileAtThePointUnadded) {
    auto player = ParticleAnimationPlayer::create();
    auto stars = player->CreateParticleAnimation({"StarAnim", {120.f, 300.f}});
    ASSERT_TRUE(stars);
    EXPECT_TRUE(stars->isValid());
    EXPECT_EQ(stars->getFileName(), "StarParticle.plist");
    EXPECT_EQ(stars->getPosition().x, 120.f);
    EXPECT_EQ(stars->getPosition().y, 300.f);
    // The caller has to add the system to a node; the player only makes and places it.
    EXPECT_EQ(stars->getParent(), nullptr);
}

TEST_F(ParticleAnimationPlayerTest, TheFirstRequestFixesTheTime) {
    auto player = ParticleAnimationPlayer::create();
    player->CreateParticleAnimation({"refreshChess", {}});
    ASSERT_TRUE(player->time);
    EXPECT_FLOAT_EQ(*player->time, 2.f);
    player->CreateParticleAnimation({"StarAnim", {}});
    player->CreateParticleAnimation({"magicAnim", {}});
    // Both later types carry 0.6 in the table, so a player that followed the latest request would
    // show that here.
    EXPECT_FLOAT_EQ(*player->time, 2.f);
}

TEST_F(ParticleAnimationPlayerTest, AnUnknownTypeGivesAStillSystemAndFixesNothing) {
    test_support::LogCapture log;
    auto player = ParticleAnimationPlayer::create();
    auto none = player->CreateParticleAnimation({"fireworks", {5.f, 6.f}});
    // The result is not null even for an unknown type, so a caller can add it without a check.
    ASSERT_TRUE(none);
    top->addChild(none);
    // Runs half a second on the scene, so that any particle it could emit would have appeared.
    seconds(0.5f);
    EXPECT_EQ(none->getParticleCount(), 0u);
    EXPECT_FALSE(player->time);
    EXPECT_TRUE(log.contains("fireworks"));

    // The unknown request left the time empty, so this one counts as the first and fixes 0.6.
    player->CreateParticleAnimation({"StarAnim", {}});
    EXPECT_FLOAT_EQ(*player->time, 0.6f);
}

TEST_F(ParticleAnimationPlayerTest, WithoutAnAppOnePlayerServesTheProcess) {
    auto player = ParticleAnimationPlayer::instance();
    // The first pointer is still held, so the comparison is with a living player.
    EXPECT_EQ(ParticleAnimationPlayer::instance(), player);
    EXPECT_EQ(player->config_res.size(), 3u);
}

}  // namespace
