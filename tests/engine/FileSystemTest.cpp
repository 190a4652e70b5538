// FileSystem: the writable folder, whole-file reads, and atomic writes that never lose the old file.
#include "engine/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets, for nullptr) an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string, because getenv returns a pointer into the environment
    // that a later setenv may overwrite. An empty m_old means the variable was not set, and the
    // destructor then unsets it instead of leaving an empty string behind.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The folder, the folder name and the write hook are set through static calls and so outlast a
// test. SetUp points FileSystem at a fresh temporary folder, and TearDown puts the settings back
// for the next test. Log messages land in m_log, so a test can check how many were given at a
// level.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/plovenda-fs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        FileSystem::setWritableDir(m_dir);
        setLogSink([this](LogLevel level, const std::string& text) { m_log.push_back({level, text}); });
    }
    void TearDown() override {
        // The sink captured this, so it has to be taken out before the fixture object goes.
        setLogSink(nullptr);
        // A test's hook may capture its locals by reference, and those are gone by now, so no
        // later write may call it.
        FileSystem::setWriteHook(nullptr);
        FileSystem::setWritableDir("");
        FileSystem::setFolderName(FileSystem::kDefaultFolderName);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Every entry of the folder, to see that no temporary file is left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        // The order of a directory iterator is unspecified, so a test that expects several names
        // sorts the result first.
        for (const auto& e : fs::directory_iterator(m_dir))
            out.push_back(e.path().filename().string());
        return out;
    }
    size_t count(LogLevel level) const {
        size_t n = 0;
        for (const auto& [l, t] : m_log)
            n += l == level;
        return n;
    }

    std::string m_dir;
    std::vector<std::pair<LogLevel, std::string>> m_log;
};

TEST_F(FileSystemTest, WritableDirEndsWithSlashAndIsCreated) {
    const std::string nested = m_dir + "/a/b";
    FileSystem::setWritableDir(nested);
    // Setting the folder only records it. writableDir creates it, parents included, so this check
    // has to come before that call.
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_EQ(FileSystem::writableDir(), nested + "/");
    EXPECT_TRUE(fs::is_directory(nested));
    FileSystem::setWritableDir(nested + "/");
    EXPECT_EQ(FileSystem::writableDir(), nested + "/");
    EXPECT_EQ(FileSystem::inWritableDir("StageInfo"), nested + "/StageInfo");
}

TEST_F(FileSystemTest, DefaultWritableDirFollowsXdgThenHome) {
    FileSystem::setFolderName("plovenda-farm");
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An empty XDG_DATA_HOME counts like an unset one, and a slash at the end of either variable
    // is not doubled. Only the returned text is compared, so none of these folders has to exist.
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/p", "/data/xdg/plovenda-farm/"},
        {"/data/xdg/", "/home/p", "/data/xdg/plovenda-farm/"},
        {nullptr, "/home/p", "/home/p/.local/share/plovenda-farm/"},
        {"", "/home/p/", "/home/p/.local/share/plovenda-farm/"},
        {"relative/dir", "/home/p", "/home/p/.local/share/plovenda-farm/"},  // XDG: relative is ignored
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(FileSystem::defaultWritableDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(FileSystemTest, TheFolderNameIsTheProgramsAndOnlyAPlainName) {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(FileSystem::defaultWritableDir(), std::string("/data/xdg/") + FileSystem::kDefaultFolderName + "/");
    FileSystem::setFolderName("engine-sample");
    EXPECT_EQ(FileSystem::defaultWritableDir(), "/data/xdg/engine-sample/");
    for (const char* bad : {"", "../elsewhere", "a/b", ".hidden"}) {
        // A refused name leaves the last good one in force, here engine-sample, and logs one
        // error. The four bad names give the count of 4 below.
        FileSystem::setFolderName(bad);
        EXPECT_EQ(FileSystem::defaultWritableDir(), "/data/xdg/engine-sample/") << bad;
    }
    EXPECT_EQ(count(LogLevel::Error), 4u);
}

TEST_F(FileSystemTest, EmptyOverrideRestoresTheDefault) {
    FileSystem::setFolderName("plovenda-farm");
    ScopedEnv xdg("XDG_DATA_HOME", (m_dir + "/xdg").c_str());
    // SetUp has set an override, and the empty string clears it, so the path is built from the
    // environment and the folder name again. XDG_DATA_HOME lies under m_dir, so TearDown also
    // removes the folder created here.
    FileSystem::setWritableDir("");
    EXPECT_EQ(FileSystem::writableDir(), m_dir + "/xdg/plovenda-farm/");
    EXPECT_TRUE(fs::is_directory(m_dir + "/xdg/plovenda-farm"));
}

TEST_F(FileSystemTest, RoundTripKeepsEveryByte) {
    // Holds every byte value once, starting with NUL, so a step that treated the content as a C
    // string would cut it short.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    std::string big(200000, 'x');  // larger than one read buffer
    // As 7 and 256 share no factor, the values written here run through all 256 bytes, and a lost
    // or shifted block would show in the comparison.
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>(i & 0xff);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},      {"text", "{\n[\"playerHeart\"]=5,\n}"},
        {"binary", binary}, {"crlf", "a\r\nb\rc\n"},
        {"big", big},       {"Spielstand-\xc3\xbc-\xe5\xad\x98\xe6\xa1\xa3.sav", "non-ASCII name"},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string p = FileSystem::inWritableDir(name);
        ASSERT_TRUE(FileSystem::writeFileAtomic(p, bytes)) << name;
        EXPECT_TRUE(FileSystem::exists(p)) << name;
        const auto back = FileSystem::readFile(p);
        ASSERT_TRUE(back.has_value()) << name;
        EXPECT_EQ(*back, bytes) << name;
    }
    EXPECT_EQ(entries().size(), cases.size());  // no temporaries left
    EXPECT_EQ(count(LogLevel::Error), 0u);
}

TEST_F(FileSystemTest, OverwriteReplacesTheWholeFile) {
    const std::string p = path("pNormalLayer");
    ASSERT_TRUE(FileSystem::writeFileAtomic(p, std::string(1000, 'a')));
    // Puts 5 bytes over 1000. Writing into the old file without cutting it would leave 995 old
    // bytes at the end.
    ASSERT_TRUE(FileSystem::writeFileAtomic(p, "short"));
    EXPECT_EQ(FileSystem::readFile(p).value_or("?"), "short");
    EXPECT_EQ(entries(), std::vector<std::string>{"pNormalLayer"});
}

TEST_F(FileSystemTest, MissingFileReadsAsNothingQuietly) {
    EXPECT_FALSE(FileSystem::readFile(path("nope")).has_value());
    EXPECT_FALSE(FileSystem::readFile(path("no-folder/nope")).has_value());
    EXPECT_FALSE(FileSystem::exists(path("nope")));
    EXPECT_TRUE(m_log.empty());  // the first start has no files: not worth a warning
}

TEST_F(FileSystemTest, FolderIsNeitherAFileNorReadable) {
    fs::create_directory(path("sub"));
    EXPECT_FALSE(FileSystem::exists(path("sub")));
    EXPECT_FALSE(FileSystem::readFile(path("sub")).has_value());
    // The single warning comes from readFile; exists answers false without a message.
    EXPECT_EQ(count(LogLevel::Warning), 1u);
}

TEST_F(FileSystemTest, ReadCapRefusesLargerFiles) {
    const std::string p = path("hundred");
    ASSERT_TRUE(FileSystem::writeFileAtomic(p, std::string(100, 'z')));
    // The cap is inclusive: 100 bytes pass a cap of 100 and fail one of 99. A cap of 0 is a real
    // limit, not a sign for "no limit".
    EXPECT_EQ(FileSystem::readFile(p, 100).value_or("").size(), 100u);
    EXPECT_FALSE(FileSystem::readFile(p, 99).has_value());
    EXPECT_FALSE(FileSystem::readFile(p, 0).has_value());
    EXPECT_EQ(count(LogLevel::Warning), 2u);
}

TEST_F(FileSystemTest, InterruptedWriteKeepsTheOldFile) {
    for (const auto step :
         {FileSystem::WriteStep::TempWritten, FileSystem::WriteStep::TempSynced, FileSystem::WriteStep::BeforeRename}) {
        const std::string p = path("StageInfo");
        // The hook of the round before refers to that round's step and seen, which are gone, and
        // it would also stop this write of the good copy. It must be cleared before anything is
        // written.
        FileSystem::setWriteHook(nullptr);
        ASSERT_TRUE(FileSystem::writeFileAtomic(p, "old good copy"));
        m_log.clear();
        std::vector<FileSystem::WriteStep> seen;
        // Returning false stops the write at that step. Steps before the chosen one answer true,
        // so the write gets exactly as far as the case asks.
        FileSystem::setWriteHook([&](FileSystem::WriteStep s) {
            seen.push_back(s);
            return s != step;
        });
        EXPECT_FALSE(FileSystem::writeFileAtomic(p, "new copy that never lands"));
        EXPECT_EQ(seen.back(), step);
        EXPECT_EQ(FileSystem::readFile(p).value_or("?"), "old good copy");
        EXPECT_EQ(entries(), std::vector<std::string>{"StageInfo"});  // temporary removed
        EXPECT_EQ(count(LogLevel::Error), 1u);
    }
}

TEST_F(FileSystemTest, InterruptedFirstWriteLeavesNoFile) {
    // Stops the write when only the rename is left. With no old file to keep, the target must not
    // exist at all afterwards.
    FileSystem::setWriteHook([](FileSystem::WriteStep s) { return s != FileSystem::WriteStep::BeforeRename; });
    EXPECT_FALSE(FileSystem::writeFileAtomic(path("TaskInfo"), "data"));
    EXPECT_FALSE(FileSystem::exists(path("TaskInfo")));
    EXPECT_TRUE(entries().empty());
}

TEST_F(FileSystemTest, RealFailuresAnswerFalseAndKeepTheFolderClean) {
    // A missing folder fails at the temporary file; a folder in the target's place fails at the rename.
    EXPECT_FALSE(FileSystem::writeFileAtomic(path("missing/file"), "x"));
    fs::create_directory(path("target"));
    EXPECT_FALSE(FileSystem::writeFileAtomic(path("target"), "x"));
    EXPECT_TRUE(fs::is_directory(path("target")));
    // The second write got as far as a temporary file beside the target, so a list with just the
    // folder shows that it was removed.
    EXPECT_EQ(entries(), std::vector<std::string>{"target"});
    EXPECT_EQ(count(LogLevel::Error), 2u);
}

TEST_F(FileSystemTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A FIFO would block an ordinary open for ever; a loop or a dangling link is something there.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    fs::create_directory(path("folder"));
    // create_symlink takes the target first and does not need it to exist, so two links can be
    // made to point at each other.
    fs::create_symlink(path("loop-b"), path("loop-a"));
    fs::create_symlink(path("loop-a"), path("loop-b"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    const std::pair<const char*, const char*> cases[] = {
        {"fifo", "FIFO"}, {"folder", "folder"}, {"loop-a", "symbolic links"}, {"dangling", "broken symbolic link"}};
    for (const auto& [name, why] : cases) {
        const FileRead r = FileSystem::readRegularFile(path(name));
        EXPECT_EQ(r.status, FileRead::Status::Refused) << name;
        EXPECT_NE(r.why.find(why), std::string::npos) << name << ": " << r.why;
        // entryExists asks about the name itself, so a link whose target is gone still counts as
        // present.
        EXPECT_TRUE(FileSystem::entryExists(path(name))) << name;
    }
    // This device would supply zero bytes without end. The answer must be a refusal, not the first
    // 100 bytes.
    EXPECT_EQ(FileSystem::readRegularFile("/dev/zero", 100).status, FileRead::Status::Refused);
    EXPECT_EQ(FileSystem::readRegularFile(path("nope")).status, FileRead::Status::Missing);
    EXPECT_FALSE(FileSystem::entryExists(path("nope")));
    // Has to stand before the readFile call below, which adds a message.
    EXPECT_TRUE(m_log.empty()) << "readRegularFile leaves the telling to its caller";
    // readFile says it once.
    EXPECT_FALSE(FileSystem::readFile(path("fifo")).has_value());
    EXPECT_EQ(count(LogLevel::Warning), 1u);
}

TEST_F(FileSystemTest, StaleTemporariesNeverBlockASaveAndAreRemovedOnRequest) {
    // A kill mid-write leaves `<file>.tmp.<pid>.<n>`; in a fresh pid namespace the same pid comes back.
    const std::string pid = std::to_string(::getpid());
    // These names carry the running process's own pid and low numbers, so a writer that builds
    // names this way could meet files that already exist. The save must still succeed.
    for (int n = 0; n < 20; ++n)
        std::ofstream(path("TaskInfo.sav.tmp." + pid + "." + std::to_string(n))) << "half";
    // A leftover with another pid and a longer suffix. With the twenty above it makes up the 21
    // removed files.
    std::ofstream(path("TaskInfo.sav.tmp.1.00ff00ff00ff00ff")) << "half";
    ASSERT_TRUE(FileSystem::writeFileAtomic(path("TaskInfo.sav"), "whole"));
    std::ofstream(path("notes.tmp.txt")) << "mine";  // not a name the writer makes
    fs::create_directory(path("x.tmp.1.2"));          // nor a folder
    EXPECT_EQ(FileSystem::removeStaleTemporaries(m_dir), 21);
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TaskInfo.sav", "notes.tmp.txt", "x.tmp.1.2"}));
    EXPECT_EQ(FileSystem::readFile(path("TaskInfo.sav")).value_or(""), "whole");
}

TEST_F(FileSystemTest, AKeptCopyHoldsTheOldBytesAfterTheFileIsReplaced) {
    ASSERT_TRUE(FileSystem::writeFileAtomic(path("s"), "first"));
    ASSERT_TRUE(FileSystem::keepCopy(path("s"), path("s.bak")));
    // The save puts a new file under the name s instead of writing into the old one, so what s.bak
    // holds must stay as it was.
    ASSERT_TRUE(FileSystem::writeFileAtomic(path("s"), "second"));
    EXPECT_EQ(FileSystem::readFile(path("s.bak")).value_or(""), "first");
    ASSERT_TRUE(FileSystem::keepCopy(path("s"), path("s.bak")));  // replaces the older copy
    ASSERT_TRUE(FileSystem::writeFileAtomic(path("s"), "third"));
    EXPECT_EQ(FileSystem::readFile(path("s.bak")).value_or(""), "second");
    EXPECT_EQ(FileSystem::readFile(path("s")).value_or(""), "third");
    // Nothing to copy, or no regular file: false, and the older copy stays.
    EXPECT_FALSE(FileSystem::keepCopy(path("none"), path("s.bak")));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    EXPECT_FALSE(FileSystem::keepCopy(path("fifo"), path("s.bak")));
    EXPECT_EQ(FileSystem::readFile(path("s.bak")).value_or(""), "second");
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fifo", "s", "s.bak"}));
}

TEST_F(FileSystemTest, AnAppendedLogIsRotatedAtItsCap) {
    const std::string log = path("calls.jsonl");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(FileSystem::appendRotating(log, "0123456789\n", 50));  // 11 bytes a line
    // 44 bytes, then a line that would pass 50 starts a fresh file; the older one is kept once.
    EXPECT_EQ(fs::file_size(log), 22u);
    EXPECT_EQ(fs::file_size(log + ".1"), 44u);
    ASSERT_EQ(::mkfifo(path("fifo.jsonl").c_str(), 0644), 0);
    EXPECT_FALSE(FileSystem::appendRotating(path("fifo.jsonl"), "x\n", 50)) << "refused, never waited on";
    fs::create_directory(path("dir.jsonl"));
    EXPECT_FALSE(FileSystem::appendRotating(path("dir.jsonl"), "x\n", 50));
}

TEST_F(FileSystemTest, AFolderLockIsHeldByOneHolderAtATime) {
    FolderLock::Failure failure;
    std::optional<FolderLock> first = FolderLock::acquire(m_dir, "game.lock", &failure);
    ASSERT_TRUE(first.has_value()) << failure.why;
    // The second request comes from the same process and is still refused, so the lock belongs to
    // the holding object and not to the process as a whole.
    EXPECT_FALSE(FolderLock::acquire(m_dir, "game.lock", &failure).has_value());
    EXPECT_TRUE(failure.heldElsewhere);
    EXPECT_NE(failure.why.find("another process holds the lock"), std::string::npos) << failure.why;
    FolderLock moved = std::move(*first);
    // Destroys the object that was moved from. It no longer owns the lock, so this must not free
    // it.
    first.reset();
    EXPECT_FALSE(FolderLock::acquire(m_dir, "game.lock", &failure).has_value()) << "a move keeps the lock";
    { FolderLock gone = std::move(moved); }
    EXPECT_TRUE(FolderLock::acquire(m_dir, "game.lock", &failure).has_value()) << failure.why;
    // A lock file that is no regular file is refused, not waited on; neither is "held elsewhere".
    ASSERT_EQ(::mkfifo(path("fifo.lock").c_str(), 0644), 0);
    EXPECT_FALSE(FolderLock::acquire(m_dir, "fifo.lock", &failure).has_value());
    // The same failure object held true further up, so acquire has to write the flag anew and not
    // leave an old answer in it.
    EXPECT_FALSE(failure.heldElsewhere);
    EXPECT_FALSE(FolderLock::acquire(m_dir + "/missing-folder", "game.lock", &failure).has_value());
    EXPECT_FALSE(failure.heldElsewhere);
}

TEST_F(FileSystemTest, RemoveFile) {
    const std::string p = path("ItemsData");
    ASSERT_TRUE(FileSystem::writeFileAtomic(p, "x"));
    EXPECT_TRUE(FileSystem::removeFile(p));
    EXPECT_FALSE(FileSystem::exists(p));
    EXPECT_TRUE(FileSystem::removeFile(p));  // already gone counts as done
}

}  // namespace
}  // namespace engine
