/*
 * Turns a save record into table-literal text and back, and wraps that text in XXTEA for the files
 * on disk. Writing runs serialize, then encipher, then an atomic file replace; reading runs a
 * size-capped file read, then decode, which tries the plain form before the enciphered one, then
 * the Reader. Inside the codec the writers report trouble by throwing SaveCodecError, while the
 * reading side answers nil with a reason text. The GF_ functions at the end turn either kind of
 * failure into a log line and a false or nil result. Writer and Reader must change together, since
 * each escape, separator and depth count written here has to be one the Reader accepts.
 */
#include "SaveCodec.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "Logging.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Xxtea.h"

namespace {

// The cipher adds one length word and up to three padding bytes; the text must leave room for them.
constexpr size_t kCipherOverhead = 8;
constexpr size_t kMaxTextBytes = Settings::kMaxSaveFileBytes - kCipherOverhead;

// Runs on the finished text, before it is enciphered or written. readFile and decode refuse
// anything above the cap, so a longer text would produce a file that could never be loaded again.
// The plain form has no cipher overhead but is held to the same limit.
void checkSize(const std::string& text) {
    if (text.size() > kMaxTextBytes)
        throw SaveCodecError("cannot serialize a record of " + std::to_string(text.size()) +
                             " bytes: save files are capped at " + std::to_string(Settings::kMaxSaveFileBytes));
}

void appendString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                // Writes a backslash followed by a real line break, not the letter n. readString
                // takes both spellings back as one newline.
                out += "\\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\0':
                // All three digits are needed: the reader takes up to three digits after a
                // backslash, so a shorter escape would swallow digits that follow in the text. A
                // zero byte followed by '5' is written \0005 and reads back as byte 0, then '5'.
                out += "\\000";
                break;
            default:
                // Every other byte goes out as it is, including tabs and bytes above 127; the
                // reader copies unescaped bytes the same way.
                out += c;
        }
    }
    out += '"';
}

// Also writes table keys, which callers pass through toValue(). Nil lands in the default branch
// and throws, so a nil anywhere in a record fails the whole save instead of leaving a gap.
void appendScalar(std::string& out, const SaveValue& v) {
    switch (v.kind()) {
        case SaveValue::Kind::Boolean:
            out += v.boolOr(false) ? "true" : "false";
            return;
        case SaveValue::Kind::Number:
            out += SaveCodec::formatNumber(v.numberOr(0));
            return;
        case SaveValue::Kind::String:
            appendString(out, v.stringOr(""));
            return;
        default:
            throw SaveCodecError("cannot serialize a " + std::string(v.kindName()));
    }
}

// Counts the outermost table as level 1, as the Reader does, so a record that passes here is not
// refused for its depth when it is read back. It also bounds the recursion of the two append
// functions.
void checkDepth(int depth) {
    if (depth > Settings::kMaxSaveDepth)
        throw SaveCodecError("cannot serialize a table nested deeper than " + std::to_string(Settings::kMaxSaveDepth) +
                             " levels");
}

// Recursive writer of the enciphered form. Each key is bracketed, numbers and booleans included,
// so reading does not depend on the order of entries: a table with 1 → 5 becomes `{`, `[1]=5,` and
// `}` on three lines. A value that is no table is written alone, without braces.
void appendRecord(std::string& out, const SaveValue& v, int depth) {
    const SaveTable* table = v.table();
    if (!table) {
        appendScalar(out, v);
        return;
    }
    checkDepth(depth);
    out += "{\n";
    for (const auto& [key, value] : *table) {
        out += '[';
        appendScalar(out, key.toValue());
        out += "]=";
        appendRecord(out, value, depth + 1);
        // The comma follows the last entry too; readTable allows a closing brace straight after a
        // separator.
        out += ",\n";
    }
    out += '}';
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// A key the reader takes back as a bare name: an identifier that is not a word of the grammar.
bool isBareName(std::string_view s) {
    // `true` and `false` are refused because readEntry takes those words as boolean list values;
    // as bare keys they would not read back as names.
    if (s.empty() || !isNameStart(s[0]) || s == "true" || s == "false") return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

// Recursive writer of the readable form: identifier keys stand bare, as in ` name = 5`, and an
// entry with a number key is written as its value alone, which readEntry numbers by position from
// 1.
void appendPlain(std::string& out, const SaveValue& v, int depth) {
    const SaveTable* table = v.table();
    if (!table) {
        appendScalar(out, v);
        return;
    }
    checkDepth(depth);
    out += "{\n";
    for (const auto& [key, value] : *table) {
        if (key.isString() && isBareName(key.asString())) {
            out += ' ';
            out += key.asString();
            out += " = ";
        } else if (!key.isNumber()) {
            // Keys that are no identifier keep their bracket form, so the file still reads back.
            out += " [";
            appendScalar(out, key.toValue());
            out += "] = ";
        }
        appendPlain(out, value, depth + 1);
        out += ",\n";
    }
    // A nested table therefore ends in a brace, a line break and then the comma of its entry; the
    // reader skips white space before it looks for the separator.
    out += "}\n";
}

// What a value costs in memory while a record is read, roughly: a table entry is its key and value
// in the entry list (which may hold twice its size while it grows) and a node of the key index. Two
// bytes of text ("1,") make an entry, so without a budget a 4 MiB file could take half a gigabyte.
constexpr size_t kEntryCost = 2 * sizeof(SaveTable::Entry) + sizeof(SaveKey) + sizeof(size_t) + 48;
// Charged once for each opening brace, so a text made of many empty tables uses up the budget too.
constexpr size_t kTableCost = sizeof(SaveTable) + 64;

// Recursive-descent reader of the record grammar. It builds values only; nothing in the text can
// make it do anything else, and it gives up at the first fault — also when the values it builds
// would pass its memory budget (SaveCodec::kReadMemoryFactor times the text, plus a little).
class Reader {
public:
    // Only a view of the text is kept, so the text must outlive the Reader. The budget grows with
    // the text: 1,000 bytes of input allow 8 × 1,000 + 1,048,576 = 1,056,576 bytes of values.
    explicit Reader(std::string_view text)
        : m_s(text), m_budget(SaveCodec::kReadMemoryFactor * text.size() + SaveCodec::kReadMemorySlack) {}

    // Nil is an unambiguous sign of failure here, because no text in the grammar produces a nil
    // value. Empty or blank text fails as well, and so does a good value with anything but white
    // space after it.
    SaveValue readAll() {
        SaveValue v;
        skipSpace();
        if (!readValue(v, 0)) return SaveValue();
        skipSpace();
        if (m_pos != m_s.size()) {
            fail("unexpected text after the record");
            return SaveValue();
        }
        return v;
    }

    const std::string& error() const { return m_error; }

private:
    // Returns false so that callers can write `return fail(...)`. The first message is kept and
    // later ones are dropped, so the reported byte stays the place where reading first went wrong.
    bool fail(std::string_view what) {
        if (m_error.empty()) m_error = std::string(what) + " at byte " + std::to_string(m_pos);
        return false;
    }

    // The budget is only ever spent, never given back: an entry later replaced by one with the
    // same key still counts. The comparison comes before the subtraction because m_budget is
    // unsigned and would wrap around.
    bool charge(size_t bytes) {
        if (bytes > m_budget) return fail("the record would take more memory than a save file of its size may");
        m_budget -= bytes;
        return true;
    }

    bool atEnd() const { return m_pos >= m_s.size(); }
    // Gives a zero byte at the end of the text, so callers can test for a character without a
    // bounds check. A real zero byte looks the same, which is why atEnd() decides where the
    // difference matters.
    char peek() const { return atEnd() ? '\0' : m_s[m_pos]; }

    void skipSpace() {
        while (!atEnd()) {
            const char c = m_s[m_pos];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++m_pos;
        }
    }

    // Chooses the kind of value from its first character and sets `out` only on success. `depth`
    // is the number of tables already open around the value, so a table found here is one level
    // deeper.
    bool readValue(SaveValue& out, int depth) {
        if (atEnd()) return fail("the text ends where a value belongs");
        const char c = peek();
        if (c == '{') {
            if (!charge(kTableCost)) return false;
            SaveTable t;
            if (!readTable(t, depth + 1)) return false;
            out = SaveValue(std::move(t));
            return true;
        }
        if (c == '"') {
            std::string s;
            // The charge follows the reading because the length is not known earlier; until then
            // the string can be no longer than the text itself.
            if (!readString(s) || !charge(s.size())) return false;
            out = SaveValue(std::move(s));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            double d = 0;
            if (!readNumber(d)) return false;
            out = SaveValue(d);
            return true;
        }
        if (isNameStart(c)) {
            const std::string_view word = readName();
            if (word == "true" || word == "false") {
                out = SaveValue(word == "true");
                return true;
            }
            return fail("unknown word");
        }
        return fail("unexpected character");
    }

    std::string_view readName() {
        const size_t start = m_pos;
        while (!atEnd() && isNameChar(m_s[m_pos]))
            ++m_pos;
        return m_s.substr(start, m_pos - start);
    }

    bool readDigits() {
        const size_t start = m_pos;
        while (!atEnd() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // Walks the number by hand first to find its end and to enforce the shape: digits are required
    // before the point, after it and in an exponent. So `-0.5` and `1e-05` pass, while `5.` and
    // `.5` do not.
    bool readNumber(double& out) {
        const size_t start = m_pos;
        if (peek() == '-') ++m_pos;
        if (!readDigits()) return fail("a number needs digits");
        if (peek() == '.') {
            ++m_pos;
            if (!readDigits()) return fail("a number needs digits after its point");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-') ++m_pos;
            if (!readDigits()) return fail("a number needs digits in its exponent");
        }
        // from_chars reads the same grammar, and never looks at the process locale.
        const char* first = m_s.data() + start;
        const char* last = m_s.data() + m_pos;
        const auto result = std::from_chars(first, last, out, std::chars_format::general);
        // The shape is already checked, so what is left to catch is a magnitude a double cannot
        // hold, such as 1e999.
        if (result.ec != std::errc() || result.ptr != last) return fail("a number out of range");
        return true;
    }

    // Appends the unescaped bytes to `out` and leaves the position just after the closing quote.
    // The caller has already seen the opening quote. Line breaks without a backslash are accepted
    // as ordinary characters.
    bool readString(std::string& out) {
        ++m_pos;  // opening quote
        while (true) {
            if (atEnd()) return fail("a string is not closed");
            const char c = m_s[m_pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return fail("a string ends inside an escape");
            const char e = m_s[m_pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '\n':
                    out += '\n';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default: {
                    if (e < '0' || e > '9') {
                        // Steps back so that the error names the byte of the unknown character,
                        // not the one after it.
                        --m_pos;
                        return fail("an unknown escape");
                    }
                    // The digits are decimal, one to three of them: \10 gives 1 × 10 + 0 = 10, a
                    // newline, and \300 gives 300, which is refused because it does not fit in a
                    // byte.
                    int code = e - '0';
                    for (int i = 0; i < 2 && !atEnd() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9'; ++i)
                        code = code * 10 + (m_s[m_pos++] - '0');
                    if (code > 255) return fail("an escaped byte above 255");
                    out += static_cast<char>(code);
                }
            }
        }
    }

    // Reads any value and then accepts only the scalar kinds. A table is parsed in full before it
    // is refused, so it is still subject to the depth and memory limits.
    bool readKey(SaveKey& key, int depth) {
        SaveValue v;
        if (!readValue(v, depth)) return false;
        switch (v.kind()) {
            case SaveValue::Kind::Boolean:
                key = SaveKey::boolean(v.boolOr(false));
                return true;
            case SaveValue::Kind::Number:
                key = SaveKey(v.numberOr(0));
                return true;
            case SaveValue::Kind::String:
                key = SaveKey(v.stringOr(""));
                return true;
            default:
                return fail("a table cannot be a key");
        }
    }

    bool readTable(SaveTable& out, int depth) {
        // Checked before anything inside the table is read, so hostile or damaged text cannot
        // drive the recursion past the limit.
        if (depth > Settings::kMaxSaveDepth) return fail("tables nested too deep");
        ++m_pos;  // opening brace
        // The key for the next entry without one. Each table counts for itself, and entries with a
        // key do not advance it: `{10, [5]=20, 30}` gives 1 → 10, 5 → 20 and 2 → 30.
        double nextPosition = 1;
        while (true) {
            skipSpace();
            if (atEnd()) return fail("a table is not closed");
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            if (!readEntry(out, nextPosition, depth)) return false;
            skipSpace();
            if (peek() == ',' || peek() == ';') {
                ++m_pos;
                continue;
            }
            // The brace is left in place for the top of the loop, which is the one spot that
            // consumes it. Entries with no separator between them fail just below.
            if (peek() == '}') continue;
            return fail(atEnd() ? "a table is not closed" : "expected a separator or the end of the table");
        }
    }

    // Reads one of three forms: `[key] = value`, `name = value`, or a value alone that takes the
    // next position. The entry is charged before it is read, so a flood of tiny entries stops as
    // soon as the budget runs out.
    bool readEntry(SaveTable& out, double& nextPosition, int depth) {
        if (!charge(kEntryCost)) return false;
        SaveKey key(0);
        SaveValue value;
        if (peek() == '[') {
            ++m_pos;
            skipSpace();
            if (!readKey(key, depth)) return false;
            skipSpace();
            if (peek() != ']') return fail("expected ']'");
            ++m_pos;
            skipSpace();
            if (peek() != '=') return fail("expected '='");
            ++m_pos;
            skipSpace();
            if (!readValue(value, depth)) return false;
        } else if (isNameStart(peek())) {
            const size_t start = m_pos;
            const std::string_view name = readName();
            if (name == "true" || name == "false") {
                // A boolean standing alone: a list value.
                m_pos = start;
                if (!readValue(value, depth)) return false;
                key = SaveKey(nextPosition++);
            } else {
                skipSpace();
                if (peek() != '=') return fail("expected '=' after a name");
                ++m_pos;
                skipSpace();
                if (!readValue(value, depth)) return false;
                key = SaveKey(std::string(name));
            }
        } else {
            if (!readValue(value, depth)) return false;
            key = SaveKey(nextPosition++);
        }
        out.set(key, std::move(value));  // a later entry of the same key wins
        return true;
    }

    std::string_view m_s;
    size_t m_pos = 0;
    size_t m_budget;
    std::string m_error;
};

void setWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

// Shared by values and keys. Fourteen digits hide the usual rounding noise, so 0.1 + 0.2 is
// written as 0.3, but they also round longer numbers: an integer with more than 14 significant
// digits does not come back exactly.
std::string SaveCodec::formatNumber(double value) {
    if (!std::isfinite(value))
        throw SaveCodecError("cannot serialize a number that is not finite (" + logging_detail::numberText(value) +
                             ")");
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
    // to_chars writes no terminating zero, so the end comes from result.ptr. The longest output,
    // such as -1.2345678901234e-308, has 21 characters and fits the buffer easily.
    return std::string(buf, result.ptr);
}

std::string SaveCodec::serialize(const SaveValue& record) {
    std::string out;
    appendRecord(out, record, 1);
    checkSize(out);
    return out;
}

// The record name is written as given, without quoting or checks. decode later searches the file
// for this same name to recognise the plain form, so the reader must be given the name that was
// used here.
std::string SaveCodec::serializePlain(const SaveValue& record, std::string_view recordName) {
    if (recordName.empty()) throw SaveCodecError("saveVarToFile function need varName");
    std::string out(recordName);
    out += " = ";
    appendPlain(out, record, 1);
    checkSize(out);
    return out;
}

SaveValue SaveCodec::parse(std::string_view text, std::string* why) {
    Reader reader(text);
    SaveValue v = reader.readAll();
    if (v.isNil()) setWhy(why, reader.error());
    return v;
}

std::string SaveCodec::encode(const SaveValue& record, std::string_view key) {
    return engine::Xxtea::encrypt(serialize(record), key);
}

// Tries the plain form first, then the cipher. `why` is filled only when both fail, so a failed
// plain attempt leaves no message behind if deciphering then works.
SaveValue SaveCodec::decode(std::string_view fileBytes, std::string_view recordName, std::string_view key,
                            std::string* why) {
    if (fileBytes.size() > Settings::kMaxSaveFileBytes) {
        setWhy(why, "larger than the save-file cap");
        return SaveValue();
    }
    std::string plainWhy;
    if (!recordName.empty() && fileBytes.find(recordName) != std::string_view::npos) {
        const size_t brace = fileBytes.find('{');
        if (brace == std::string_view::npos) {
            plainWhy = "a plain record without a table";
        } else {
            // Parsing starts at the first brace, which skips the `name = ` prefix that is not part
            // of the reading grammar.
            SaveValue v = parse(fileBytes.substr(brace), &plainWhy);
            if (!v.isNil()) return v;
        }
        // Enciphered bytes may hold the name by chance; such a file still reads as what it is.
    }
    const std::optional<std::string> text = engine::Xxtea::decrypt(fileBytes, key);
    if (!text || text->empty()) {
        // When the bytes looked like a plain record, the fault found there is reported, since it
        // tells more than a failed decipherment.
        setWhy(why, plainWhy.empty() ? "does not decipher under the save-file key" : plainWhy);
        return SaveValue();
    }
    std::string parseWhy;
    SaveValue v = parse(*text, &parseWhy);
    if (v.isNil()) setWhy(why, "deciphered text does not parse: " + parseWhy);
    return v;
}

SaveFileRead SaveCodec::readFile(const std::string& fullPath, std::string_view recordName, std::string_view key) {
    SaveFileRead r;
    engine::FileRead bytes = engine::FileSystem::readRegularFile(fullPath, Settings::kMaxSaveFileBytes);
    if (bytes.status == engine::FileRead::Status::Missing) return r;
    // Set before the checks, so each early return below reports Bad; only a fully read table turns
    // it into Ok. Missing is the default and is left alone by the return above.
    r.status = SaveFileRead::Status::Bad;
    if (!bytes.ok()) {
        r.why = bytes.why;
        return r;
    }
    SaveValue v = decode(bytes.bytes, recordName, key, &r.why);
    if (v.isNil()) {
        if (r.why.empty()) r.why = "empty";
        return r;
    }
    // The grammar allows a lone scalar, so an enciphered text of just `5` parses; callers are
    // promised a table, and this is where that is enforced.
    if (!v.isTable()) {
        r.why = "it holds a " + std::string(v.kindName()) + ", not a record";
        return r;
    }
    r.status = SaveFileRead::Status::Ok;
    r.record = std::move(v);
    return r;
}

// The folder and the name are joined with nothing between them, so writableDir() has to end in a
// separator. A path that contains a '/' anywhere is used unchanged.
std::string SaveCodec::resolvePath(std::string_view path) {
    if (path.find('/') != std::string_view::npos) return std::string(path);
    return engine::FileSystem::writableDir() + std::string(path);
}

std::string SaveCodec::saveFileName(std::string_view baseName) {
    return std::string(baseName) + std::string(Settings::kSaveFileExtension);
}

bool GF_saveTableToFile(const SaveValue& record, std::string_view /*recordName*/, const std::string& path) {
    return GF_saveTableToFileForString(record, path);
}

bool GF_saveTableToFileForString(const SaveValue& record, const std::string& path) {
    const std::string full = SaveCodec::resolvePath(path);
    std::string bytes;
    try {
        // The bytes are built completely before any file is opened, so a record that cannot be
        // serialized fails while the old file is still untouched.
        bytes = SaveCodec::encode(record);
    } catch (const std::exception& e) {
        // The file is not touched: the last good save stays, the record stays in memory.
        engine::logError("save ", full, " failed: ", e.what());
        return false;
    }
    if (!engine::FileSystem::writeFileAtomic(full, bytes)) {
        engine::logError("save ", full, " failed: the file could not be replaced; the previous save is kept");
        return false;
    }
    return true;
}

SaveValue GF_getTableFromFile(const std::string& fileName, std::string_view recordName) {
    const std::string full = SaveCodec::resolvePath(fileName);
    SaveFileRead r = SaveCodec::readFile(full, recordName);
    // A missing file is the first run, not a fault.
    if (r.status == SaveFileRead::Status::Bad)
        engine::logWarning("save file ", full, " is unreadable (", r.why, "); keeping the defaults");
    // For a missing or bad file the record was never set and is nil, which callers take as the
    // sign to keep their defaults. The move is spelled out because a member of a local object is
    // otherwise copied on return.
    return std::move(r.record);
}

bool GF_saveTableToFiles(const SaveValue& record, std::string_view recordName, const std::string& path) {
    const std::string full = SaveCodec::resolvePath(path);
    // Caught here as well as in serializePlain, so an empty name is logged without the GF_trace
    // call that other serialization failures make.
    if (recordName.empty()) {
        engine::logError("plain save ", full, " failed: saveVarToFile function need varName");
        return false;
    }
    std::string text;
    try {
        text = SaveCodec::serializePlain(record, recordName);
    } catch (const SaveCodecError& e) {
        GF_trace("error_when_serialize");
        engine::logError("plain save ", full, " failed: ", e.what());
        return false;
    }
    if (!engine::FileSystem::writeFileAtomic(full, text)) {
        engine::logError("plain save ", full, " failed: the file could not be replaced; the previous one is kept");
        return false;
    }
    return true;
}
