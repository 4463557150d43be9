#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Standard alphabet with "=" padding, on a single line (no wrapping).
std::string base64Encode(const std::vector<uint8_t> &bytes);
