// Xxtea: the raw block cipher against an independent reference, the byte-string framing, and the
// refusal of anything that is not our ciphertext under this key.
//
// The raw cipher is pinned to the widely published known-answer vectors of the corrected block TEA
// and checked against a second, straightforward implementation written from its published
// pseudo-code (every word updated in turn with its two neighbours, 6 + 52/n rounds, delta 0x9e3779b9).
#include "engine/Xxtea.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Random.h"

namespace engine {
namespace {

uint32_t referenceMix(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const Xxtea::Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Each word v[p] mixes its right neighbour (still of the previous round, except v[0] for the last
// word) and its left neighbour (already of this round, except v[n-1] for the first word).
std::vector<uint32_t> referenceEncrypt(std::vector<uint32_t> v, const Xxtea::Key& k) {
    const size_t n = v.size();
    uint32_t sum = 0;
    for (size_t round = 0; round < 6 + 52 / n; ++round) {
        sum += 0x9e3779b9u;
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p)
            v[p] += referenceMix(sum, v[(p + 1) % n], v[(p + n - 1) % n], p, e, k);
    }
    return v;
}

std::vector<uint32_t> referenceDecrypt(std::vector<uint32_t> v, const Xxtea::Key& k) {
    const size_t n = v.size();
    const size_t rounds = 6 + 52 / n;
    uint32_t sum = static_cast<uint32_t>(rounds * 0x9e3779b9u);
    for (size_t round = 0; round < rounds; ++round) {
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = n; p-- > 0;)
            v[p] -= referenceMix(sum, v[(p + 1) % n], v[(p + n - 1) % n], p, e, k);
        sum -= 0x9e3779b9u;
    }
    return v;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string randomBytes(Random& r, size_t n) {
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(r.nextBelow(256));
    return s;
}

TEST(XxteaTest, KnownAnswerVectors) {
    struct Case {
        Xxtea::Key key;
        std::vector<uint32_t> plain;
        std::vector<uint32_t> cipher;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0x00000000, 0x00000000}, {0x053704ab, 0x575d8c80}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0xe6911910, 0x0c35dcda}},
        {{0x00112233, 0x44556677, 0x8899aabb, 0xccddeeff}, {0x01020304, 0x05060708}, {0x961d49fc, 0x61ff12d6}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> v = c.plain;
        Xxtea::encryptWords(v.data(), v.size(), c.key);
        EXPECT_EQ(v, c.cipher) << std::hex << c.plain[0] << " under " << c.key[0];
        Xxtea::decryptWords(v.data(), v.size(), c.key);
        EXPECT_EQ(v, c.plain);
    }
}

TEST(XxteaTest, RawCipherMatchesTheReference) {
    struct Case {
        std::vector<uint32_t> plain;
        Xxtea::Key key;
    };
    const std::vector<Case> cases = {
        {{0, 0}, {0, 0, 0, 0}},
        {{0x01234567, 0x89abcdef}, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}},
        {{1, 2, 3}, {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210}},
        {{0xdeadbeef, 0, 0xcafebabe, 7, 9}, {1, 2, 3, 4}},
        {std::vector<uint32_t>(53, 0x5a5a5a5a), {9, 8, 7, 6}},  // 52/n drops to 0: six rounds
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> v = c.plain;
        Xxtea::encryptWords(v.data(), v.size(), c.key);
        EXPECT_EQ(v, referenceEncrypt(c.plain, c.key)) << "n=" << c.plain.size();
        EXPECT_NE(v, c.plain);
        EXPECT_EQ(referenceDecrypt(v, c.key), c.plain);
        Xxtea::decryptWords(v.data(), v.size(), c.key);
        EXPECT_EQ(v, c.plain);
    }
}

TEST(XxteaTest, SingleWordIsLeftAlone) {
    uint32_t w = 42;
    Xxtea::encryptWords(&w, 1, {1, 2, 3, 4});
    Xxtea::decryptWords(&w, 0, {1, 2, 3, 4});
    EXPECT_EQ(w, 42u);
}

TEST(XxteaTest, KeyBytesAreLittleEndianPaddedAndCut) {
    EXPECT_EQ(Xxtea::keyFromBytes("abc"), (Xxtea::Key{0x00636261, 0, 0, 0}));
    EXPECT_EQ(Xxtea::keyFromBytes(""), (Xxtea::Key{0, 0, 0, 0}));
    EXPECT_EQ(Xxtea::keyFromBytes("0123456789abcdefEXTRA"), Xxtea::keyFromBytes("0123456789abcdef"));
    EXPECT_EQ(Xxtea::keyFromBytes("0123456789abcdef")[3], 0x66656463u);
    // So a seven-letter key and the same letters padded with zero bytes are one key.
    EXPECT_EQ(Xxtea::encrypt("x", "Plvnda7"), Xxtea::encrypt("x", std::string("Plvnda7\0\0", 9)));
}

TEST(XxteaTest, RoundTripsAndCiphertextSizes) {
    struct Case {
        size_t length;
        size_t cipherLength;  // data words (at least one) plus the length word
    };
    const std::vector<Case> cases = {{0, 8}, {1, 8}, {4, 8}, {5, 12}, {7, 12}, {8, 12}, {1000, 1004}};
    Random r(77);
    for (const auto& c : cases) {
        const std::string plain = randomBytes(r, c.length);
        const std::string cipher = Xxtea::encrypt(plain, "Plvnda7");
        EXPECT_EQ(cipher.size(), c.cipherLength) << c.length;
        const auto back = Xxtea::decrypt(cipher, "Plvnda7");
        ASSERT_TRUE(back.has_value()) << c.length;
        EXPECT_EQ(*back, plain) << c.length;
    }
}

TEST(XxteaTest, FrozenCiphertexts) {
    // Pinned so that a change of the framing, which would orphan every existing save, shows here.
    EXPECT_EQ(hex(Xxtea::encrypt("hello, farm", "Plvnda7")), "288d1f1bbad3a848a835d6060f33d98e");
    EXPECT_EQ(hex(Xxtea::encrypt("", "Plvnda7")), "ecf14f8806fe06f8");
}

TEST(XxteaTest, WrongKeyNeverGivesThePlainText) {
    const std::string plain = "{\n[\"playerHeart\"]=5,\n}";
    const std::string cipher = Xxtea::encrypt(plain, "Plvnda7");
    for (const char* key : {"Plvnda8", "plvnda7", "", "Plvnda7Plvnda7XX"}) {
        const auto back = Xxtea::decrypt(cipher, key);
        EXPECT_TRUE(!back || *back != plain) << key;
    }
}

TEST(XxteaTest, TruncatedOrDamagedCiphertextGivesNothing) {
    const std::string cipher = Xxtea::encrypt(std::string(100, 'q'), "k");
    for (size_t cut :
         {size_t{1}, size_t{3}, size_t{4}, size_t{8}, cipher.size() - 4, cipher.size() - 7, cipher.size()}) {
        EXPECT_FALSE(Xxtea::decrypt(cipher.substr(0, cipher.size() - cut), "k").has_value()) << "cut " << cut;
    }
    EXPECT_FALSE(Xxtea::decrypt("", "k").has_value());
    EXPECT_FALSE(Xxtea::decrypt("1234567", "k").has_value());
    std::string flipped = cipher;
    flipped[cipher.size() - 1] ^= 0x40;
    const auto back = Xxtea::decrypt(flipped, "k");
    EXPECT_TRUE(!back || *back != std::string(100, 'q'));
}

TEST(XxteaTest, StoredLengthAndPaddingAreChecked) {
    // Blocks made with the raw cipher: only a length that ends in the last data word, followed by
    // zero padding, reads back.
    const Xxtea::Key key = Xxtea::keyFromBytes("Plvnda7");
    auto decryptBlock = [&](std::vector<uint32_t> words) {
        Xxtea::encryptWords(words.data(), words.size(), key);
        std::string bytes;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>((w >> (8 * i)) & 0xff);
        return Xxtea::decrypt(bytes, "Plvnda7");
    };
    EXPECT_EQ(decryptBlock({0x00000061, 1}), std::optional<std::string>("a"));
    EXPECT_EQ(decryptBlock({0x00000000, 0}), std::optional<std::string>(""));
    EXPECT_EQ(decryptBlock({0x64636261, 0x00000065, 5}), std::optional<std::string>("abcde"));
    EXPECT_FALSE(decryptBlock({0x0000ff61, 1}).has_value());     // a non-zero byte after the end
    EXPECT_FALSE(decryptBlock({0x00000061, 5}).has_value());     // longer than the data words
    EXPECT_FALSE(decryptBlock({0x00000061, 0, 1}).has_value());  // a whole spare data word
    EXPECT_FALSE(decryptBlock({0x00000061, 0xffffffff}).has_value());
}

TEST(XxteaTest, GarbageNeverCrashes) {
    // Random bytes of every small length: the answer is nothing or some string that fits the input;
    // under the sanitizers this also shows that nothing is read out of bounds.
    Random r(5);
    int accepted = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string junk = randomBytes(r, r.nextBelow(64));
        const auto out = Xxtea::decrypt(junk, "Plvnda7");
        if (out) {
            ++accepted;
            EXPECT_LE(out->size(), junk.size() - 4);
        }
    }
    EXPECT_LT(accepted, 20);  // the length and padding checks reject nearly all of it
}

}  // namespace
}  // namespace engine
