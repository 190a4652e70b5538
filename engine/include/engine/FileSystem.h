// The writable folder and whole-file access: the save files live here, so a write never leaves a
// half-written file where the last good one was.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileSystem {
public:
    /// Reads larger than this are refused unless the caller passes its own cap (hostile files).
    static constexpr size_t kDefaultReadCap = size_t{64} << 20;

    /// Points in writeFileAtomic where a test can make the write fail, as a crash or a full disk would.
    enum class WriteStep { TempWritten, TempSynced, BeforeRename };

    /// The game's data folder ($XDG_DATA_HOME or ~/.local/share, then "plovenda-farm/"), or the
    /// override; always ends with "/". Created on the first call after each change.
    static std::string writableDir();
    /// Replaces the writable folder (the binary's --data-dir); an empty string restores the default.
    static void setWritableDir(const std::string& dir);
    /// The default folder from the environment, without creating it.
    static std::string defaultWritableDir();
    /// The writable folder followed by `name`.
    static std::string inWritableDir(std::string_view name);

    /// The whole file as bytes; nothing when it is missing, unreadable, a folder or larger than `cap`.
    static std::optional<std::string> readFile(const std::string& path, size_t cap = kDefaultReadCap);
    /// True when `path` names an existing entry that is not a folder.
    static bool exists(const std::string& path);
    /// Replaces the file with `bytes` through a synced temporary file in the same folder and a rename.
    /// On failure it logs, removes the temporary, keeps the old file and answers false.
    static bool writeFileAtomic(const std::string& path, std::string_view bytes);
    /// Deletes a file; true when it is gone afterwards (also when it never existed).
    static bool removeFile(const std::string& path);

    /// Test hook: called at each WriteStep of writeFileAtomic; answering false fails the write there.
    /// Null removes it.
    static void setWriteHook(std::function<bool(WriteStep)> hook);
};

}  // namespace engine
