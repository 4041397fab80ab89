/*
 * Presents an opened camera's GenICam feature tree as a kit node map. The constructor walks
 * Aravis's DOM once under the camera lock and records one Feature per named node, in walk order,
 * indexed by name. Each getter and setter checks the node's kind, then calls Aravis under the same
 * lock. Errors are converted after the lock is released. A successful write goes through
 * written(), which reads every watched feature again and notifies the written node and each
 * watched node whose text changed.
 */
#include "feature_map.h"

#include <algorithm>

#include "aravis_error.h"
#include "node_text.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

// Aravis node kinds not tested here map to Other, which textOf and fromString reject.
NodeType typeOf(ArvDomNode* node) {
    // Enumerations are integers and strings as well, and registers may be
    // integers: the more special kinds first.
    if (ARV_IS_GC_CATEGORY(node)) {
        return NodeType::Category;
    }
    if (ARV_IS_GC_COMMAND(node)) {
        return NodeType::Command;
    }
    if (ARV_IS_GC_BOOLEAN(node)) {
        return NodeType::Boolean;
    }
    if (ARV_IS_GC_ENUMERATION(node)) {
        return NodeType::Enumeration;
    }
    if (ARV_IS_GC_ENUM_ENTRY(node)) {
        return NodeType::EnumEntry;
    }
    if (ARV_IS_GC_PORT(node)) {
        return NodeType::Port;
    }
    if (ARV_IS_GC_STRING(node)) {
        return NodeType::String;
    }
    if (ARV_IS_GC_FLOAT(node)) {
        return NodeType::Float;
    }
    if (ARV_IS_GC_INTEGER(node)) {
        return NodeType::Integer;
    }
    if (ARV_IS_GC_REGISTER(node)) {
        return NodeType::Register;
    }
    return NodeType::Other;
}

}  // namespace

FeatureMap::FeatureMap(std::shared_ptr<Camera> camera)
    : NodeMap("Device", "Remote device features of " + camera->name()), camera_(std::move(camera)) {
    // The lock is held for the whole walk; a missing feature description throws from inside the
    // call, and the lock is released on the way out.
    camera_->locked([&](ArvDevice* device) {
        ArvGc* genicam = arv_device_get_genicam(device);
        if (genicam == nullptr) {
            throw zrbBase::runtime_error("the camera " + camera_->name() +
                                         " has no feature description");
        }
        add(ARV_DOM_NODE(arv_dom_document_get_document_element(ARV_DOM_DOCUMENT(genicam))),
            nullptr);
    });
}

// Walks parent's children recursively. A non-feature child is only descended into. A feature with
// no name, or whose name is already taken, is not recorded, but its children are still walked with
// no enumeration, so their entries keep their plain symbols. The first node of a name wins.
void FeatureMap::add(ArvDomNode* parent, const Feature* enumeration) {
    for (ArvDomNode* child = arv_dom_node_get_first_child(parent); child != nullptr;
         child = arv_dom_node_get_next_sibling(child)) {
        if (!ARV_IS_GC_FEATURE_NODE(child)) {
            add(child, nullptr);  // groups hold features too
            continue;
        }
        auto* gc = ARV_GC_FEATURE_NODE(child);
        const char* name = arv_gc_feature_node_get_name(gc);
        auto record = std::make_unique<Feature>();
        record->gc = gc;
        record->type = typeOf(child);
        if (record->type == NodeType::EnumEntry && enumeration != nullptr && name != nullptr) {
            // Entry symbols repeat across enumerations; the kit names them
            // after their enumeration.
            record->symbol = name;
            // Example: entry "Mono8" under enumeration "PixelFormat" is named
            // "EnumEntry_PixelFormat_Mono8", while its symbol stays "Mono8" for reading and
            // setting the enumeration.
            record->name = "EnumEntry_" + enumeration->name + "_" + name;
        } else if (name != nullptr) {
            record->name = name;
        }
        Feature* added = nullptr;
        if (!record->name.empty() && byName_.find(record->name) == byName_.end()) {
            added = record.get();
            byName_.emplace(record->name, added);
            features_.push_back(std::move(record));
        }
        // The children are walked first so that the entries exist. Then every recorded entry whose
        // DOM parent is this node is given its position in the list: entries Mono8, Mono16 get
        // intValue 0 and 1. These are list positions, not the camera's own enumeration values.
        if (added != nullptr && added->type == NodeType::Enumeration) {
            add(child, added);
            for (const auto& entry : features_) {
                if (entry->type == NodeType::EnumEntry &&
                    arv_dom_node_get_parent_node(ARV_DOM_NODE(entry->gc)) == child) {
                    entry->intValue = static_cast<int64_t>(added->entries.size());
                    added->entries.push_back(entry->symbol);
                }
            }
        } else {
            add(child, nullptr);
        }
    }
}

std::string FeatureMap::nameAt(std::size_t index) const {
    // Indexes follow the walk order of the constructor, which is the order of features_.
    if (index >= features_.size()) {
        throw zrbBase::out_of_range("node index out of range");
    }
    return features_[index]->name;
}

Node* FeatureMap::find(std::string_view name) const {
    // An unknown name throws instead of returning null.
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
        throw zrbBase::out_of_range("no node for name " + std::string(name));
    }
    return it->second;
}

int64_t FeatureMap::info(const Node& node, int32_t item) const {
    // The base call only validates the item. Non-register nodes answer 0, and a register whose
    // length cannot be read answers 0 as well.
    NodeMap::info(node, item);  // checks the item
    if (!ARV_IS_GC_REGISTER(feature(node).gc)) {
        return 0;
    }
    return camera_->locked([&](ArvDevice*) -> int64_t {
        GLib::GErrorHolder error;
        const guint64 length =
            arv_gc_register_get_length(ARV_GC_REGISTER(feature(node).gc), error.out());
        return error ? 0 : static_cast<int64_t>(length);
    });
}

int64_t FeatureMap::getInteger(const Node& node) const {
    const Feature& f = feature(node);
    GLib::GErrorHolder error;
    // Errors are only collected inside the lock; checkFeature throws after it is released. A type
    // error thrown inside still unlocks through the lock_guard.
    const int64_t value = camera_->locked([&](ArvDevice*) -> int64_t {
        switch (f.type) {
            case NodeType::Integer:
                return arv_gc_integer_get_value(ARV_GC_INTEGER(f.gc), error.out());
            case NodeType::Boolean:
                return arv_gc_boolean_get_value(ARV_GC_BOOLEAN(f.gc), error.out()) ? 1 : 0;
            case NodeType::EnumEntry:
                return f.intValue;
            // The current symbol's position among the entries. A symbol not in the list gives
            // entries.size().
            case NodeType::Enumeration: {
                const char* symbol =
                    arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(f.gc), error.out());
                const auto it = std::find(f.entries.begin(), f.entries.end(),
                                          std::string(symbol != nullptr ? symbol : ""));
                return it - f.entries.begin();
            }
            default:
                throw zrbBase::invalid_argument("node " + f.name + " has no integer value");
        }
    });
    checkFeature(error, f.name);
    return value;
}

void FeatureMap::setInteger(Node& node, int64_t value) {
    const Feature& f = feature(node);
    // Only plain integers are written here, although getInteger also reads booleans and
    // enumerations.
    if (f.type != NodeType::Integer) {
        throw zrbBase::invalid_argument("node " + f.name + " has no integer value");
    }
    GLib::GErrorHolder error;
    // Writability is checked under the lock, just before the write, against the node's current
    // access mode.
    camera_->locked([&](ArvDevice*) {
        requireWritable(f);
        arv_gc_integer_set_value(ARV_GC_INTEGER(f.gc), value, error.out());
    });
    checkFeature(error, f.name);
    // Called after the lock is released: written takes the camera lock itself, and std::mutex is
    // not recursive. A failed write throws first, so no notification follows it.
    written(node);
}

double FeatureMap::getFloat(const Node& node) const {
    const Feature& f = feature(node);
    // Integer nodes also read as floats; setFloat still accepts only float nodes.
    if (f.type == NodeType::Integer) {
        return static_cast<double>(getInteger(node));
    }
    if (f.type != NodeType::Float) {
        throw zrbBase::invalid_argument("node " + f.name + " has no float value");
    }
    GLib::GErrorHolder error;
    const double value = camera_->locked(
        [&](ArvDevice*) { return arv_gc_float_get_value(ARV_GC_FLOAT(f.gc), error.out()); });
    checkFeature(error, f.name);
    return value;
}

void FeatureMap::setFloat(Node& node, double value) {
    const Feature& f = feature(node);
    if (f.type != NodeType::Float) {
        throw zrbBase::invalid_argument("node " + f.name + " has no float value");
    }
    GLib::GErrorHolder error;
    camera_->locked([&](ArvDevice*) {
        requireWritable(f);
        arv_gc_float_set_value(ARV_GC_FLOAT(f.gc), value, error.out());
    });
    checkFeature(error, f.name);
    written(node);
}

bool FeatureMap::getBoolean(const Node& node) const {
    const Feature& f = feature(node);
    if (f.type != NodeType::Boolean) {
        throw zrbBase::invalid_argument("node " + f.name + " has no boolean value");
    }
    GLib::GErrorHolder error;
    const bool value = camera_->locked([&](ArvDevice*) {
        return arv_gc_boolean_get_value(ARV_GC_BOOLEAN(f.gc), error.out()) != FALSE;
    });
    checkFeature(error, f.name);
    return value;
}

void FeatureMap::setBoolean(Node& node, bool value) {
    const Feature& f = feature(node);
    if (f.type != NodeType::Boolean) {
        throw zrbBase::invalid_argument("node " + f.name + " has no boolean value");
    }
    GLib::GErrorHolder error;
    camera_->locked([&](ArvDevice*) {
        requireWritable(f);
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(f.gc), value ? TRUE : FALSE, error.out());
    });
    checkFeature(error, f.name);
    written(node);
}

void FeatureMap::execute(Node& node) {
    const Feature& f = feature(node);
    if (f.type != NodeType::Command) {
        throw zrbBase::invalid_argument("node " + f.name + " is no command");
    }
    GLib::GErrorHolder error;
    camera_->locked([&](ArvDevice*) {
        requireWritable(f);
        arv_gc_command_execute(ARV_GC_COMMAND(f.gc), error.out());
    });
    checkFeature(error, f.name);
    written(node);
}

std::wstring FeatureMap::toString(const Node& node) const {
    // textOf expects the camera lock to be held, so it is called only inside locked, here and in
    // written.
    return camera_->locked([&](ArvDevice*) { return textOf(feature(node)); });
}

std::wstring FeatureMap::textOf(const Feature& f) const {
    GLib::GErrorHolder error;
    std::wstring text;
    switch (f.type) {
        case NodeType::Integer: {
            const int64_t value = arv_gc_integer_get_value(ARV_GC_INTEGER(f.gc), error.out());
            // Plain decimal, which parseInteger reads back.
            text = widen(std::to_string(value));
            break;
        }
        case NodeType::Float: {
            const double value = arv_gc_float_get_value(ARV_GC_FLOAT(f.gc), error.out());
            text = formatDouble(value);
            break;
        }
        case NodeType::Boolean:
            text = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(f.gc), error.out()) ? L"true" : L"false";
            break;
        case NodeType::String:
        case NodeType::Enumeration: {
            const char* value =
                f.type == NodeType::String
                    ? arv_gc_string_get_value(ARV_GC_STRING(f.gc), error.out())
                    : arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(f.gc), error.out());
            text = widen(value != nullptr ? value : "");
            break;
        }
        case NodeType::EnumEntry:
            // Entries, categories and commands return early without touching Aravis, so no error
            // check is needed for them.
            return widen(f.symbol);
        case NodeType::Category: {
            std::string children;
            for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(f.gc));
                 item != nullptr; item = item->next) {
                // A category's text is the names of its features joined by commas, with no spaces,
                // such as "Width,Height".
                children += (children.empty() ? "" : ",") +
                            std::string(static_cast<const char*>(item->data));
            }
            return widen(children);
        }
        case NodeType::Command:
            return L"";
        default:
            throw zrbBase::invalid_argument("node " + f.name + " has no text value");
    }
    // Runs while the caller still holds the camera lock, so the throw passes out through locked.
    checkFeature(error, f.name);
    return text;
}

void FeatureMap::fromString(Node& node, std::wstring_view text) {
    const Feature& f = feature(node);
    // Converted once, then used by the number parsers and as the string or symbol sent to Aravis.
    const std::string narrowText = narrow(text);
    switch (f.type) {
        case NodeType::Integer:
            setInteger(node, parseInteger(narrowText, f.name));
            return;
        case NodeType::Float:
            setFloat(node, parseFloat(narrowText, f.name));
            return;
        case NodeType::Boolean:
            setBoolean(node, parseBoolean(narrowText, f.name));
            return;
        // Any text, even an empty one, executes the command.
        case NodeType::Command:
            execute(node);
            return;
        case NodeType::String:
        case NodeType::Enumeration: {
            // An unknown symbol is rejected before the lock is taken and before anything reaches
            // the camera.
            if (f.type == NodeType::Enumeration &&
                std::find(f.entries.begin(), f.entries.end(), narrowText) == f.entries.end()) {
                throw zrbBase::invalid_argument("no entry " + narrowText + " in enumeration " +
                                                f.name);
            }
            GLib::GErrorHolder error;
            camera_->locked([&](ArvDevice*) {
                requireWritable(f);
                if (f.type == NodeType::String) {
                    arv_gc_string_set_value(ARV_GC_STRING(f.gc), narrowText.c_str(), error.out());
                } else {
                    arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(f.gc),
                                                        narrowText.c_str(), error.out());
                }
            });
            checkFeature(error, f.name);
            written(node);
            return;
        }
        case NodeType::EnumEntry:
        case NodeType::Category:
            throw zrbBase::invalid_argument("node " + f.name + " is not writable");
        default:
            throw zrbBase::invalid_argument("node " + f.name + " has no text value");
    }
}

void FeatureMap::requireWritable(const Feature& f) const {
    const ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(f.gc);
    // Only RW and WO pass; RO, NI, NA and any other mode throw the same read-only message as a
    // write the camera refuses.
    if (mode != ARV_GC_ACCESS_MODE_RW && mode != ARV_GC_ACCESS_MODE_WO) {
        throw zrbBase::invalid_argument("node " + f.name + " is not writable");
    }
}

void FeatureMap::watch(Node& node) {
    auto& f = static_cast<Feature&>(node);
    std::optional<std::wstring> now;
    try {
        // Read before mutex_ is taken, since toString takes the camera lock, and written takes
        // these two locks only one at a time.
        now = toString(node);
    } catch (const std::exception&) {
        // Unreadable for now: its first readable value counts as a change.
    }
    std::lock_guard lock(mutex_);
    // Watching a node twice keeps it once, with the value seen the first time; the new reading is
    // dropped.
    if (std::find(watched_.begin(), watched_.end(), &f) == watched_.end()) {
        watched_.push_back(&f);
        f.seen = std::move(now);
    }
}

void FeatureMap::written(Node& node) {
    std::vector<Feature*> watched;
    {
        std::lock_guard lock(mutex_);
        // The list is copied so that mutex_ is not held while the camera is read.
        watched = watched_;
    }
    std::vector<std::pair<Feature*, std::optional<std::wstring>>> values;
    camera_->locked([&](ArvDevice*) {
        for (Feature* f : watched) {
            try {
                values.emplace_back(f, textOf(*f));
            } catch (const std::exception&) {
                // An unreadable value is stored as empty, so the next readable value counts as a
                // change.
                values.emplace_back(f, std::nullopt);
            }
        }
    });
    std::vector<Feature*> changed;
    {
        std::lock_guard lock(mutex_);
        for (auto& [f, value] : values) {
            // The written node is left out here because it is always notified below, which
            // prevents a second notification for it. An empty value never counts as a change, but
            // it still replaces the stored one.
            if (f != &node && value && value != f->seen) {
                changed.push_back(f);
            }
            f->seen = std::move(value);
        }
    }
    // Notifications go out with neither lock held, the written node first and then every changed
    // watched node in watch order.
    notify(node);
    for (Feature* f : changed) {
        notify(*f);
    }
}

}  // namespace Contracts::Kit::Aravis
