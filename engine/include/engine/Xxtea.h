// XXTEA ("corrected block TEA", Wheeler & Needham): the save files' cipher.
//
// Byte-string framing: the bytes are read as little-endian 32-bit words, the last word padded with
// zero bytes, and one more word holding the byte length is appended before enciphering. An empty
// input gets one zero word, so every ciphertext is at least 8 bytes and a multiple of 4 long.
// Decryption checks the size, the stored length and the zero padding, and answers nothing on any
// mismatch (a truncated file, another key, garbage): it never reads outside its input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Xxtea {
public:
    using Key = std::array<uint32_t, 4>;

    /// The 128-bit key from bytes: little-endian words, shorter keys padded with zero bytes,
    /// longer ones cut at 16 bytes.
    static Key keyFromBytes(std::string_view key);
    /// Enciphers n words in place (the raw cipher); n below 2 is left unchanged.
    static void encryptWords(uint32_t* v, size_t n, const Key& key);
    /// Deciphers n words in place; n below 2 is left unchanged.
    static void decryptWords(uint32_t* v, size_t n, const Key& key);
    /// Enciphers a byte string with the framing above.
    static std::string encrypt(std::string_view data, std::string_view key);
    /// Deciphers what encrypt produced; nothing when the input does not decipher under this key.
    static std::optional<std::string> decrypt(std::string_view data, std::string_view key);
};

}  // namespace engine
