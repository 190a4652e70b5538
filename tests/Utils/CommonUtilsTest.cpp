// The text look-up every screen goes through.
#include <gtest/gtest.h>

#include "CommonUtils.h"
#include "Localization.h"

namespace {

// Swaps the shared text table for small ones and checks that a look-up returns the stored text, or
// the key itself when there is no entry. The fixture copies the table beforehand and puts it back
// afterwards, so other tests keep their texts.
class LocalizableString : public ::testing::Test {
protected:
    void SetUp() override { m_saved = Localizable.texts(); }
    void TearDown() override { Localizable.replace(m_saved); }
    std::map<std::string, std::string, std::less<>> m_saved;
};

TEST_F(LocalizableString, GivesTheTextOrTheKeyUnchanged) {
    Localizable.replace({{"RewardTitle", "Reward:"}, {"LoseHeartDes", "100% \"sure\"? {} %s\n"}});
    EXPECT_EQ(CommonUtils::localizableString("RewardTitle"), "Reward:");
    EXPECT_EQ(CommonUtils::localizableString("LoseHeartDes"), "100% \"sure\"? {} %s\n") << "texts are never formatted";
    EXPECT_EQ(CommonUtils::localizableString("TeachTitle1"), "TeachTitle1");
    Localizable.replace({});
    EXPECT_EQ(CommonUtils::localizableString("RewardTitle"), "RewardTitle");
}

}  // namespace
