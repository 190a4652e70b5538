// Fuzzes the save-record reader: any bytes, as record text, as a save file and as the deciphered
// text of one. The reader must never crash, hang or read outside its input, and whatever it accepts
// must write back to a text that reads back and writes again to the very same text (numbers are
// cut to 14 digits once, then stay).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SaveCodec.h"
#include "engine/Xxtea.h"

namespace {

void checkRoundTrip(const SaveValue& v) {
    if (v.isNil()) return;
    std::string text;
    try {
        text = SaveCodec::serialize(v);
    } catch (const SaveCodecError&) {
        // Only the size cap may refuse a value the reader accepted (escapes can grow a text).
        return;
    }
    const SaveValue again = SaveCodec::parse(text);
    if (again.isNil() || SaveCodec::serialize(again) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(SaveCodec::parse(bytes));
    checkRoundTrip(SaveCodec::decode(bytes, "playInfo"));
    // The same bytes as the text inside a well-formed save file.
    checkRoundTrip(SaveCodec::decode(engine::Xxtea::encrypt(bytes, "Abcdefg"), "", "Abcdefg"));
    return 0;
}
