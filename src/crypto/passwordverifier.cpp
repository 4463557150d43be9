#include "crypto/passwordverifier.h"

#include "crypto/base64.h"
#include "crypto/keydigest.h"
#include "crypto/tripledes.h"

namespace {

// The text encrypted under the password-derived key. Every archive ever written stores a
// verifier computed from it, so changing it would make every existing password fail.
constexpr std::string_view verifierText = "Quaderno48213";

} // namespace

std::string passwordVerifier(std::string_view win1252Bytes)
{
    const std::vector<uint8_t> key = KeyDigest::digest(win1252Bytes, 16);
    return base64Encode(tripleDesEncrypt(key, verifierText));
}
