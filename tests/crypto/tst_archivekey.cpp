/*
 * Checks the archive key from password to page: a key is derived from password and salt, a name
 * carries the salt and a check value by which the key is recognised, and PageCipher enciphers page
 * bodies with it. Salts and keys come from fixed patterns, so only the derivation test pays for
 * the slow password hashing.
 */
#include "crypto/archivekey.h"
#include "crypto/pagecipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes wrap at 256: base 1 gives 1, 18, 35 and so on, and the sixteenth is 1 + 255 = 256, stored
// as 0.
ArchiveKey::Salt saltOf(std::uint8_t base)
{
    ArchiveKey::Salt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = std::uint8_t(base + 17 * i);
    return salt;
}

// Two different bases differ in every byte of the key, because multiplying by 3 modulo 256 never
// maps two of them to one value.
ArchiveKey::Key keyOf(std::uint8_t base)
{
    ArchiveKey::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t(base * 3 + 29 * i + 1);
    return key;
}

} // namespace

// The key name is all the engine keeps of the key, in the header page, as an
// identifier of at most 31 characters.
TEST(ArchiveKeyName, HoldsTheSaltAndTellsTheRightKeyApart)
{
    for (const std::uint8_t base : {0, 1, 0x7f, 0xff}) {
        const std::string name = ArchiveKey::makeName(saltOf(base), keyOf(base));
        EXPECT_LE(name.size(), ArchiveKey::kMaxNameLength) << name;
        EXPECT_EQ(name.find_first_of("\"'= "), std::string::npos) << name;
        const auto parsed = ArchiveKey::parseName(name);
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(parsed->salt, saltOf(base));
        EXPECT_TRUE(ArchiveKey::matches(*parsed, keyOf(base)));
        // For base 0xff the cast brings the neighbour round to 0.
        EXPECT_FALSE(ArchiveKey::matches(*parsed, keyOf(std::uint8_t(base + 1))));
    }
}

TEST(ArchiveKeyName, RefusesEveryOtherName)
{
    // A name is 1 prefix character, 22 for the salt and 8 for the check value, 31 in all; index 5
    // therefore falls in the salt.
    const std::string good = ArchiveKey::makeName(saltOf(5), keyOf(5));
    std::string badChar = good;
    badChar[5] = '-';
    std::string wrongPrefix = good;
    wrongPrefix[0] = 'K';
    // The 22nd salt character carries 2 bits of the last byte and 4 that must be zero.
    std::string strayBits = good;
    strayBits[22] = strayBits[22] == 'A' ? 'B' : 'A' + 1;
    for (const std::string &name :
         {std::string(), std::string("T"), good.substr(0, 30), good + "A", badChar, wrongPrefix,
          strayBits, std::string("DbCryptKeyRed")}) {
        EXPECT_FALSE(ArchiveKey::parseName(name)) << name;
    }
}

TEST(ArchiveKeyDerivation, DependsOnPasswordAndSaltOnly)
{
    const ArchiveKey::Key key = ArchiveKey::derive("Cassa2024!", saltOf(1));
    EXPECT_EQ(ArchiveKey::derive("Cassa2024!", saltOf(1)), key);
    EXPECT_NE(ArchiveKey::derive("Cassa2024?", saltOf(1)), key);
    EXPECT_NE(ArchiveKey::derive("Cassa2024!", saltOf(2)), key);
    EXPECT_NE(ArchiveKey::randomSalt(), ArchiveKey::randomSalt());
}

TEST(PageCipher, NoTwoPagesAlikeAndEachComesBack)
{
    const PageCipher cipher(keyOf(9));
    const std::vector<std::uint8_t> page(8192 - 16, 0x20); // a page of blanks
    std::vector<std::vector<std::uint8_t>> sealed;
    // The third tweak equals the first in its low 32 bits, so a cipher ignoring the high half
    // would fail here.
    for (const std::uint64_t tweak : {1ULL, 2ULL, 1ULL | (7ULL << 32)}) {
        std::vector<std::uint8_t> out(page.size());
        ASSERT_TRUE(cipher.encrypt(tweak, page.data(), out.data(), page.size()));
        EXPECT_NE(out, page);
        for (const auto &other : sealed)
            EXPECT_NE(out, other) << "tweak " << tweak;
        // Kept before the deciphering below turns `out` back into the plain page.
        sealed.push_back(out);
        // In place, as the engine deciphers a page it has just read.
        ASSERT_TRUE(cipher.decrypt(tweak, out.data(), out.data(), out.size()));
        EXPECT_EQ(out, page);
    }
    // Another key gives other bytes.
    std::vector<std::uint8_t> other(page.size());
    // Tweak 1 again, as for `sealed.front()`, so only the key differs.
    ASSERT_TRUE(PageCipher(keyOf(10)).encrypt(1, page.data(), other.data(), page.size()));
    EXPECT_NE(other, sealed.front());
    std::uint8_t tiny[8] = {};
    EXPECT_FALSE(cipher.encrypt(1, tiny, tiny, sizeof tiny));
}
