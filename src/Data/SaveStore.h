// Where the data owners keep their records: one save file per owner, named by its base name
// ("pNormalLayer", "StageInfo", ...). The game uses FolderSaveStore over the writable folder; tests
// wrap it to count the writes each operation makes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SaveValue.h"

class SaveStore {
public:
    virtual ~SaveStore() = default;
    /// True when the owner's save file is there.
    virtual bool exists(std::string_view baseName) const = 0;
    /// The record in the save file, or nil when it is missing or unreadable.
    virtual SaveValue load(std::string_view baseName, std::string_view recordName) = 0;
    /// Writes the record whole; false (with a log line) when it could not be written.
    virtual bool save(std::string_view baseName, std::string_view recordName, const SaveValue& record) = 0;
    /// Tries again every save that failed and was not made good since; answers what is still not
    /// stored, one line per file. A store whose saves never fail answers nothing.
    virtual std::vector<std::string> retryFailedSaves() { return {}; }
};
