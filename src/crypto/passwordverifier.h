#pragma once

#include <string>
#include <string_view>

// What an archive stores instead of its password: 24 Base64 characters ending in "==".
// The password is taken as raw Windows-1252 bytes; callers convert from Unicode first,
// because the same text in UTF-8 gives a different verifier.
std::string passwordVerifier(std::string_view win1252Bytes);
