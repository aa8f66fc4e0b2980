#pragma once
// A scene: a named list of root game objects. A live scene runs its objects'
// callbacks; a scene that is not live (templates kept as assets) holds
// objects that are never awoken.

#include <memory>
#include <string>
#include <vector>

namespace ge {

class GameObject;
class Runtime;

class Scene {
public:
    Scene(Runtime& runtime, std::string name, bool live);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool live() const { return live_; }
    bool isLoaded() const { return live_; }
    Runtime& runtime() const { return runtime_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;
    // Makes the objects of a scene that was built while not live run.
    void SetLive();

private:
    friend class GameObject;
    friend class Runtime;
    friend class Transform;
    Runtime& runtime_;
    std::string name_;
    bool live_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace ge
