// Sprites and frames by name, and piece image names.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Logging.h"
#include "UI.h"
#include "UtilsTestSupport.h"
#include "engine/SpriteFrameCache.h"

namespace {

// A tiny 24-bit BMP, which the image loader reads without any codec.
void writeBmp(const std::string& path, int w, int h) {
    // BMP rows are padded to a multiple of four bytes, and the integer division rounds up: 6
    // pixels take 18 bytes and become 20, while 8 pixels take 24 and stay 24.
    const int row = (w * 3 + 3) / 4 * 4;
    // The pixels follow a 14-byte file header and a 40-byte info header, hence 54. A 6 by 4 image
    // has 80 bytes of pixels and a file of 134.
    const uint32_t data = static_cast<uint32_t>(row * h), size = 54 + data;
    // The fill makes a uniform mid-gray image, so row order does not matter. The header bytes
    // start as 0x80 too, which is why even the zero fields are written out below.
    std::vector<uint8_t> b(size, 0x80);
    // Stores the value low byte first, as BMP requires, whatever the byte order of the host: 134
    // becomes 86 00 00 00 in hex.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[27] = 0;
    b[28] = 24;
    b[29] = 0;
    put32(30, 0);
    put32(34, data);
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 0);
    put32(50, 0);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller loads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class UITest : public utils_test::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // The cache is shared by the whole process, so it is emptied on both sides of a test to
        // keep frames from leaking between tests.
        auto& cache = engine::SpriteFrameCache::instance();
        cache.clear();
        // The two frames differ in size, 80 by 80 against 40 by 50, so a size check can tell which
        // one a sprite shows.
        cache.addFrame({"fruit_type_1.png", "/nowhere/fruit.png", engine::Rect(0, 0, 80, 80), false});
        cache.addFrame({"icon_cart.png", "/nowhere/props.png", engine::Rect(80, 0, 40, 50), false});
    }
    void TearDown() override {
        engine::SpriteFrameCache::instance().clear();
        DataDirTest::TearDown();
    }
};

TEST(GetResFileName, NamesPieceImagesByCode) {
    EXPECT_EQ(UI::getResFileName(1), "fruit_type_1.png");
    EXPECT_EQ(UI::getResFileName(6), "fruit_type_6.png");
    EXPECT_EQ(UI::getResFileName(702), "fruit_type_702.png");
}

TEST_F(UITest, GetUISpriteShowsTheFrameAndLogsTheName) {
    auto sprite = UI::getUISprite("fruit_type_1.png");
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->isFrameDisplayed("fruit_type_1.png"));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 80.f);
    EXPECT_TRUE(m_log.contains("adaptedImgName -- fruit_type_1.png"));
}

TEST_F(UITest, GetUISpriteFrameAnswersTheCachedFrameOrNothing) {
    auto frame = UI::getUISpriteFrame("icon_cart.png");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->name, "icon_cart.png");
    EXPECT_EQ(m_log.lines().size(), 1u) << "one line for the ask";

    // The captured lines add up over the test, so the first lookup is dropped before the lines of
    // the second are counted.
    m_log.clear();
    EXPECT_EQ(UI::getUISpriteFrame("no_such_frame.png"), nullptr);
    EXPECT_EQ(m_log.lines().size(), 2u) << "the ask and the miss";
    EXPECT_TRUE(m_log.contains("no_such_frame.png"));
}

TEST_F(UITest, SetSpriteWithFileFormPlistChangesTheFrame) {
    auto sprite = UI::getUISprite("fruit_type_1.png");
    UI::setSpriteWithFileFormPlist(sprite, "icon_cart.png");
    EXPECT_TRUE(sprite->isFrameDisplayed("icon_cart.png"));
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 50.f);
}

TEST_F(UITest, MissingFrameShowsThePlaceholderNeverACrash) {
    // Starts from a real frame, so the placeholder seen later can only come from the swap.
    auto sprite = UI::getUISprite("fruit_type_1.png");
    UI::setSpriteWithFileFormPlist(sprite, "no_such_frame.png");
    ASSERT_TRUE(sprite->getSpriteFrame());
    EXPECT_TRUE(sprite->getSpriteFrame()->placeholder);
    UI::setSpriteWithFileFormPlist(nullptr, "icon_cart.png");
    EXPECT_TRUE(m_log.contains("no sprite"));
}

TEST_F(UITest, SetSpriteWithFileShowsTheWholeImage) {
    const std::string file = path("xinxin.bmp");
    writeBmp(file, 6, 4);
    auto frame = UI::getUIImageFrame(file);
    ASSERT_TRUE(frame);
    // A non-null frame proves little, because a failed load also yields a frame, marked as
    // placeholder.
    EXPECT_FALSE(frame->placeholder);
    EXPECT_FLOAT_EQ(frame->size().width, 6.f);
    EXPECT_FLOAT_EQ(frame->size().height, 4.f);

    auto sprite = UI::getUISprite("fruit_type_1.png");
    UI::setSpriteWithFile(sprite, file);
    EXPECT_EQ(sprite->getSpriteFrame()->imagePath, file);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 6.f);
}

TEST_F(UITest, MissingImageIsTracedWhenDebuggingAndDrawsThePlaceholder) {
    const bool saved = DEBUG_MODE;
    DEBUG_MODE = true;
    auto sprite = UI::getUISprite("fruit_type_1.png");
    UI::setSpriteWithFile(sprite, "no_such_image.png");
    // The flag is global, so it is put back right after the call that needs it.
    DEBUG_MODE = saved;
    EXPECT_TRUE(m_log.contains("UI.setSpriteWithFile.no_such_image.png"));
    EXPECT_TRUE(sprite->getSpriteFrame()->placeholder);
}

TEST_F(UITest, ABatchNodeOfAnImageHandsOutSpritesOfItsParts) {
    const std::string file = path("sheet.bmp");
    writeBmp(file, 8, 6);
    auto batch = UI::getUISpriteBatchNode(file);
    ASSERT_TRUE(batch && batch->image());
    EXPECT_FALSE(batch->image()->placeholder);
    // Without a rectangle the sprite covers the whole 8 by 6 image; with one, the frame keeps that
    // rectangle and takes its size from it.
    auto whole = batch->addSprite();
    auto part = batch->addSprite(engine::Rect(2, 1, 4, 3));
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    EXPECT_EQ(whole->getParent(), batch.get());
    EXPECT_FLOAT_EQ(whole->getContentSize().width, 8.f);
    EXPECT_EQ(part->getSpriteFrame()->imagePath, file);
    EXPECT_EQ(part->getSpriteFrame()->rect, engine::Rect(2, 1, 4, 3));
    EXPECT_FLOAT_EQ(part->getContentSize().height, 3.f);
    // A missing image: a warning, and its sprites show the placeholder.
    auto missing = UI::getUISpriteBatchNode("no_such_sheet.png");
    EXPECT_TRUE(m_log.contains("no_such_sheet.png"));
    EXPECT_TRUE(missing->addSprite(engine::Rect(0, 0, 2, 2))->getSpriteFrame()->placeholder);
}

}  // namespace
