#pragma once
// The resource manager's cipher and its text carrier: AES with a 256-bit
// key, ECB mode, PKCS7 padding, each buffer transformed whole; Base64 in
// its standard alphabet with padding.
//
// Every failure throws CipherException with a message that says what was
// wrong (no key, a buffer beyond the size limit, data that is not whole
// blocks, padding that does not check out: a wrong key or damaged data).
// Nothing here logs; the resource manager does. Thread-safe: a Cipher is
// immutable once made.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/core/errors.h"

namespace PirnEngine {

class CipherException : public ge::SystemException {
public:
    using ge::SystemException::SystemException;
};

using CipherKey = std::array<uint8_t, 32>;

// Bytes of a text, and text of bytes, without copying.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class Cipher {
public:
    // Inputs above this many bytes are refused (OpenSSL counts in int).
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    explicit Cipher(const CipherKey& key) : key_(key) {}

    // A key written as 64 hexadecimal digits (either case); nullopt for
    // anything else.
    static std::optional<CipherKey> ParseKey(std::string_view hex);

    std::vector<uint8_t> Encrypt(std::span<const uint8_t> plain) const;
    // The data must be one or more whole 16-byte blocks whose last block
    // ends in valid PKCS7 padding.
    std::vector<uint8_t> Decrypt(std::span<const uint8_t> encrypted) const;

private:
    CipherKey key_;
};

std::string Base64Encode(std::span<const uint8_t> bytes);
// Strict standard Base64: a multiple of four characters of the alphabet,
// '=' only as one or two final padding characters; no white space. Throws
// CipherException for anything else.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace PirnEngine
