// The save files of the data owners, enciphered by the save codec, in one folder.
//
// Nothing the player had is ever overwritten unseen: a file that is there but cannot be read (no
// permission, a FIFO or a folder in its place, damaged, another key) is renamed aside to
// `<file>.bad` (the last few kept) with a warning, and the owner starts from the backup — the
// previous good file, which every save keeps as `<file>.bak` — or, without one, from its defaults.
// A save that fails is remembered, so the game can try it again when it exits and say what is
// still not stored.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SaveStore.h"

class FolderSaveStore : public SaveStore {
public:
    /// Keeps the files in `folder` (a trailing "/" is added when missing).
    explicit FolderSaveStore(std::string folder);

    /// The folder, with its trailing "/".
    const std::string& folder() const { return m_folder; }
    /// The full path of an owner's save file.
    std::string pathOf(std::string_view baseName) const;
    /// Its backup, the previous good file.
    std::string backupPathOf(std::string_view baseName) const;
    /// Where the n-th newest unreadable copy is kept (0: `<file>.bad`, 1: `<file>.bad.1`, ...).
    std::string badPathOf(std::string_view baseName, int n = 0) const;

    /// True when the save file or its backup is there (in any form: a folder or a FIFO counts, so
    /// the loader sees it and keeps it aside).
    bool exists(std::string_view baseName) const override;
    /// The record of the save file; else, with a warning, that of its backup; else nil.
    SaveValue load(std::string_view baseName, std::string_view recordName) override;
    bool save(std::string_view baseName, std::string_view recordName, const SaveValue& record) override;

    /// Saves again what failed to save and was not saved since; answers what is still not stored,
    /// one line each ("pNormalLayer.sav (playInfo)").
    std::vector<std::string> retryFailedSaves() override;
    /// True while a save of the file failed and none succeeded since.
    bool isPending(std::string_view baseName) const { return m_pending.find(baseName) != m_pending.end(); }

private:
    /// Renames an unreadable file aside, shifting the older copies; false when it could not.
    bool keepAside(std::string_view baseName, const std::string& path);

    struct Pending {
        std::string recordName;
        SaveValue record;
    };

    std::string m_folder;
    /// Save files known to hold a good record (read or written by this store): only those become
    /// the backup, so a damaged file never replaces a good backup.
    std::set<std::string, std::less<>> m_good;
    /// Files that could be neither read nor kept aside: never written over.
    std::set<std::string, std::less<>> m_protected;
    std::map<std::string, Pending, std::less<>> m_pending;
};
