#pragma once
// The device app's modules code: a shared library delivered apart from the
// program, enciphered with the resource manager's cipher and signed.
//
// Deciphered, a modules package is a signed envelope (little-endian):
//
//   offset  size  field
//   0       4     magic "QLSM"
//   4       2     version, 1
//   6       2     flags, 0
//   8       8     library size in bytes (at most kMaxLibraryBytes)
//   16      64    Ed25519 signature of bytes 0..15 followed by the library
//   80      size  the library, an ELF shared object; nothing after it
//
// The signature is checked against a public key shipped with the program
// before a single byte of the library is used. A bare shared library (no
// envelope) is refused as unsigned; a package that is not enciphered at all
// does not decipher and is refused before that (the app never loads plain
// code). A verified library is loaded from memory, never from a file in a
// writable folder; its static initialisers register its module and protocol
// classes in ge::ClassRegistry, where the module system and the protocol
// finder create them by full name like the program's own classes. A loaded
// library stays loaded for the program's life.
//
// Every refusal throws ModulesPackageException with a message that names
// the fault. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gameengine/core/errors.h"

namespace ge {
struct ClassInfo;
}

namespace PirnEngine {

class ModulesPackageException : public ge::SystemException {
public:
    using ge::SystemException::SystemException;
};

class ModulesAssembly {
public:
    using PublicKey = std::array<uint8_t, 32>;
    using PrivateKey = std::array<uint8_t, 32>;  // an Ed25519 seed

    static constexpr size_t kHeaderSize = 80;
    static constexpr uint64_t kMaxLibraryBytes = uint64_t(256) << 20;

    // The key the program ships with; the matching private key is kept by
    // whoever builds modules packages, never in the program or its content.
    static const PublicKey& ShippedPublicKey();

    // The library inside a deciphered package, after every check (a view
    // into `package`).
    static std::span<const uint8_t> Verify(std::span<const uint8_t> package, const PublicKey& key);
    // Verify, then load the library from memory.
    static std::shared_ptr<ModulesAssembly> Load(std::span<const uint8_t> package,
                                                 const PublicKey& key);

    // The envelope of a library signed with `privateKey` (the packaging tool
    // and tests); not enciphered yet.
    static std::vector<uint8_t> Sign(std::span<const uint8_t> library,
                                     const PrivateKey& privateKey);
    static PublicKey PublicKeyOf(const PrivateKey& privateKey);

    // A class by full name among the registered classes, which hold the
    // library's next to the program's; null when none has that name.
    const ge::ClassInfo* GetType(const std::string& fullName) const;
    // The library's handle (never unloaded).
    void* handle() const { return handle_; }

    ModulesAssembly(const ModulesAssembly&) = delete;
    ModulesAssembly& operator=(const ModulesAssembly&) = delete;

private:
    explicit ModulesAssembly(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace PirnEngine
