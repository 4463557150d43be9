/*
 * Pins down the digest, the two block ciphers, Base64 and the password verifier, using fixed
 * values, properties and a second implementation. Digest and verifier results are compared with
 * literal bytes, so a change in their output shows at once. Triple DES is instead checked block by
 * block against an EDE built here from OpenSSL's single DES. The mixing cipher is tested only for
 * its round limits and for its sensitivity to key and block bytes.
 */
#include "crypto/base64.h"
#include "crypto/keydigest.h"
#include "crypto/mixcipher.h"
#include "crypto/passwordverifier.h"
#include "crypto/tripledes.h"

// The reference DES below uses the old low-level API on purpose: it shares no code path with
// the EVP cipher the library uses.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Steps by three characters: two hex digits and a separator. The last pair needs no separator, so
// 47 characters give 16 bytes, and an empty string gives none.
Bytes fromHex(std::string_view hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(uint8_t(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Two-key EDE on one block, composed from single DES with the key halves named explicitly.
Bytes referenceEde(const Bytes &key16, const uint8_t *block)
{
    DES_cblock k1, k2, in, out;
    // The first eight key bytes serve both outer encryptions and the last eight the decryption
    // between them. Swapping the halves would give another cipher.
    std::copy(key16.begin(), key16.begin() + 8, k1);
    std::copy(key16.begin() + 8, key16.end(), k2);
    std::copy(block, block + 8, in);
    DES_key_schedule s1, s2;
    // The unchecked call accepts keys with wrong parity bits, which the test key has; the checked
    // one would reject them.
    DES_set_key_unchecked(&k1, &s1);
    DES_set_key_unchecked(&k2, &s2);
    DES_ecb_encrypt(&in, &out, &s1, DES_ENCRYPT);
    // The buffers trade places here: out holds the first result and in receives the second, which
    // the last step encrypts back into out.
    DES_ecb_encrypt(&out, &in, &s2, DES_DECRYPT);
    DES_ecb_encrypt(&in, &out, &s1, DES_ENCRYPT);
    return Bytes(out, out + 8);
}

} // namespace

TEST(KeyDigest, KnownDigests)
{
    const struct
    {
        std::string_view input;
        std::string_view digest;
    } cases[] = {
        {"abc", "2a a1 7b aa 76 a4 c4 cd 4b 73 a5 f9 34 b4 cc 1a"},
        {"", "0b d1 32 aa 83 1c 56 ac 1f 92 e6 10 84 a3 42 d2"},
        {"abcdefgh", "0c b7 4f f7 3a 8f 99 b2 1d ee 99 f6 c9 75 40 da"},
        {"0123456789abcdef", "b0 14 1f a9 01 50 30 64 28 46 39 4e fe 18 1b 3d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(KeyDigest::digest(c.input), fromHex(c.digest));
    }
}

// Each input is the other one with its own padding spelled out. They only stay apart because
// finishing always absorbs at least one byte, and a whole group after 8 or 16 input bytes.
TEST(KeyDigest, InputEndingInPaddingDoesNotCollide)
{
    const struct
    {
        std::string input;
        // A std::string built with the s suffix keeps the zero bytes; from a plain literal the
        // text would end at the first one.
        std::string withPadding;
    } cases[] = {
        {"1234567", "1234567\x01"s},
        {"12345678", "12345678\x01\0\0\0\0\0\0\0"s},
        {"123456789abcdef", "123456789abcdef\x01"s},
        {"123456789abcdefg", "123456789abcdefg\x01\0\0\0\0\0\0\0"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_NE(KeyDigest::digest(c.input), KeyDigest::digest(c.withPadding));
        // Dropping the first byte must change the digest too, so the start of the input counts as
        // well as its end.
        EXPECT_NE(KeyDigest::digest(c.input), KeyDigest::digest(c.input.substr(1)));
    }
}

TEST(KeyDigest, SplitAbsorbMatchesOneShotAndFinishResets)
{
    // Longer than the 256-byte buffer, so the write position wraps.
    std::string input;
    // 37 is odd, so the first 256 bytes are all different, and from there the sequence repeats:
    // byte 256 equals byte 0.
    for (int i = 0; i < 300; ++i)
        input.push_back(char(i * 37));
    const Bytes whole = KeyDigest::digest(input, KeyDigest::maxOutput);

    const auto *data = reinterpret_cast<const uint8_t *>(input.data());
    // One object serves every chunk size. If finish left any state behind, the second pass would
    // no longer match the one-shot digest.
    KeyDigest d;
    for (size_t chunk : {1, 3, 8, 13, 256}) {
        SCOPED_TRACE(chunk);
        // The minimum keeps the last piece inside the input: with chunks of 13, the final one
        // starts at 299 and holds a single byte.
        for (size_t off = 0; off < input.size(); off += chunk)
            d.absorb(data + off, std::min(chunk, input.size() - off));
        EXPECT_EQ(d.finish(KeyDigest::maxOutput), whole);
    }
}

TEST(KeyDigest, OutputLengthSelectsPrefix)
{
    const Bytes full = KeyDigest::digest("9172", KeyDigest::maxOutput);
    // Length 0 is valid and gives an empty digest; only lengths above maxOutput are refused, as
    // checked after the loop.
    for (size_t n : {0, 1, 16, 100, 256}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(KeyDigest::digest("9172", n), Bytes(full.begin(), full.begin() + n));
    }
    EXPECT_THROW(KeyDigest::digest("9172", KeyDigest::maxOutput + 1), std::invalid_argument);
}

TEST(MixCipher, RoundCountIsClampedToFourThroughSixteen)
{
    const std::array<uint8_t, 16> key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each call starts from a fresh block of zeros, because encryptBlock overwrites its argument.
    // Results for two round counts can thus be compared directly.
    auto encrypt = [&](int rounds) {
        std::array<uint8_t, 16> block{};
        MixCipher(key, rounds).encryptBlock(block.data());
        return block;
    };
    const struct
    {
        int rounds;
        int same;
        // A neighbouring count inside the range that must give another result. Without it, a
        // cipher that ignored the round count would pass: 3 has to act as 4, and 4 must differ
        // from 5.
        int different;
    } cases[] = {{-1, 4, 5}, {0, 4, 5}, {3, 4, 5}, {17, 16, 15}, {1000, 16, 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rounds);
        EXPECT_EQ(encrypt(c.rounds), encrypt(c.same));
        EXPECT_NE(encrypt(c.rounds), encrypt(c.different));
    }
}

TEST(MixCipher, EveryKeyAndBlockByteMatters)
{
    const std::array<uint8_t, 16> key{};
    std::array<uint8_t, 16> base{};
    MixCipher(key, 8).encryptBlock(base.data());
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        std::array<uint8_t, 16> otherKey{};
        // Sets just the top bit of one byte, leaving the other fifteen as in the base case, so a
        // failure names the byte that had no effect.
        otherKey[i] = 0x80;
        std::array<uint8_t, 16> byKey{};
        MixCipher(otherKey, 8).encryptBlock(byKey.data());
        EXPECT_NE(byKey, base);

        std::array<uint8_t, 16> byBlock{};
        byBlock[i] = 0x80;
        MixCipher(key, 8).encryptBlock(byBlock.data());
        EXPECT_NE(byBlock, base);
    }
}

TEST(TripleDes, FinalBlockRuleAndKeySplit)
{
    // Halves differ, and their parity bits are wrong on purpose: parity must be ignored.
    const Bytes key = fromHex("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff");
    const struct
    {
        std::string_view plain;
        // The block that follows the full ones. A tail of 1 to 7 bytes is filled with zeros, and
        // the last byte holds the tail's length, not the amount of padding: "48213" gets two zeros
        // and 5. With no tail, empty input included, a block of eight zeros is still added.
        std::string finalBlock;
    } cases[] = {
        {"", "\0\0\0\0\0\0\0\0"s},
        {"1234567", "1234567\x07"s},
        {"12345678", "\0\0\0\0\0\0\0\0"s},
        {"Quaderno48213", "48213\0\0\x05"s},
        {"0123456789abcdef", "\0\0\0\0\0\0\0\0"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain);
        // "Quaderno48213" has 13 bytes: one full block, then a tail of five, so 16 bytes come out.
        const size_t fullBlocks = c.plain.size() / 8;
        Bytes expectedPlain = bytesOf(c.plain.substr(0, fullBlocks * 8));
        expectedPlain.insert(expectedPlain.end(), c.finalBlock.begin(), c.finalBlock.end());

        const Bytes out = tripleDesEncrypt(key, c.plain);
        // Fatal on failure, since the loop uses offsets from out to read expectedPlain, which has
        // exactly this length.
        ASSERT_EQ(out.size(), (fullBlocks + 1) * 8);
        // Each block is compared on its own, with no chaining: equal plaintext blocks give equal
        // ciphertext blocks.
        for (size_t off = 0; off < out.size(); off += 8)
            EXPECT_EQ(Bytes(out.begin() + off, out.begin() + off + 8),
                      referenceEde(key, expectedPlain.data() + off));
    }
}

TEST(TripleDes, RejectsKeysThatAreNotSixteenBytes)
{
    // 24 bytes, the size of a three-key triple DES key, is refused as well: only the two-key form
    // is accepted.
    for (size_t size : {0, 8, 15, 17, 24}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(tripleDesEncrypt(Bytes(size, 0x42), "x"), std::invalid_argument);
    }
}

TEST(Base64, EncodesOnOneLineWithPadding)
{
    // The last case reaches the two symbols that are neither letters nor digits: fb ff bf splits
    // into the six-bit values 62, 63, 62, 63, hence "+/+/".
    const struct
    {
        Bytes input;
        std::string_view encoded;
    } cases[] = {
        {bytesOf(""), ""},
        {bytesOf("f"), "Zg=="},
        {bytesOf("fo"), "Zm8="},
        {bytesOf("foo"), "Zm9v"},
        {bytesOf("foob"), "Zm9vYg=="},
        {bytesOf("fooba"), "Zm9vYmE="},
        {bytesOf("foobar"), "Zm9vYmFy"},
        {{0xfb, 0xff, 0xbf}, "+/+/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(base64Encode(c.input), c.encoded);
    }

    // 120 bytes make 40 groups of three and so 160 characters, long enough to show the breaks that
    // encoders with 64 or 76 character lines would insert.
    const std::string longLine = base64Encode(Bytes(120, 0xa5));
    EXPECT_EQ(longLine.size(), 160u);
    EXPECT_EQ(longLine.find('\n'), std::string::npos);
}

// Stored archives hold these values; any change here means existing passwords stop working.
TEST(PasswordVerifier, StableForStoredArchives)
{
    const struct
    {
        std::string_view password;
        std::string_view verifier;
    } cases[] = {
        {"9172", "yKMypzvhg59ZaDvYtOUJPw=="},
        {"citt\xe0", "dX2IsnYgzxtc8fx9CcABXg=="},
        {"citt\xc3\xa0", "xxKZPV6/pEn96AyUTtFPyg=="},
        {"", "Rk7OYS1rZHDCJV87ISA09Q=="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        const std::string v = passwordVerifier(c.password);
        // 16 bytes encode to 24 characters: five full groups give 20, and the one byte left gives
        // two characters and "==".
        EXPECT_EQ(v.size(), 24u);
        EXPECT_TRUE(v.ends_with("=="));
        EXPECT_EQ(v, c.verifier);
        // A second call must agree with the first, so nothing random or left over from earlier
        // calls may enter the verifier.
        EXPECT_EQ(passwordVerifier(c.password), v);
    }
}

TEST(PasswordVerifier, TakesPasswordBytesAsGiven)
{
    // "città" as Windows-1252 and as UTF-8: same text, different bytes, different verifier.
    EXPECT_NE(passwordVerifier("citt\xe0"), passwordVerifier("citt\xc3\xa0"));
    EXPECT_NE(passwordVerifier("9172"), passwordVerifier("9173"));
}
