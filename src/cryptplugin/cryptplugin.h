#pragma once

// The names under which the engine knows this module's two plugins; the program's
// plugins.conf and firebird.conf use the same.
namespace CryptPlugin {
constexpr const char *kCipherName = "TaccuroCrypt";
constexpr const char *kKeyHolderName = "TaccuroKeyHolder";
} // namespace CryptPlugin
