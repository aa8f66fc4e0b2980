#pragma once
// The closed registry of message types that the network layer may create
// and decode. Types are found by their full Protocol Buffers name
// ("RareDaros.Quillory.Protocol.P101"), and only among the compiled-in
// message types that were registered here: a name that a peer makes up (it
// controls the protocol id, so the digits of the name) finds nothing unless
// its type was registered on purpose.
//
// A message type is represented by its descriptor (ProtoType); a message
// object by a shared pointer to the generated class (ProtoMessage).
//
// Threads: registration and look-ups are safe from any thread (one mutex);
// register at start-up, before connections decode.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace PirnEngine {

using ProtoType = const google::protobuf::Descriptor*;
using ProtoMessage = std::shared_ptr<google::protobuf::Message>;

class ProtoRegistry {
public:
    ProtoRegistry() = delete;

    // Registers the message type of this compiled-in prototype (the default
    // instance of a generated class). Registering a type twice is harmless.
    static void Register(const google::protobuf::Message& prototype);
    // Registers every top-level message type of a compiled-in .proto file
    // (for example P101::descriptor()->file()).
    static void RegisterFile(const google::protobuf::FileDescriptor* file);
    // Removes one type (tests).
    static void Unregister(ProtoType type);

    // The registered type of that full name, or null.
    static ProtoType Find(std::string_view fullName);
    static bool Contains(ProtoType type);
    // A new empty message of a registered type, or null for a type that is
    // not registered (or null).
    static ProtoMessage New(ProtoType type);
    // The registered full names, sorted.
    static std::vector<std::string> Names();
};

}  // namespace PirnEngine
