/*
 * Encrypts and decrypts whole buffers with AES-256 in ECB mode through OpenSSL, and converts bytes
 * to and from Base64 text. Encrypt and Decrypt share Run, which makes one update and one final
 * call. Lengths are checked against kMaxBytes before they are cast to the int OpenSSL takes.
 * Errors leave through Fail as a CipherException, but ParseKey reports a malformed key with an
 * empty optional.
 */
#include "framework/resources/cipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace PirnEngine {

namespace {

constexpr size_t kBlock = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

[[noreturn]] void Fail(const std::string& what) {
    // Leave no OpenSSL error behind for an unrelated later call to find.
    ERR_clear_error();
    throw CipherException("Cipher: " + what);
}

void CheckSize(size_t size) {
    if (size > Cipher::kMaxBytes)
        Fail("the data is larger than " + std::to_string(Cipher::kMaxBytes) + " bytes");
}

int Digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

std::vector<uint8_t> Run(const CipherKey& key, std::span<const uint8_t> in, bool encrypt) {
    CheckSize(in.size());
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        Fail("out of memory");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr,
                          encrypt ? 1 : 0) != 1) {
        Fail("cannot set up AES-256-ECB");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding adds 1 to 16 bytes, so one extra block is always room enough: 20 bytes encrypt to 32
    // and 32 bytes to 48.
    std::vector<uint8_t> out(in.size() + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) !=
        1) {
        Fail(encrypt ? "encryption failed" : "decryption failed");
    }
    int last = 0;
    // When decrypting, the update holds back the last block, and its padding is checked and
    // stripped only here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        Fail(encrypt ? "encryption failed"
                     : "the padding is invalid (a wrong key, or damaged or truncated data)");
    }
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
    return out;
}

}  // namespace

std::optional<CipherKey> Cipher::ParseKey(std::string_view hex) {
    if (hex.size() != 64)
        return std::nullopt;
    CipherKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = Digit(hex[2 * i]), lo = Digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The high digit comes first: "3F" gives 3 * 16 + 15 = 63.
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::vector<uint8_t> Cipher::Encrypt(std::span<const uint8_t> plain) const {
    return Run(key_, plain, true);
}

std::vector<uint8_t> Cipher::Decrypt(std::span<const uint8_t> encrypted) const {
    // Even an empty plain text encrypts to one block of padding, so Encrypt never returns an empty
    // result.
    if (encrypted.empty())
        Fail("there is no data to decrypt");
    if (encrypted.size() % kBlock != 0) {
        Fail("the data is " + std::to_string(encrypted.size()) +
             " bytes, not whole 16-byte blocks (truncated?)");
    }
    return Run(key_, encrypted, false);
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
    // Four characters per three bytes must fit in an int.
    CheckSize(bytes.size());
    // EVP_EncodeBlock also writes a closing zero byte, hence the extra 1. Its return value leaves
    // that byte out, so the resize drops it. For 4 bytes the text takes 4 * ((4 + 2) / 3) = 8
    // characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    if (text.size() > Cipher::kMaxBytes)
        Fail("the Base64 text is too long");
    if (text.size() % 4 != 0)
        Fail("not Base64: the length is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    // Only the one or two closing '=' counted above are exempt; one further forward fails here.
    for (size_t i = 0; i + padding < text.size(); ++i) {
        if (!IsBase64Char(text[i]))
            Fail("not Base64: unexpected character at " + std::to_string(i));
    }
    std::vector<uint8_t> out(text.size() / 4 * 3);
    if (text.empty())
        return out;
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding)
        Fail("not Base64");
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" returns 3, and taking off 2
    // leaves the single byte 'A'.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace PirnEngine
