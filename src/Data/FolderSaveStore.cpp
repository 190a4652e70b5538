/*
 * Keeps each record in its own file and falls back on a backup when that file cannot be read. load
 * tries the save file, then the backup, then answers nil, and on the way marks the name in m_good
 * or m_protected. save obeys both marks: the first lets the file on disk become the backup, the
 * second refuses the write. Records that could not be written wait in m_pending, from which
 * retryFailedSaves passes them back through save.
 */
#include "FolderSaveStore.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "SaveCodec.h"
#include "Settings.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"

FolderSaveStore::FolderSaveStore(std::string folder) : m_folder(std::move(folder)) {
    // The emptiness test comes first because back() on an empty string is undefined; an empty
    // folder becomes "/".
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
}

std::string FolderSaveStore::pathOf(std::string_view baseName) const {
    return m_folder + SaveCodec::saveFileName(baseName);
}

std::string FolderSaveStore::backupPathOf(std::string_view baseName) const {
    return pathOf(baseName) + std::string(Settings::kBackupSuffix);
}

std::string FolderSaveStore::badPathOf(std::string_view baseName, int n) const {
    std::string path = pathOf(baseName) + std::string(Settings::kBadCopySuffix);
    if (n > 0) path += "." + std::to_string(n);
    return path;
}

bool FolderSaveStore::exists(std::string_view baseName) const {
    return engine::FileSystem::entryExists(pathOf(baseName)) || engine::FileSystem::entryExists(backupPathOf(baseName));
}

bool FolderSaveStore::keepAside(std::string_view baseName, const std::string& path) {
    // The oldest copy goes; each other moves one place down; the file becomes the newest.
    std::error_code ec;
    // With kKeptBadCopies at 3, for example, .bad.2 is deleted, .bad.1 becomes .bad.2 and .bad
    // becomes .bad.1. remove_all also clears a folder that was kept aside.
    std::filesystem::remove_all(badPathOf(baseName, Settings::kKeptBadCopies - 1), ec);
    // Counting down means each target name has just been vacated; counting up would move one copy
    // onto the next.
    for (int n = Settings::kKeptBadCopies - 2; n >= 0; --n) {
        const std::string from = badPathOf(baseName, n);
        if (engine::FileSystem::entryExists(from)) engine::FileSystem::renameEntry(from, badPathOf(baseName, n + 1));
    }
    return engine::FileSystem::renameEntry(path, badPathOf(baseName, 0));
}

SaveValue FolderSaveStore::load(std::string_view baseName, std::string_view recordName) {
    const std::string path = pathOf(baseName);
    SaveFileRead main = SaveCodec::readFile(path, recordName);
    if (main.status == SaveFileRead::Status::Ok) {
        m_good.emplace(baseName);
        return std::move(main.record);
    }
    // Until a save or a restored backup sets the mark again, whatever lies at this path is not
    // copied over the backup.
    m_good.erase(std::string(baseName));
    // One warning line per file says what was found, where it was kept and what the owner starts from.
    std::string report = "save file " + path;
    if (main.status == SaveFileRead::Status::Bad) {
        report += " is unreadable (" + main.why + ")";
        if (keepAside(baseName, path)) {
            report += "; kept as " + badPathOf(baseName);
        } else {
            // Nothing in this class takes a name out of this set, so its saves are refused for as
            // long as the store lives.
            m_protected.emplace(baseName);
            engine::logError("save file ", path, " cannot be kept aside; it will not be written over");
        }
    } else {
        report += " is missing";
    }

    const std::string backup = backupPathOf(baseName);
    SaveFileRead previous = SaveCodec::readFile(backup, recordName);
    if (previous.status == SaveFileRead::Status::Ok) {
        engine::logWarning(report, "; starting from its backup ", backup);
        // The backup becomes the save file again, so the files agree before the first save.
        if (!m_protected.count(baseName) && engine::FileSystem::keepCopy(backup, path)) m_good.emplace(baseName);
        return std::move(previous.record);
    }
    if (previous.status == SaveFileRead::Status::Bad) {
        // A damaged backup is kept aside too: the next save would replace it unseen.
        const std::string aside = badPathOf(baseName) + std::string(Settings::kBackupSuffix);
        report += "; its backup is unreadable too (" + previous.why + ")";
        if (engine::FileSystem::renameEntry(backup, aside)) report += ", kept as " + aside;
    }
    // Missing with no backup is the first start: nothing to say.
    if (main.status == SaveFileRead::Status::Bad || previous.status == SaveFileRead::Status::Bad)
        engine::logWarning(report, "; starting from the defaults");
    // Nil tells the owner that there is no record; PlayerData, for one, tests isTable and then
    // uses its defaults.
    return SaveValue();
}

bool FolderSaveStore::save(std::string_view baseName, std::string_view recordName, const SaveValue& record) {
    const std::string path = pathOf(baseName);
    // Stays false when the write is refused, so the record of a protected file also lands in
    // m_pending.
    bool saved = false;
    if (m_protected.count(baseName)) {
        engine::logError("save ", path, " refused: the unreadable file there could not be kept aside");
    } else {
        // The good file there becomes the backup before it is replaced.
        if (m_good.count(baseName) && engine::FileSystem::entryExists(path))
            engine::FileSystem::keepCopy(path, backupPathOf(baseName));
        saved = GF_saveTableToFile(record, recordName, path);
    }
    if (saved) {
        m_good.emplace(baseName);
        if (const auto it = m_pending.find(baseName); it != m_pending.end()) m_pending.erase(it);
    } else {
        // A later failure replaces the earlier record, so a retry writes the newest state.
        m_pending[std::string(baseName)] = Pending{std::string(recordName), record};
    }
    return saved;
}

std::vector<std::string> FolderSaveStore::retryFailedSaves() {
    std::vector<std::string> unsaved;
    const auto pending = m_pending;  // save() changes the map
    for (const auto& [baseName, p] : pending) {
        // save drops the entry on success and stores it again on failure, so the names reported
        // here remain pending.
        if (save(baseName, p.recordName, p.record))
            engine::logInfo("saved ", pathOf(baseName), " on the second try");
        else
            unsaved.push_back(SaveCodec::saveFileName(baseName) + " (" + p.recordName + ")");
    }
    return unsaved;
}
