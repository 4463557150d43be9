#pragma once

#include "crypto/archivekey.h"

#include <optional>
#include <vector>

// One archive key kept under another (AES-256 key wrap, RFC 3394): a change of the
// password keeps the old key under the new one while the engine moves the pages from
// one to the other, so that the new password alone opens the archive at every step.
// The wrapped key is as safe as the key it is wrapped with, which comes from the new
// password by the slow derivation; it says nothing without that password.
namespace KeyWrap {

std::vector<std::uint8_t> wrap(const ArchiveKey::Key &with, const ArchiveKey::Key &key);
// The key, or nothing when the bytes were not wrapped with this key (or were changed).
std::optional<ArchiveKey::Key> unwrap(const ArchiveKey::Key &with,
                                      const std::vector<std::uint8_t> &wrapped);

} // namespace KeyWrap
