#include "crypto/keywrap.h"
#include "crypto/passwordstrength.h"

#include <gtest/gtest.h>

using PasswordStrength::Level;

// What a password that is to encrypt an archive is judged to be: too short, common
// (on the list with any case and what people add at the end, or a run or repeat),
// or weak, fair, strong by its length and kinds of character.
TEST(PasswordStrength, JudgesTheLengthTheListAndTheKindsOfCharacter)
{
    const struct
    {
        const char *password;
        Level level;
    } cases[] = {
        {"", Level::TooShort},
        {"Ab3$xY7", Level::TooShort}, // 7 characters, however mixed
        {"password", Level::Common},
        {"PassWord", Level::Common},
        {"Password2024!", Level::Common},
        {"juventus1", Level::Common},
        {"12345678", Level::Common},
        {"87654321", Level::Common},
        {"abcdefghij", Level::Common},
        {"zzzzzzzzzz", Level::Common},
        {"x1234567", Level::Common}, // one letter and a run of digits
        {"kdjfhsla", Level::Weak},
        {"cavolfiore2", Level::Fair},
        {"Bottega-Nord-7", Level::Strong},
        {"Magazzino-1", Level::Strong},
        {"citt\xE0 di mare 77", Level::Strong}, // an accented letter of Windows-1252
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PasswordStrength::assess(c.password), c.level) << c.password;
        EXPECT_EQ(PasswordStrength::acceptable(c.level),
                  c.level != Level::TooShort && c.level != Level::Common);
    }
}

// A key wrapped with another comes back only with that key and unchanged bytes.
TEST(KeyWrap, GivesTheKeyBackOnlyToTheKeyItWasWrappedWith)
{
    ArchiveKey::Key with{};
    ArchiveKey::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        with[i] = std::uint8_t(i * 7 + 1);
        key[i] = std::uint8_t(255 - i);
    }
    const std::vector<std::uint8_t> wrapped = KeyWrap::wrap(with, key);
    EXPECT_EQ(wrapped.size(), key.size() + 8);
    EXPECT_EQ(KeyWrap::unwrap(with, wrapped), key);

    ArchiveKey::Key other = with;
    other[0] ^= 1;
    EXPECT_FALSE(KeyWrap::unwrap(other, wrapped));
    std::vector<std::uint8_t> changed = wrapped;
    changed[20] ^= 0x10;
    EXPECT_FALSE(KeyWrap::unwrap(with, changed));
    EXPECT_FALSE(KeyWrap::unwrap(with, {wrapped.begin(), wrapped.end() - 8}));
}
