#include "engine/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace {

struct State {
    std::string overrideDir;
    std::string folderName = FileSystem::kDefaultFolderName;
    std::string createdDir;  // the folder last made sure of, so each change is created once
    std::function<bool(FileSystem::WriteStep)> writeHook;
};

State& state() {
    static State s;
    return s;
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string errnoText(int err) { return std::strerror(err); }

// The folder part of a path, for the temporary file and the folder sync ("." for a bare name).
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A temporary's name: unique across processes and across runs that reuse a process id (a fresh pid
// namespace starts at 1 every time), so a stale temporary left by a kill never blocks a save.
std::string temporaryName(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        r = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    }
    r ^= counter++;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r));
    return path + ".tmp." + std::to_string(::getpid()) + "." + hex;
}

// True for the names temporaryName makes (and the older `<pid>.<counter>` ones): `.tmp.`, digits,
// `.`, hexadecimal digits, at the end of the name.
bool isTemporaryName(std::string_view name) {
    const size_t at = name.rfind(".tmp.");
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view rest = name.substr(at + 5);
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 >= rest.size()) return false;
    for (size_t i = 0; i < dot; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    for (size_t i = dot + 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

bool hookAllows(FileSystem::WriteStep step) {
    auto& hook = state().writeHook;
    return !hook || hook(step);
}

}  // namespace

std::string FileSystem::defaultWritableDir() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const std::string folder = state().folderName + "/";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return withSlash(xdg) + folder;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return "./" + folder;
    return withSlash(home) + ".local/share/" + folder;
}

void FileSystem::setFolderName(const std::string& name) {
    // One plain folder name: anything else would move the saves somewhere the user did not choose.
    if (name.empty() || name.find('/') != std::string::npos || name.front() == '.') {
        logError("data folder name \"", name, "\" refused; keeping \"", state().folderName, "\"");
        return;
    }
    state().folderName = name;
}

std::string FileSystem::writableDir() {
    auto& s = state();
    std::string dir = s.overrideDir.empty() ? defaultWritableDir() : s.overrideDir;
    if (s.createdDir != dir) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec && !std::filesystem::is_directory(dir)) {
            logError("cannot create the data folder ", dir, ": ", ec.message());
        }
        s.createdDir = dir;  // tried once; a failure shows again as failed writes, not log spam
    }
    return dir;
}

void FileSystem::setWritableDir(const std::string& dir) {
    state().overrideDir = dir.empty() ? std::string() : withSlash(dir);
}

std::string FileSystem::inWritableDir(std::string_view name) { return writableDir() + std::string(name); }

FileRead FileSystem::readRegularFile(const std::string& path, size_t cap) {
    FileRead r;
    auto refuse = [&r](std::string why) {
        r.status = FileRead::Status::Refused;
        r.why = std::move(why);
        r.bytes.clear();
        return r;
    };
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat lst {};
        // Nothing there is the normal first start; a dangling symlink is something there.
        if ((err == ENOENT || err == ENOTDIR) && ::lstat(path.c_str(), &lst) != 0) return r;
        return refuse(err == ENOENT ? "it is a broken symbolic link" : errnoText(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return refuse(errnoText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(kindOf(st.st_mode));
    }
    if (static_cast<unsigned long long>(st.st_size) > cap) {
        ::close(fd);
        return refuse(std::to_string(st.st_size) + " bytes is over the limit of " + std::to_string(cap));
    }
    // Read until end of file rather than trusting st_size: the file may change under us. One byte
    // past the cap tells "exactly at the cap" from "over it".
    r.bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const size_t left = cap - r.bytes.size();  // never negative inside the loop
        const size_t want = left >= sizeof buf ? sizeof buf : left + 1;
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return refuse(errnoText(err));
        }
        if (n == 0) break;
        r.bytes.append(buf, static_cast<size_t>(n));
        if (r.bytes.size() > cap) {
            ::close(fd);
            return refuse("it grew over the limit of " + std::to_string(cap) + " bytes");
        }
    }
    ::close(fd);
    r.status = FileRead::Status::Ok;
    return r;
}

std::optional<std::string> FileSystem::readFile(const std::string& path, size_t cap) {
    FileRead r = readRegularFile(path, cap);
    if (r.status == FileRead::Status::Refused) logWarning("cannot read ", path, ": ", r.why);
    if (!r.ok()) return std::nullopt;
    return std::move(r.bytes);
}

bool FileSystem::exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSystem::entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool FileSystem::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    logWarning("cannot remove ", path, ": ", errnoText(errno));
    return false;
}

bool FileSystem::writeFileAtomic(const std::string& path, std::string_view bytes) {
    const std::string dir = parentOf(path);
    // Same folder as the target, so the rename stays on one file system and is atomic. A name that
    // is taken (a random clash) is drawn again.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = temporaryName(path);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        logError("cannot save ", path, ": cannot create ", tmp, ": ", errnoText(errno));
        return false;
    }
    auto fail = [&](const char* what, int err, bool open) {
        logError("cannot save ", path, ": ", what, err ? ": " : "", err ? errnoText(err) : std::string());
        if (open) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (!writeAll(fd, bytes)) return fail("write failed", errno, true);
    if (!hookAllows(WriteStep::TempWritten)) return fail("interrupted after writing", 0, true);
    if (::fsync(fd) != 0) return fail("fsync failed", errno, true);
    if (!hookAllows(WriteStep::TempSynced)) return fail("interrupted after syncing", 0, true);
    if (::close(fd) != 0) return fail("close failed", errno, false);
    if (!hookAllows(WriteStep::BeforeRename)) return fail("interrupted before the rename", 0, false);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename failed", errno, false);

    // Make the rename itself durable. The new file is already in place, so a folder that cannot
    // be synced (some file systems refuse) is only worth a warning, not a failed save.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || ::fsync(dfd) != 0) logWarning("saved ", path, " but could not sync its folder: ", errnoText(errno));
    if (dfd >= 0) ::close(dfd);
    return true;
}

bool FileSystem::keepCopy(const std::string& path, const std::string& copyPath) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        logWarning("cannot keep a copy of ", path, ": ", errnoText(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        logWarning("cannot keep a copy of ", path, ": ", kindOf(st.st_mode));
        return false;
    }
    // A second name for the same bytes costs no copy; the rename puts it in place in one step.
    const std::string tmp = temporaryName(copyPath);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::rename(tmp.c_str(), copyPath.c_str()) == 0) {
            // When the copy already was this very file, rename does nothing and the link stays.
            ::unlink(tmp.c_str());
            return true;
        }
        logWarning("cannot keep a copy of ", path, " as ", copyPath, ": ", errnoText(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // No hard links here (another file system, or one without them): copy the bytes.
    const FileRead bytes = readRegularFile(path);
    if (!bytes.ok()) {
        logWarning("cannot keep a copy of ", path, ": ", bytes.why);
        return false;
    }
    return writeFileAtomic(copyPath, bytes.bytes);
}

bool FileSystem::renameEntry(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    logWarning("cannot rename ", from, " to ", to, ": ", errnoText(errno));
    return false;
}

int FileSystem::removeStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const std::string folder = withSlash(dir);
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!isTemporaryName(name)) continue;
        const std::string full = folder + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(full.c_str()) == 0) {
            ++removed;
            logInfo("removed ", full, ", a temporary left by an interrupted save");
        }
    }
    ::closedir(d);
    return removed;
}

bool FileSystem::appendRotating(const std::string& path, std::string_view bytes, size_t rotateAt) {
    auto open = [&] { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644); };
    int fd = open();
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) + bytes.size() > rotateAt) {
        ::close(fd);
        if (::rename(path.c_str(), (path + ".1").c_str()) != 0) return false;
        fd = open();
        if (fd < 0) return false;
    }
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

std::optional<FolderLock> FolderLock::acquire(const std::string& folder, std::string_view name, Failure* failure) {
    const std::string path = withSlash(folder) + std::string(name);
    auto fail = [&](std::string text, bool heldElsewhere = false) -> std::optional<FolderLock> {
        if (failure) *failure = Failure{heldElsewhere, std::move(text)};
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("cannot open " + path + ": " + errnoText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("cannot lock " + path + ": it is not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return fail("another process holds the lock " + path, true);
        return fail("cannot lock " + path + ": " + errnoText(err));
    }
    return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
}

void FileSystem::setWriteHook(std::function<bool(WriteStep)> hook) { state().writeHook = std::move(hook); }

}  // namespace engine
