// The save-file codec: a record becomes a table-literal text (docs/save-format.md), enciphered whole
// with XXTEA under the save-file key, and written as one file in the writable folder; reading turns
// such a file (or the plain, unenciphered form of the same text) back into a record.
//
// The reader only parses, never executes, caps the file size and the nesting depth, and answers nil
// for anything it cannot read whole. A failed save logs, answers false and leaves the last good file
// as it was; nothing here throws out to a caller of the GF_ functions.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "SaveValue.h"
#include "Settings.h"

/// Why a record could not be turned into text ("cannot serialize a nil", ...).
class SaveCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What reading a save file gave: a record, nothing there, or a file that is there but gives no
/// record (`why` says why: not a regular file, no permission, damaged, another key, not a table).
struct SaveFileRead {
    enum class Status { Ok, Missing, Bad };
    Status status = Status::Missing;
    SaveValue record;  ///< a table when Ok
    std::string why;
};

class SaveCodec {
public:
    /// A number in 14 significant digits, general notation, with a '.' whatever the process locale:
    /// 5, -200, 0.5, 1e-05, 1e+14, 1700000000. Throws SaveCodecError for NaN and infinities.
    static std::string formatNumber(double value);

    /// The record text of a value. Throws SaveCodecError for nil, non-finite numbers, tables nested
    /// deeper than Settings::kMaxSaveDepth, and texts longer than the save-file cap.
    static std::string serialize(const SaveValue& record);
    /// The plain form: `recordName = ` and the record in the plain table form. Throws SaveCodecError
    /// as serialize() does, and "saveVarToFile function need varName" for an empty record name.
    static std::string serializePlain(const SaveValue& record, std::string_view recordName);

    /// The reader's memory is bounded: what it builds from a text of n bytes may take about
    /// kReadMemoryFactor × n + kReadMemorySlack bytes; a text whose values would take more (millions
    /// of tiny entries) does not parse.
    static constexpr size_t kReadMemoryFactor = 8;
    static constexpr size_t kReadMemorySlack = size_t{1} << 20;

    /// One value of the reading grammar followed only by white space; nil when the text does not
    /// parse (then `why`, when given, says where and why).
    static SaveValue parse(std::string_view text, std::string* why = nullptr);

    /// The bytes of a save file for a record: its text enciphered under `key`. Throws SaveCodecError.
    static std::string encode(const SaveValue& record, std::string_view key = Settings::kSaveFileKey);
    /// The record held by a save file's bytes: the plain form when the bytes contain `recordName`,
    /// else the enciphered form under `key`. Nil when neither reads (`why` says why).
    static SaveValue decode(std::string_view fileBytes, std::string_view recordName,
                            std::string_view key = Settings::kSaveFileKey, std::string* why = nullptr);

    /// Reads the save file at `fullPath` (a regular file only; opening never waits) without logging.
    static SaveFileRead readFile(const std::string& fullPath, std::string_view recordName,
                                 std::string_view key = Settings::kSaveFileKey);

    /// A path as the GF_ functions take it: one with no '/' is a file name in the writable folder.
    static std::string resolvePath(std::string_view path);
    /// A save file's name from its base name ("pNormalLayer" -> "pNormalLayer.sav").
    static std::string saveFileName(std::string_view baseName);
};

/// Saves the record enciphered to `path` (the record name is not used). False, with a log line, when
/// the record cannot be written or the file cannot be replaced; the previous file then stays whole.
bool GF_saveTableToFile(const SaveValue& record, std::string_view recordName, const std::string& path);
/// The writer behind GF_saveTableToFile; a path with no '/' is taken in the writable folder.
bool GF_saveTableToFileForString(const SaveValue& record, const std::string& path);
/// The record in a save file, or nil: missing, unreadable, too large, damaged, another key, or not a
/// table. A file name with no '/' is taken in the writable folder.
SaveValue GF_getTableFromFile(const std::string& fileName, std::string_view recordName);
/// The plain writer (nothing in the game calls it): `recordName = ` and the plain table form.
bool GF_saveTableToFiles(const SaveValue& record, std::string_view recordName, const std::string& path);
