// Known answers of the archive key: the key and check value of a fixed password and
// salt, worked out apart from this code. An archive encrypted today must open with
// the same password in every later version, and a weaker derivation or another check
// value would pass every test that only compares the code with itself.
#include "crypto/archivekey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const std::uint8_t *data, std::size_t size)
{
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        text += two;
    }
    return text;
}

template <std::size_t N> std::string hex(const std::array<std::uint8_t, N> &bytes)
{
    return hex(bytes.data(), bytes.size());
}

struct Vector
{
    const char *password;  // as the archive takes it: Windows-1252 bytes
    std::uint8_t saltByte; // 0: the salt 00 01 .. 0f; else every byte this one
    const char *key;
    const char *check;
};

ArchiveKey::Salt saltOf(const Vector &v)
{
    ArchiveKey::Salt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = v.saltByte ? v.saltByte : std::uint8_t(i);
    return salt;
}

// PBKDF2-HMAC-SHA256, 600000 iterations, 64 bytes; the check value is the first 6
// bytes of HMAC-SHA256 of "Taccuro archive key check" under the key.
const Vector kVectors[] = {
    {"9172", 0,
     "03f3dc4b2e81a35c7de92e64f97988cfcf584fd45c927ff1f805eb525ba760c3"
     "e1fac61d01130581bfdc5266d7cfe40cde13ba82b6bdba52dac9c573fcc23fe9",
     "f4d9edf5a71e"},
    {"Caff\xe8 2024!", 0xA5,
     "9bc245307eacef284ab508bd3d0ebdf1f6413c35cdd4ea09ecfee4c0ce2003b7"
     "a97d40239ac337bbd26fd5d859034c2bcf308ddd07dbb2819858f069b859e0a0",
     "464e6f2a0c36"},
};

} // namespace

TEST(ArchiveKeyVectors, KeyAndCheckValueAreTheKnownAnswers)
{
    EXPECT_EQ(ArchiveKey::kIterations, 600000);
    for (const Vector &v : kVectors) {
        SCOPED_TRACE(v.password);
        const ArchiveKey::Key key = ArchiveKey::derive(v.password, saltOf(v));
        EXPECT_EQ(hex(key), v.key);
        EXPECT_EQ(hex(ArchiveKey::checkValue(key)), v.check);
        // The name carries that check value, not any bytes of the key itself.
        const auto name = ArchiveKey::parseName(ArchiveKey::makeName(saltOf(v), key));
        ASSERT_TRUE(name);
        EXPECT_EQ(hex(name->check), v.check);
        EXPECT_EQ(name->salt, saltOf(v));
    }
}

// Every byte of the check value counts, the last one too: a name that differs from
// the key's own only there is another key's.
TEST(ArchiveKeyVectors, ANameDifferingOnlyInTheLastCheckByteDoesNotMatch)
{
    const Vector &v = kVectors[0];
    const ArchiveKey::Key key = ArchiveKey::derive(v.password, saltOf(v));
    const std::string good = ArchiveKey::makeName(saltOf(v), key);
    auto name = ArchiveKey::parseName(good);
    ASSERT_TRUE(name);
    ASSERT_TRUE(ArchiveKey::matches(*name, key));
    for (std::size_t at = 0; at < name->check.size(); ++at) {
        auto changed = *name;
        changed.check[at] ^= 0x01;
        EXPECT_FALSE(ArchiveKey::matches(changed, key)) << "check byte " << at;
    }
    // The same as a name: its last character holds the low six bits of the last byte.
    std::string text = good;
    text.back() = text.back() == 'A' ? 'B' : 'A';
    const auto other = ArchiveKey::parseName(text);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->salt, name->salt);
    EXPECT_EQ(hex(other->check.data(), 5), hex(name->check.data(), 5));
    EXPECT_FALSE(ArchiveKey::matches(*other, key));
}
