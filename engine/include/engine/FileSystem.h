// The writable folder and whole-file access: the save files live here, so a write never leaves a
// half-written file where the last good one was.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// What reading a file that must be a regular file gave: its bytes, nothing there, or a refusal
/// with the reason (a folder, a FIFO, a device, a symlink loop, no permission, an I/O error, over
/// the cap). Nothing is logged: the caller decides what a refusal means.
struct FileRead {
    enum class Status { Ok, Missing, Refused };
    Status status = Status::Missing;
    std::string bytes;
    std::string why;
    bool ok() const { return status == Status::Ok; }
};

/// An advisory lock on a file in a folder, held while the object lives: one process at a time
/// holds it. Locks of other processes are seen; a process that dies drops its lock.
class FolderLock {
public:
    /// Why a lock was not taken.
    struct Failure {
        bool heldElsewhere = false;  ///< another holder has it (else: the file cannot be opened or locked)
        std::string why;
    };
    /// Takes the lock on `folder/name` without waiting; nothing (with the reason) when another
    /// holder has it or the file cannot be opened.
    static std::optional<FolderLock> acquire(const std::string& folder, std::string_view name, Failure* failure);
    FolderLock(FolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

class FileSystem {
public:
    /// Reads larger than this are refused unless the caller passes its own cap (hostile files).
    static constexpr size_t kDefaultReadCap = size_t{64} << 20;

    /// Points in writeFileAtomic where a test can make the write fail, as a crash or a full disk would.
    enum class WriteStep { TempWritten, TempSynced, BeforeRename };

    /// The program's data folder ($XDG_DATA_HOME or ~/.local/share, then the folder name), or the
    /// override; always ends with "/". Created on the first call after each change.
    static std::string writableDir();
    /// Names the program's folder under the user's data directory (runApp sets it from its AppSpec);
    /// until then it is kDefaultFolderName. A name with a slash or a leading dot is refused (logged).
    static void setFolderName(const std::string& name);
    /// The folder name used before a program names its own.
    static constexpr const char* kDefaultFolderName = "engine-app";
    /// Replaces the writable folder (the binary's --data-dir); an empty string restores the default.
    static void setWritableDir(const std::string& dir);
    /// The default folder from the environment, without creating it.
    static std::string defaultWritableDir();
    /// The writable folder followed by `name`.
    static std::string inWritableDir(std::string_view name);

    /// The whole file as bytes; nothing when it is missing, not a regular file (a folder, a FIFO, a
    /// device), unreadable or larger than `cap`. Only a missing file is quiet; the rest log a warning.
    /// Opening never waits: a FIFO in a file's place is refused, not waited on.
    static std::optional<std::string> readFile(const std::string& path, size_t cap = kDefaultReadCap);
    /// The same without logging, telling a missing file from one that is there but refused.
    static FileRead readRegularFile(const std::string& path, size_t cap = kDefaultReadCap);
    /// True when `path` names an existing entry that is not a folder.
    static bool exists(const std::string& path);
    /// True when anything at all stands at `path` (a file, a folder, a FIFO, a broken or looping
    /// symlink), without following a symlink there.
    static bool entryExists(const std::string& path);
    /// Replaces the file with `bytes` through a synced temporary file in the same folder and a rename.
    /// The temporary's name is unique (`<path>.tmp.<pid>.<random>`), so a stale one left by a killed
    /// process never blocks a save. On failure it logs, removes the temporary, keeps the old file and
    /// answers false.
    static bool writeFileAtomic(const std::string& path, std::string_view bytes);
    /// Makes `copyPath` hold the current content of the file `path` (a hard link where the file system
    /// has them, else a copy), replacing any older `copyPath` atomically. False, with a warning, when
    /// `path` is not a regular file or the copy cannot be made; `copyPath` then stays as it was.
    static bool keepCopy(const std::string& path, const std::string& copyPath);
    /// Renames any entry (also a folder or a FIFO) to `to`, replacing a file there; logs a failure.
    static bool renameEntry(const std::string& from, const std::string& to);
    /// Removes the temporaries writeFileAtomic leaves when its process is killed mid-write. Only safe
    /// while no other process writes in `dir` (the caller holds the folder's lock). Answers how many.
    static int removeStaleTemporaries(const std::string& dir);
    /// Appends `bytes` to a regular file (made when missing). Once the file would pass `rotateAt`
    /// bytes it is renamed to `<path>.1` (replacing the older one) and a fresh file is started, so
    /// the two never hold much more than twice that. False when it cannot be written (a FIFO or a
    /// folder in its place, no room); nothing is logged.
    static bool appendRotating(const std::string& path, std::string_view bytes, size_t rotateAt);
    /// Deletes a file; true when it is gone afterwards (also when it never existed).
    static bool removeFile(const std::string& path);

    /// Test hook: called at each WriteStep of writeFileAtomic; answering false fails the write there.
    /// Null removes it.
    static void setWriteHook(std::function<bool(WriteStep)> hook);
};

}  // namespace engine
