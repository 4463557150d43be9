#pragma once

#include <cstddef>
#include <string_view>

// How hard a password is to guess, for a password that is to encrypt an archive: the
// key derivation only slows guessing down, so a short or common password opens the
// archive to anyone with a copy of the file and a list of words. The password is taken
// as its Windows-1252 bytes, as the key derivation takes it.
namespace PasswordStrength {

constexpr std::size_t kMinimumLength = 8;

enum class Level {
    TooShort, // fewer than kMinimumLength bytes
    Common,   // one of the passwords people use most, or a plain variant of one
    Weak,
    Fair,
    Strong,
};

// True when the password is a common one: on the list (letters compared without
// case, digits and signs at its end left aside), one character repeated, or a run
// of consecutive letters or digits ("12345678", "abcdefgh", "87654321").
bool isCommon(std::string_view password);

// The level, from the length and the kinds of character used.
Level assess(std::string_view password);

// Whether a password of this level may encrypt an archive.
inline bool acceptable(Level level)
{
    return level != Level::TooShort && level != Level::Common;
}

} // namespace PasswordStrength
