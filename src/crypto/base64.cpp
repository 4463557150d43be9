#include "crypto/base64.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

std::string base64Encode(const std::vector<uint8_t> &bytes)
{
    // EVP_EncodeBlock takes an int length and writes a trailing NUL we do not keep.
    if (bytes.size() > size_t(INT_MAX) / 4 * 3)
        throw std::length_error("base64Encode: input too large");
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes.data(),
                                  int(bytes.size()));
    out.resize(size_t(n));
    return out;
}
