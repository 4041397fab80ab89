// A camera's own feature tree (its GenICam description, through Aravis) as
// the node map "Device": integers, floats, enumerations with their entries
// ("EnumEntry_<enumeration>_<symbol>"), booleans, strings, commands,
// categories, registers and ports, read and written on the camera with its
// access modes and limits. Handlers hear of the written node and of every
// watched node whose value the camera reports changed after a write.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera.h"
#include "node_map.h"

namespace Contracts::Kit::Aravis {

class FeatureMap final : public NodeMap {
public:
    explicit FeatureMap(std::shared_ptr<Camera> camera);

    std::size_t count() const override { return features_.size(); }
    std::string nameAt(std::size_t index) const override;
    Node* find(std::string_view name) const override;

    int64_t info(const Node& node, int32_t item) const override;
    int64_t getInteger(const Node& node) const override;
    void setInteger(Node& node, int64_t value) override;
    double getFloat(const Node& node) const override;
    void setFloat(Node& node, double value) override;
    bool getBoolean(const Node& node) const override;
    void setBoolean(Node& node, bool value) override;
    void execute(Node& node) override;
    std::wstring toString(const Node& node) const override;
    void fromString(Node& node, std::wstring_view text) override;

protected:
    void watch(Node& node) override;

private:
    struct Feature : Node {
        ArvGcFeatureNode* gc = nullptr;    // part of the camera's feature tree
        std::string symbol;                // an entry's symbol
        std::vector<std::string> entries;  // an enumeration's symbols, in order
        std::optional<std::wstring> seen;  // a watched node's last told value
    };

    static const Feature& feature(const Node& node) { return static_cast<const Feature&>(node); }
    void add(ArvDomNode* parent, const Feature* enumeration);
    // Throws "node <name> is not writable" for read-only features. Camera
    // lock held.
    void requireWritable(const Feature& feature) const;
    std::wstring textOf(const Feature& feature) const;  // camera lock held
    // After a write: tells the node's handlers, and those of the watched
    // nodes whose values changed with it.
    void written(Node& node);

    std::shared_ptr<Camera> camera_;
    std::vector<std::unique_ptr<Feature>> features_;
    std::map<std::string, Feature*, std::less<>> byName_;
    std::vector<Feature*> watched_;  // guarded by mutex_
};

}  // namespace Contracts::Kit::Aravis
