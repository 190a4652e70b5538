/*
 * Enciphers byte strings with XXTEA, treating the whole message as one block of little-endian
 * 32-bit words. encrypt packs the bytes into words, adds a last word with the byte length and
 * mixes them all in place; decrypt reverses the mixing and uses that length to cut off the
 * padding. Both build the key with keyFromBytes, and the two word routines must stay exact mirrors
 * of each other.
 */
#include "engine/Xxtea.h"

#include <vector>

namespace engine {

namespace {

constexpr uint32_t kDelta = 0x9e3779b9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const Xxtea::Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

uint32_t readWord(const unsigned char* b) {
    // Each byte is widened to unsigned before its shift, so the top byte cannot overflow a signed
    // int; the bytes 1, 2, 0, 0 read as 513.
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void writeWord(char* out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((w >> (8 * i)) & 0xffu);
}

}  // namespace

Xxtea::Key Xxtea::keyFromBytes(std::string_view key) {
    // Shorter keys are filled up with zero bytes; bytes past the sixteenth are ignored.
    unsigned char bytes[16] = {};
    for (size_t i = 0; i < key.size() && i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(key[i]);
    Key k{};
    for (size_t i = 0; i < 4; ++i)
        k[i] = readWord(bytes + 4 * i);
    return k;
}

void Xxtea::encryptWords(uint32_t* v, size_t n, const Key& key) {
    if (n < 2) return;
    // Short blocks get more rounds: 2 words give 32, 13 give 10, and 53 or more give 6.
    uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, key);
        }
        const uint32_t y = v[0];
        // The loop has left p at n - 1, and the last word takes the already changed v[0] as its
        // neighbour.
        z = v[n - 1] += mx(sum, y, z, p, e, key);
    } while (--rounds);
}

void Xxtea::decryptWords(uint32_t* v, size_t n, const Key& key) {
    if (n < 2) return;
    const uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
    // Starts at the sum encryption ended with, modulo 2^32. kDelta is odd, so stepping down
    // reaches 0 after exactly this many rounds and not before.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    do {
        const uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, key);
        }
        const uint32_t z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, key);
        sum -= kDelta;
    } while (sum != 0);
}

std::string Xxtea::encrypt(std::string_view data, std::string_view key) {
    // At least one data word, so that even the empty string makes a two-word block.
    const size_t dataWords = data.empty() ? 1 : (data.size() + 3) / 4;
    // Five bytes need two data words plus the length word, so they come out as 12 bytes.
    std::vector<uint32_t> v(dataWords + 1, 0);
    for (size_t i = 0; i < data.size(); ++i)
        v[i / 4] |= uint32_t{static_cast<unsigned char>(data[i])} << (8 * (i % 4));
    v.back() = static_cast<uint32_t>(data.size());
    encryptWords(v.data(), v.size(), keyFromBytes(key));
    std::string out(v.size() * 4, '\0');
    for (size_t i = 0; i < v.size(); ++i)
        writeWord(out.data() + 4 * i, v[i]);
    return out;
}

std::optional<std::string> Xxtea::decrypt(std::string_view data, std::string_view key) {
    if (data.size() < 8 || data.size() % 4 != 0 || data.size() / 4 > UINT32_MAX) return std::nullopt;
    const size_t n = data.size() / 4;
    std::vector<uint32_t> v(n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t i = 0; i < n; ++i)
        v[i] = readWord(bytes + 4 * i);
    decryptWords(v.data(), n, keyFromBytes(key));

    // The stored length must end inside the last data word, and the padding after it must be zero:
    // a wrong key or a cut file fails here instead of giving garbage text.
    const size_t length = v[n - 1];
    const size_t capacity = 4 * (n - 1);
    // With three words the length must be 5 to 8; with two it may be 0 to 4, since empty data also
    // takes one data word.
    const size_t minimum = n == 2 ? 0 : capacity - 3;
    if (length > capacity || length < minimum) return std::nullopt;
    for (size_t i = length; i < capacity; ++i)
        if ((v[i / 4] >> (8 * (i % 4))) & 0xffu) return std::nullopt;

    std::string out(length, '\0');
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>((v[i / 4] >> (8 * (i % 4))) & 0xffu);
    return out;
}

}  // namespace engine
