/*
 * Maps a base name to a file in one folder and passes loading and saving on to the codec
 * functions, holding no record data itself.
 */
#include "FolderSaveStore.h"

#include <utility>

#include "Logging.h"
#include "SaveCodec.h"

FolderSaveStore::FolderSaveStore(std::string folder) : m_folder(std::move(folder)) {
    // The empty test comes first because back() needs at least one character; an empty folder
    // becomes "/".
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
}

std::string FolderSaveStore::pathOf(std::string_view baseName) const {
    return m_folder + SaveCodec::saveFileName(baseName);
}

bool FolderSaveStore::exists(std::string_view baseName) const { return GF_file_exists(pathOf(baseName)); }

SaveValue FolderSaveStore::load(std::string_view baseName, std::string_view recordName) {
    return GF_getTableFromFile(pathOf(baseName), recordName);
}

bool FolderSaveStore::save(std::string_view baseName, std::string_view recordName, const SaveValue& record) {
    return GF_saveTableToFile(record, recordName, pathOf(baseName));
}
