// The save folder: files that are there but give no record are kept aside and never written over,
// every save keeps the previous good file as the backup the loader falls back to, and failed saves
// are remembered until they are made good.
#include "FolderSaveStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "DataTestSupport.h"
#include "PlayerData.h"
#include "SaveCodec.h"
#include "engine/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using data_test::DataTest;

// Runs the save store over real files in a folder of its own per test, then checks both what a
// load returns and which files stand there afterwards. The usual path is to save one or two
// records, damage or remove files behind the store's back, swap in a fresh store with `restart()`,
// and load. Files are inspected through helpers that bypass the store, because a load through it
// may itself move files. Saving resumes at the end of several tests to show that the kept copies
// and the backup survive it.
constexpr const char* kBase = "pNormalLayer";
constexpr const char* kName = "playInfo";

// A table with a single field, so two of these records are equal exactly when their numbers are;
// the tests use the number to tell which save a file came from.
SaveValue beans(int n) { return SaveTable{{"playerBeans", n}}; }

class FolderSaveStoreTest : public DataTest {
protected:
    // The base part has to run first: it creates the empty folder and sets `m_dir`, which the
    // store is built on.
    void SetUp() override {
        DataTest::SetUp();
        m_files = std::make_unique<FolderSaveStore>(m_dir);
    }
    void TearDown() override {
        // The hook is set through a static call and not on a store, so it would outlive the test
        // that set it. Clearing it here also covers a test that an ASSERT ended early.
        engine::FileSystem::setWriteHook(nullptr);
        DataTest::TearDown();
    }
    // The suffix goes after the complete file name, so ".bak" gives pNormalLayer.sav.bak.
    std::string path(const std::string& suffix = "") const { return m_files->pathOf(kBase) + suffix; }
    // A file that can't be read gives "(none)", so a comparison fails with a legible text and
    // nothing has to be unwrapped.
    static std::string bytesOf(const std::string& p) { return engine::FileSystem::readFile(p).value_or("(none)"); }
    /// The record a file holds, read without the store (which would keep a bad file aside).
    static SaveValue recordIn(const std::string& p) { return SaveCodec::readFile(p, kName).record; }
    /// A fresh store over the same folder, as the next start of the game makes it.
    FolderSaveStore& restart() {
        // The old store is destroyed here, so a reference from an earlier `restart()` must not be
        // used after the next one.
        m_files = std::make_unique<FolderSaveStore>(m_dir);
        return *m_files;
    }

    std::unique_ptr<FolderSaveStore> m_files;
};

struct Unreadable {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    // Puts something unreadable at `path`, given the good bytes that were there.
    std::function<void(const std::string& path, const std::string& good)> make;
    const char* why;  // part of the warning
};

class UnreadableSave : public FolderSaveStoreTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableSave, IsKeptAsideWithAWarningAndTheGameStartsFromTheBackup) {
    ASSERT_TRUE(m_files->save(kBase, kName, beans(100)));
    ASSERT_TRUE(m_files->save(kBase, kName, beans(200)));  // 100 is now the backup
    // Taken before the file is removed, since two of the cases build their damage from the good
    // bytes.
    const std::string good = bytesOf(path());
    // The path must be free: making a FIFO or a symbolic link fails when something already has
    // that name.
    fs::remove(path());
    GetParam().make(path(), good);
    // `symlink_status` looks at the entry itself and doesn't follow links, so looped and dangling
    // links count as not regular. Only a regular file is read for the later comparison; reading a
    // FIFO with no writer would block the test.
    const bool regular = fs::is_regular_file(fs::symlink_status(path()));
    const std::string damaged = regular ? bytesOf(path()) : std::string();

    FolderSaveStore& store = restart();
    ASSERT_TRUE(store.exists(kBase));
    // Drops what the restart and `exists` may have logged, so the count below belongs to the load
    // alone.
    m_log.clear();
    // The file with 200 is the damaged one, so the load goes one save back, to 100.
    EXPECT_EQ(store.load(kBase, kName), beans(100)) << "the newest good copy";
    ASSERT_EQ(m_log.count(engine::LogLevel::Warning), 1u);
    const std::string warning = m_log.texts().back();
    EXPECT_NE(warning.find(GetParam().why), std::string::npos) << warning;
    EXPECT_NE(warning.find("kept as " + path(".bad")), std::string::npos) << warning;
    EXPECT_NE(warning.find("starting from its backup"), std::string::npos) << warning;
    // The unreadable file is where the warning says, as it was; the save file is the backup again.
    EXPECT_TRUE(engine::FileSystem::entryExists(path(".bad")));
    // For the other kinds it is enough that the entry exists under the new name; there are no
    // bytes to compare.
    if (regular) {
        EXPECT_EQ(bytesOf(path(".bad")), damaged);
    }
    EXPECT_EQ(recordIn(path()), beans(100));
    // Saving goes on, and never touches the kept copy.
    ASSERT_TRUE(store.save(kBase, kName, beans(300)));
    EXPECT_EQ(recordIn(path()), beans(300));
    // The load made 100 the save file again, so saving 300 moves 100 to the backup. Had the
    // damaged file still been in place, it could have ended up there instead.
    EXPECT_EQ(recordIn(path(".bak")), beans(100));
    if (regular) {
        EXPECT_EQ(bytesOf(path(".bad")), damaged);
    }
}

TEST_P(UnreadableSave, WithoutABackupGivesTheDefaultsButKeepsTheFile) {
    // A single save leaves no backup, so the load has nothing to fall back to and returns nil.
    ASSERT_TRUE(m_files->save(kBase, kName, beans(100)));
    const std::string good = bytesOf(path());
    fs::remove(path());
    GetParam().make(path(), good);

    FolderSaveStore& store = restart();
    m_log.clear();
    EXPECT_TRUE(store.load(kBase, kName).isNil());
    ASSERT_EQ(m_log.count(engine::LogLevel::Warning), 1u);
    EXPECT_NE(m_log.texts().back().find("kept as " + path(".bad") + "; starting from the defaults"), std::string::npos)
        << m_log.texts().back();
    ASSERT_TRUE(store.save(kBase, kName, beans(2000)));
    EXPECT_TRUE(engine::FileSystem::entryExists(path(".bad")));
    // The load moved the damaged file away, so the save of 2000 finds no previous file to keep.
    EXPECT_FALSE(engine::FileSystem::entryExists(path(".bak"))) << "an unreadable file never becomes the backup";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableSave,
    ::testing::Values(
        Unreadable{"FlippedBit",
                   [](const std::string& p, const std::string& good) {
                       std::string bad = good;
                       // Flips one bit a third of the way in and leaves the length as it was, so
                       // the size alone can't give the damage away.
                       bad[bad.size() / 3] ^= 0x10;
                       std::ofstream(p, std::ios::binary) << bad;
                   },
                   "unreadable"},
        Unreadable{"Truncated",
                   [](const std::string& p, const std::string& good) {
                       std::ofstream(p, std::ios::binary) << good.substr(0, good.size() - 5);
                   },
                   "unreadable"},
        Unreadable{"Empty", [](const std::string& p, const std::string&) { std::ofstream(p, std::ios::binary); },
                   "unreadable"},
        Unreadable{"AnotherKey",
                   [](const std::string& p, const std::string&) {
                       // A complete, well-formed file, but encoded with a key other than the
                       // default one the loader uses.
                       std::ofstream(p, std::ios::binary) << SaveCodec::encode(beans(5), "Zzzzzzz");
                   },
                   "unreadable"},
        Unreadable{"NotATable",
                   [](const std::string& p, const std::string&) {
                       // This one decodes without trouble; it is refused because the value is a
                       // number and not a table, hence the different warning text.
                       std::ofstream(p, std::ios::binary) << SaveCodec::encode(SaveValue(5.0));
                   },
                   "holds a number"},
        Unreadable{"Fifo", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                   "FIFO"},
        Unreadable{"Folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }, "folder"},
        Unreadable{"SymlinkLoop",
                   [](const std::string& p, const std::string&) {
                       // The two links point at each other, so following either one never reaches
                       // a file.
                       fs::create_symlink(p + ".other", p);
                       fs::create_symlink(p, p + ".other");
                   },
                   "symbolic links"},
        Unreadable{"DanglingSymlink",
                   [](const std::string& p, const std::string&) { fs::create_symlink(p + ".gone", p); },
                   "broken symbolic link"}),
    [](const ::testing::TestParamInfo<Unreadable>& tp) { return std::string(tp.param.name); });

TEST_F(FolderSaveStoreTest, AFileWithoutReadPermissionIsKeptAside) {
    // Permission bits don't stop root from reading, so the load would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_TRUE(m_files->save(kBase, kName, beans(100)));
    // Without read permission the content can't be opened, but the file can still be renamed, as
    // that depends on the folder's permissions.
    ASSERT_EQ(::chmod(path().c_str(), 0), 0);
    FolderSaveStore& store = restart();
    EXPECT_TRUE(store.load(kBase, kName).isNil());
    EXPECT_TRUE(m_log.contains("Permission denied"));
    EXPECT_TRUE(engine::FileSystem::entryExists(path(".bad")));
    ::chmod(path(".bad").c_str(), 0600);
    // With permission restored the record is intact: the file was moved, not emptied or rewritten.
    EXPECT_EQ(recordIn(path(".bad")), beans(100));
}

TEST_F(FolderSaveStoreTest, TheLastFewUnreadableCopiesAreKeptNewestFirst) {
    for (int n = 0; n < 5; ++n) {
        // The temporary stream is destroyed at the end of the statement, so the bytes are flushed
        // and the file closed before the load.
        std::ofstream(path(), std::ios::binary) << "damage " << n;
        restart().load(kBase, kName);
    }
    // Each load shifts the older copies by one name. After five rounds "damage 4" is in .bad, 3 in
    // .bad.1 and 2 in .bad.2, while 0 and 1 have dropped off the end.
    EXPECT_EQ(bytesOf(path(".bad")), "damage 4");
    EXPECT_EQ(bytesOf(path(".bad.1")), "damage 3");
    EXPECT_EQ(bytesOf(path(".bad.2")), "damage 2");
    EXPECT_FALSE(engine::FileSystem::entryExists(path(".bad.3")));
    EXPECT_FALSE(engine::FileSystem::entryExists(path()));
}

TEST_F(FolderSaveStoreTest, EachSaveKeepsThePreviousGoodFileAsTheBackup) {
    EXPECT_FALSE(m_files->exists(kBase));
    ASSERT_TRUE(m_files->save(kBase, kName, beans(1)));
    EXPECT_FALSE(engine::FileSystem::entryExists(path(".bak"))) << "nothing before the first save";
    for (int n = 2; n <= 4; ++n) {
        ASSERT_TRUE(m_files->save(kBase, kName, beans(n)));
        EXPECT_EQ(recordIn(path()), beans(n));
        // After the round with n = 3, for example, the save file holds 3 and the backup 2.
        EXPECT_EQ(recordIn(path(".bak")), beans(n - 1));
    }
    // A good file loaded at start becomes the backup at the first save of the run.
    FolderSaveStore& store = restart();
    EXPECT_EQ(store.load(kBase, kName), beans(4));
    ASSERT_TRUE(store.save(kBase, kName, beans(5)));
    EXPECT_EQ(recordIn(path(".bak")), beans(4));
    // The folder holds the file and its backup, nothing else.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir))
        names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pNormalLayer.sav", "pNormalLayer.sav.bak"}));
}

TEST_F(FolderSaveStoreTest, AMissingFileWithAGoodBackupStartsFromTheBackup) {
    ASSERT_TRUE(m_files->save(kBase, kName, beans(1)));
    ASSERT_TRUE(m_files->save(kBase, kName, beans(2)));
    fs::remove(path());
    FolderSaveStore& store = restart();
    // The save file is gone at this point; the backup alone is enough for the store to report that
    // the save exists.
    EXPECT_TRUE(store.exists(kBase));
    EXPECT_EQ(store.load(kBase, kName), beans(1));
    EXPECT_TRUE(m_log.contains("is missing; starting from its backup"));
    EXPECT_EQ(recordIn(path()), beans(1)) << "the backup is the save file again";
    ASSERT_TRUE(store.save(kBase, kName, beans(3)));
    EXPECT_EQ(recordIn(path(".bak")), beans(1));
    // No temporary is left when the backup and the file were one file.
    for (const auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

TEST_F(FolderSaveStoreTest, AnUnreadableBackupIsKeptAsideToo) {
    ASSERT_TRUE(m_files->save(kBase, kName, beans(1)));
    ASSERT_TRUE(m_files->save(kBase, kName, beans(2)));
    std::ofstream(path(), std::ios::binary) << "damaged";
    std::ofstream(path(".bak"), std::ios::binary) << "damaged too";
    FolderSaveStore& store = restart();
    m_log.clear();
    EXPECT_TRUE(store.load(kBase, kName).isNil());
    // Both files are bad, yet one warning covers the two of them.
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 1u);
    EXPECT_EQ(bytesOf(path(".bad")), "damaged");
    // The backup gets a name of its own, so it can't displace the copy of the save file.
    EXPECT_EQ(bytesOf(path(".bad.bak")), "damaged too");
    EXPECT_TRUE(m_log.contains("its backup is unreadable too"));
}

TEST_F(FolderSaveStoreTest, AFailedSaveIsRememberedUntilASaveOfItsFileSucceeds) {
    ASSERT_TRUE(m_files->save(kBase, kName, beans(1)));
    // Returning false makes the write step fail, so saves fail without the disk really being full.
    engine::FileSystem::setWriteHook([](engine::FileSystem::WriteStep) { return false; });  // a full disk
    EXPECT_FALSE(m_files->save(kBase, kName, beans(2)));
    EXPECT_FALSE(m_files->save("StageInfo", "StageInfo", SaveTable{{"currentStageId", 3}}));
    // The retry tries the writes again, and they fail again under the hook. It returns the files
    // still waiting, each as file name and record name.
    EXPECT_EQ(m_files->retryFailedSaves(),
              (std::vector<std::string>{"StageInfo.sav (StageInfo)", "pNormalLayer.sav (playInfo)"}));
    EXPECT_EQ(recordIn(path()), beans(1)) << "the last good file stays";
    // Room again: a later save of one file makes it good; the retry stores the other.
    engine::FileSystem::setWriteHook(nullptr);
    ASSERT_TRUE(m_files->save(kBase, kName, beans(3)));
    // Only StageInfo is left to store. If the failed record with 2 were still pending, this retry
    // would put it over the 3 just saved.
    EXPECT_TRUE(m_files->retryFailedSaves().empty());
    EXPECT_EQ(recordIn(path()), beans(3));
    EXPECT_EQ(SaveCodec::readFile(m_files->pathOf("StageInfo"), "StageInfo").record,
              (SaveValue(SaveTable{{"currentStageId", 3}})));
    EXPECT_TRUE(m_files->retryFailedSaves().empty());
}

TEST_F(FolderSaveStoreTest, AFlippedBitInThePlayerFileCostsOneSaveAtMost) {
    {
        PlayerData player(m_store, m_clock, {});
        player.addBeans(500);   // 2500
        // This save moves the file with 2500 beans and 50 golds to the backup; the new file holds
        // 2500 and 57.
        player.addGolds(7);     // 57, saved; 2500 is the backup now
    }
    std::string bytes = bytesOf(path());
    bytes[4] ^= 0x01;
    std::ofstream(path(), std::ios::binary) << bytes;
    // A plain store over the same folder, so the new player reads what the first one left on disk.
    PlayerData player(std::make_shared<FolderSaveStore>(m_dir), m_clock, {});
    EXPECT_EQ(player.getBeans(), 2500) << "the balances come back from the backup, not the defaults";
    // The 7 golds of the last save are lost with the damaged file; the 500 beans were in the save
    // before it and survive.
    EXPECT_EQ(player.getGolds(), 50);
    EXPECT_TRUE(engine::FileSystem::entryExists(path(".bad")));
}

}  // namespace
