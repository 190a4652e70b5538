// The save files of the data owners, enciphered by the save codec, in one folder.
#pragma once

#include <string>

#include "SaveStore.h"

class FolderSaveStore : public SaveStore {
public:
    /// Keeps the files in `folder` (a trailing "/" is added when missing).
    explicit FolderSaveStore(std::string folder);

    /// The folder, with its trailing "/".
    const std::string& folder() const { return m_folder; }
    /// The full path of an owner's save file.
    std::string pathOf(std::string_view baseName) const;

    bool exists(std::string_view baseName) const override;
    SaveValue load(std::string_view baseName, std::string_view recordName) override;
    bool save(std::string_view baseName, std::string_view recordName, const SaveValue& record) override;

private:
    std::string m_folder;
};
