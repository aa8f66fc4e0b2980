#include "net/codec/proto_registry.h"

#include <map>
#include <mutex>

#include <google/protobuf/stubs/logging.h>

#include "gameengine/core/log.h"
#include "net/proto/base_proto.pb.h"

namespace PirnEngine {

namespace {

// The library's own complaints (a peer's string field that is not UTF-8,
// say) go to the engine log with everything else, not to stderr. Set before
// main, while there is one thread.
void ToEngineLog(google::protobuf::LogLevel level, const char*, int, const std::string& message) {
    if (level >= google::protobuf::LOGLEVEL_ERROR)
        ge::Log::Error("protobuf: " + message);
    else
        ge::Log::Warning("protobuf: " + message);
}
[[maybe_unused]] const auto kPreviousHandler = google::protobuf::SetLogHandler(&ToEngineLog);

struct Table {
    // The framework's own envelope is always known.
    Table() { types[BaseProto::descriptor()->full_name()] = &BaseProto::default_instance(); }

    std::mutex mutex;
    // Full name -> default instance of the generated class.
    std::map<std::string, const google::protobuf::Message*, std::less<>> types;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

void ProtoRegistry::Register(const google::protobuf::Message& prototype) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.types[prototype.GetDescriptor()->full_name()] = &prototype;
}

void ProtoRegistry::RegisterFile(const google::protobuf::FileDescriptor* file) {
    if (!file)
        return;
    auto* factory = google::protobuf::MessageFactory::generated_factory();
    for (int i = 0; i < file->message_type_count(); ++i) {
        // Only generated (compiled-in) classes have a prototype here.
        if (const google::protobuf::Message* proto = factory->GetPrototype(file->message_type(i)))
            Register(*proto);
    }
}

void ProtoRegistry::Unregister(ProtoType type) {
    if (!type)
        return;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.types.find(type->full_name());
    if (found != t.types.end() && found->second->GetDescriptor() == type)
        t.types.erase(found);
}

ProtoType ProtoRegistry::Find(std::string_view fullName) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.types.find(fullName);
    return found == t.types.end() ? nullptr : found->second->GetDescriptor();
}

bool ProtoRegistry::Contains(ProtoType type) {
    return type && Find(type->full_name()) == type;
}

ProtoMessage ProtoRegistry::New(ProtoType type) {
    if (!type)
        return nullptr;
    const google::protobuf::Message* prototype = nullptr;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto found = t.types.find(type->full_name());
        if (found == t.types.end() || found->second->GetDescriptor() != type)
            return nullptr;
        prototype = found->second;
    }
    return ProtoMessage(prototype->New());
}

std::vector<std::string> ProtoRegistry::Names() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<std::string> names;
    for (const auto& [name, proto] : t.types)
        names.push_back(name);
    return names;
}

}  // namespace PirnEngine
