/*
 * Turns a signed package of bytes into a loaded shared library, and builds such packages for the
 * other side. Load passes the bytes through Verify, copies the library it returns into an
 * anonymous memory file and hands that to the dynamic loader. Sign writes the same layout that
 * Verify reads, and both build the signed message with SignedBytes, so a change of layout must be
 * made in both. Failures leave as ModulesPackageException.
 */
#include "framework/startup/modules_assembly.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'L', 'S', 'M'};
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
// Magic 4, version 2, flags 2 and size 8 bytes make 16. The signature starts at this offset, and
// 16 + 64 gives the 80 of kHeaderSize.
constexpr size_t kSignedHeader = 16;
constexpr size_t kSignatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Never returns, so each check in Verify may rely on the ones above it having passed. OpenSSL
// keeps its errors in a per-thread queue; clearing it stops a failed check from showing up in a
// later, unrelated OpenSSL call.
[[noreturn]] void Refuse(const std::string& why) {
    ERR_clear_error();
    throw ModulesPackageException("modules package refused: " + why);
}

bool StartsWith(std::span<const uint8_t> bytes, const uint8_t (&magic)[4]) {
    // The length is tested first, so input shorter than four bytes is simply no match and is not
    // read past its end.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

uint64_t ReadU64(const uint8_t* p) {
    uint64_t v = 0;
    // Goes from the last byte down, so p[0] ends up lowest whatever the host's byte order: the
    // bytes E8 03 followed by six zeros give 1000. The caller must guarantee eight readable bytes.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// What is signed: the first 16 header bytes and the library.
std::vector<uint8_t> SignedBytes(std::span<const uint8_t> header,
                                 std::span<const uint8_t> library) {
    // The one-shot Ed25519 calls need the message in one contiguous block, but in a package the
    // signature lies between the two parts. Hence the copy, which briefly costs as much memory
    // again as the library.
    std::vector<uint8_t> message(header.begin(), header.begin() + kSignedHeader);
    message.insert(message.end(), library.begin(), library.end());
    return message;
}

}  // namespace

const ModulesAssembly::PublicKey& ModulesAssembly::ShippedPublicKey() {
    static const PublicKey key = {
        0x84, 0xf9, 0x12, 0x02, 0x45, 0xf0, 0x82, 0x23, 0x81, 0x1b, 0x6c,
        0xe7, 0x49, 0x8d, 0xd5, 0x9a, 0x90, 0xa0, 0xef, 0xbb, 0xd4, 0x64,
        0x8e, 0x4c, 0x7a, 0xf5, 0xb9, 0x2b, 0x45, 0x1d, 0x82, 0xd0,
    };
    return key;
}

std::span<const uint8_t> ModulesAssembly::Verify(std::span<const uint8_t> package,
                                                 const PublicKey& key) {
    // Tested apart from the package magic only to give a clearer message; the next check would
    // refuse these bytes too.
    if (StartsWith(package, kElfMagic))
        Refuse("it is a shared library without a signature");
    if (!StartsWith(package, kMagic))
        Refuse("it is not a signed modules package");
    // Has to come before the field reads below and before the size subtraction, which would wrap
    // around for a package shorter than the header.
    if (package.size() < kHeaderSize)
        Refuse("truncated: " + std::to_string(package.size()) + " bytes, the header alone is " +
               std::to_string(kHeaderSize));
    if (ReadU16(package.data() + 4) != 1 || ReadU16(package.data() + 6) != 0)
        Refuse("unknown version or flags");
    const uint64_t size = ReadU64(package.data() + 8);
    if (size > kMaxLibraryBytes)
        Refuse("the library size " + std::to_string(size) + " is beyond the limit");
    // Exact equality refuses both a cut-off library and extra bytes after it: a package of 1080
    // bytes must declare 1000.
    if (size != package.size() - kHeaderSize)
        Refuse("the library size " + std::to_string(size) + " does not match the " +
               std::to_string(package.size() - kHeaderSize) + " bytes that follow the header");

    std::span<const uint8_t> library = package.subspan(kHeaderSize);
    const std::vector<uint8_t> message = SignedBytes(package, library);
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL rejects an explicit one.
    if (!pkey || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        Refuse("the signature check is not available");
    // Only 1 means a match. A mismatch gives 0 and other errors may be negative, so a plain truth
    // test would accept some failures.
    if (EVP_DigestVerify(ctx.get(), package.data() + kSignedHeader, kSignatureBytes, message.data(),
                         message.size()) != 1) {
        Refuse("the signature does not match (tampered, or signed with another key)");
    }
    // Sign accepts content of any kind, so a valid signature alone does not show that this is an
    // ELF file.
    if (!StartsWith(library, kElfMagic))
        Refuse("the signed content is not a shared library");
    return library;
}

std::shared_ptr<ModulesAssembly> ModulesAssembly::Load(std::span<const uint8_t> package,
                                                       const PublicKey& key) {
    std::span<const uint8_t> library = Verify(package, key);
    // From memory: no file that could be swapped between the check and the load.
    int fd = memfd_create("quillory-modules", MFD_CLOEXEC);
    if (fd < 0)
        throw ModulesPackageException(std::string("modules package: memfd_create failed: ") +
                                      std::strerror(errno));
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from the count done. An
    // interrupted call is repeated, while a result of 0 counts as a failure, since retrying it
    // could loop forever.
    while (done < library.size()) {
        ssize_t n = write(fd, library.data() + done, library.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved before close, which may overwrite errno.
            const std::string why = std::strerror(errno);
            close(fd);
            throw ModulesPackageException("modules package: cannot stage the library: " + why);
        }
        done += static_cast<size_t>(n);
    }
    // dlopen takes a path, not a descriptor; this one names the memory file through the open
    // descriptor, so fd must stay open until dlopen returns.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW resolves function symbols here, so a missing one fails the load instead of a later
    // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = handle ? nullptr : dlerror();
    close(fd);
    if (!handle)
        throw ModulesPackageException(std::string("modules package: the library does not load: ") +
                                      (error ? error : "unknown error"));
    return std::shared_ptr<ModulesAssembly>(new ModulesAssembly(handle));
}

std::vector<uint8_t> ModulesAssembly::Sign(std::span<const uint8_t> library,
                                           const PrivateKey& privateKey) {
    if (library.size() > kMaxLibraryBytes)
        throw ModulesPackageException("modules package: the library is too large to sign");
    // The zero fill already supplies the flags, the high version byte and an empty signature slot.
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = 1;
    const uint64_t size = library.size();
    // Lowest byte first, matching ReadU64: 1000 is stored as E8 03 and six zeros.
    for (int i = 0; i < 8; ++i)
        out[8 + i] = static_cast<uint8_t>(size >> (8 * i));
    // The first 16 bytes of out must be final by now, because they are part of what is signed.
    const std::vector<uint8_t> message = SignedBytes(out, library);
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(),
                                           privateKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // Goes in as the room available and comes back as the length written, which is why it is
    // compared again afterwards.
    size_t sigLen = kSignatureBytes;
    if (!pkey || !ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), out.data() + kSignedHeader, &sigLen, message.data(),
                       message.size()) != 1 ||
        sigLen != kSignatureBytes) {
        ERR_clear_error();
        throw ModulesPackageException("modules package: signing failed");
    }
    out.insert(out.end(), library.begin(), library.end());
    return out;
}

ModulesAssembly::PublicKey ModulesAssembly::PublicKeyOf(const PrivateKey& privateKey) {
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(),
                                           privateKey.size()));
    PublicKey key{};
    size_t len = key.size();
    if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), key.data(), &len) != 1 ||
        len != key.size()) {
        ERR_clear_error();
        throw ModulesPackageException("modules package: not an Ed25519 private key");
    }
    return key;
}

const ge::ClassInfo* ModulesAssembly::GetType(const std::string& fullName) const {
    return ge::ClassRegistry::Instance().Find(fullName);
}

}  // namespace PirnEngine
