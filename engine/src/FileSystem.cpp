#include "engine/FileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

bool hookAllows(FileSystem::WriteStep step) {
    auto& hook = state().writeHook;
    return !hook || hook(step);
}

}  // namespace

std::string FileSystem::defaultWritableDir() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return withSlash(xdg) + "plovenda-farm/";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return "./plovenda-farm/";
    return withSlash(home) + ".local/share/plovenda-farm/";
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

std::optional<std::string> FileSystem::readFile(const std::string& path, size_t cap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the normal first start: the caller falls back to defaults quietly.
        if (errno != ENOENT && errno != ENOTDIR) logWarning("cannot open ", path, ": ", errnoText(errno));
        return std::nullopt;
    }
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        logWarning("cannot stat ", path, ": ", errnoText(errno));
    } else if (S_ISDIR(st.st_mode)) {
        logWarning("cannot read ", path, ": it is a folder");
    } else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > cap) {
        logWarning("refusing to read ", path, ": ", st.st_size, " bytes is over the limit of ", cap);
    } else {
        // Read until end of file rather than trusting st_size: the file may change under us or
        // be a pipe. One byte past the cap tells "exactly at the cap" from "over it".
        std::string data;
        if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        bool ok = true;
        for (;;) {
            const size_t left = cap - data.size();  // data never exceeds cap inside the loop
            const size_t want = left >= sizeof buf ? sizeof buf : left + 1;
            const ssize_t n = ::read(fd, buf, want);
            if (n < 0) {
                if (errno == EINTR) continue;
                logWarning("cannot read ", path, ": ", errnoText(errno));
                ok = false;
                break;
            }
            if (n == 0) break;
            data.append(buf, static_cast<size_t>(n));
            if (data.size() > cap) {
                logWarning("refusing to read ", path, ": over the limit of ", cap, " bytes");
                ok = false;
                break;
            }
        }
        if (ok) result = std::move(data);
    }
    ::close(fd);
    return result;
}

bool FileSystem::exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSystem::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    logWarning("cannot remove ", path, ": ", errnoText(errno));
    return false;
}

bool FileSystem::writeFileAtomic(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    const std::string dir = parentOf(path);
    // Same folder as the target, so the rename stays on one file system and is atomic.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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

void FileSystem::setWriteHook(std::function<bool(WriteStep)> hook) { state().writeHook = std::move(hook); }

}  // namespace engine
