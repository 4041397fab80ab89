/*
 * Tests GenApi::NodeMap over maps built by BuildNodeMap from NodeSpec lists. The tests cover
 * listing node names and looking nodes up by name, with fallback to "Cust::" and "Std::" prefixes.
 * They also check that node objects are reused while held, how kit type and length choose a Node
 * subclass, and how values are read and written as text. mapOf wraps a built map under the name
 * L"Test" with no owner, and textOf reads any value node through ToString. The last tests show
 * that names are read once, when the map is created, and how refused writes and wrong handles
 * surface as exceptions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ZRGenApi.h"
#include "support/kit_objects.h"
#include "zrb/genapi/node_map.h"
#include "zrb/zrb_exception.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Zrb::KitHandle;
using Zrb::Test::BuildNodeMap;
using Zrb::Test::NodeSpec;
namespace GenApi = Zrb::GenApi;

std::shared_ptr<GenApi::NodeMap> mapOf(const std::vector<NodeSpec>& nodes) {
    // With nullptr as owner the map has no description, as the first test checks.
    return GenApi::NodeMap::Create(BuildNodeMap(nodes), L"Test", nullptr);
}

std::wstring textOf(const std::shared_ptr<GenApi::Node>& node) {
    // dynamic_pointer_cast yields null for a node that is no ValueNode, so callers pass only value
    // nodes.
    return std::dynamic_pointer_cast<GenApi::ValueNode>(node)->ToString();
}

class NodeMapTest : public ::testing::Test {
protected:
    Zrb::Test::LiveHandleCheck handles_;
};

TEST_F(NodeMapTest, ReadsEveryNodeNameAndHasNoDescriptionWithoutAnOwner) {
    auto map = mapOf({{"Width", ZRGENAPI_NODE_INTEGER}, {"Std::Height", ZRGENAPI_NODE_INTEGER}});
    // Names are listed in full, prefix included, and not in the order they were built.
    EXPECT_THAT(map->NodeNames(), ElementsAre(L"Std::Height", L"Width"));
    EXPECT_EQ(map->Name(), L"Test");
    EXPECT_EQ(map->Description(), L"");
    EXPECT_NE(map->Handle(), nullptr);
}

TEST_F(NodeMapTest, EmptyMapHasNoNodes) {
    auto map = mapOf({});
    EXPECT_TRUE(map->NodeNames().empty());
    // An empty map is still a valid NodeMap; lookups on it fail with out_of_range.
    EXPECT_THAT([&] { map->Node(L"Width"); },
                ThrowsMessage<std::out_of_range>(StrEq("no node for name")));
}

TEST_F(NodeMapTest, RefusesAnEmptyHandle) {
    // An empty KitHandle is refused before any kit call.
    EXPECT_THAT([] { GenApi::NodeMap::Create(KitHandle(), L"Test", nullptr); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle must not be null")));
}

// Each built node holds a distinct value, so found tells which node the lookup returned.
struct LookupCase {
    const char* name;
    std::vector<NodeSpec> nodes;
    const wchar_t* asked;
    const wchar_t* found;  // the value of the node found
};

class NodeLookup : public NodeMapTest, public ::testing::WithParamInterface<LookupCase> {};

// Order of lookup: the exact name, then "Cust::" plus it, then "Std::" plus it. A name that
// already carries a prefix matches exactly, as the last case shows.
TEST_P(NodeLookup, TriesThePlainNameThenCustThenStd) {
    auto map = mapOf(GetParam().nodes);
    EXPECT_EQ(textOf(map->Node(GetParam().asked)), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NodeLookup,
    ::testing::Values(
        LookupCase{"plain", {{"Gain", ZRGENAPI_NODE_STRING, 0, L"plain"}}, L"Gain", L"plain"},
        LookupCase{"std_only",
                   {{"Std::SizeFilled", ZRGENAPI_NODE_STRING, 0, L"std"}},
                   L"SizeFilled",
                   L"std"},
        LookupCase{"cust_before_std",
                   {{"Std::Gain", ZRGENAPI_NODE_STRING, 0, L"std"},
                    {"Cust::Gain", ZRGENAPI_NODE_STRING, 0, L"cust"}},
                   L"Gain",
                   L"cust"},
        LookupCase{"plain_before_cust",
                   {{"Cust::Gain", ZRGENAPI_NODE_STRING, 0, L"cust"},
                    {"Gain", ZRGENAPI_NODE_STRING, 0, L"plain"}},
                   L"Gain",
                   L"plain"},
        LookupCase{"prefixed_name_asked",
                   {{"Std::Gain", ZRGENAPI_NODE_STRING, 0, L"std"},
                    {"Cust::Gain", ZRGENAPI_NODE_STRING, 0, L"cust"}},
                   L"Std::Gain",
                   L"std"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeMapTest, UnknownNameIsOutOfRange) {
    auto map = mapOf({{"Std::Gain", ZRGENAPI_NODE_STRING}});
    // Matching is case sensitive ("gain"), and a prefixed name gets no fallback to the other
    // prefix, so "Cust::Gain" does not reach "Std::Gain"; the empty name matches nothing.
    for (const wchar_t* name : {L"Offset", L"gain", L"Cust::Gain", L""}) {
        EXPECT_THAT([&] { map->Node(name); },
                    ThrowsMessage<std::out_of_range>(StrEq("no node for name")));
    }
}

TEST_F(NodeMapTest, HandsOutTheSameNodeWhileHeldAndANewOneAfterwards) {
    auto map = mapOf({{"Width", ZRGENAPI_NODE_INTEGER, 0, L"640"}});
    // Baseline of live kit handles before any node exists; each node object in use adds one.
    const std::size_t withoutNodes = ZRBLiveHandleCount();
    auto first = map->Node(L"Width");
    EXPECT_EQ(ZRBLiveHandleCount(), withoutNodes + 1);
    // A second lookup while the first is held returns the same object and opens no new handle.
    EXPECT_EQ(map->Node(L"Width"), first);
    EXPECT_EQ(ZRBLiveHandleCount(), withoutNodes + 1);

    std::weak_ptr<GenApi::Node> released = first;
    // Dropping the only holder frees the node and its kit handle at once, so the map keeps no
    // strong reference.
    first.reset();
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(ZRBLiveHandleCount(), withoutNodes);

    // A fresh lookup builds a new node with a new handle.
    auto second = map->Node(L"Width");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(textOf(second), L"640");
    EXPECT_EQ(ZRBLiveHandleCount(), withoutNodes + 1);
}

// A node holds its map, so the map outlives the caller's pointer and goes only when its last node
// does.
TEST_F(NodeMapTest, ANodeKeepsItsMapAlive) {
    auto map = mapOf({{"Width", ZRGENAPI_NODE_INTEGER, 0, L"640"}});
    std::weak_ptr<GenApi::NodeMap> weakMap = map;
    auto node = map->Node<GenApi::IntegerNode>(L"Width");
    map.reset();
    ASSERT_FALSE(weakMap.expired());
    EXPECT_EQ(node->GetNodeMap()->Name(), L"Test");
    EXPECT_EQ(node->GetValue(), 640);
    node.reset();
    EXPECT_TRUE(weakMap.expired());
}

TEST_F(NodeMapTest, TypedLookupCastsOrFails) {
    auto map = mapOf({{"SizeFilled", ZRGENAPI_NODE_INTEGER, 0, L"1024"},
                      {"Counter", ZRGENAPI_NODE_INTEGER, 8, L"7"},
                      {"DeviceUserID", ZRGENAPI_NODE_STRING, 0, L"cam"}});
    EXPECT_EQ(map->Node<GenApi::IntegerNode>(L"SizeFilled")->GetValue(), 1024);
    // A register-backed integer is an integer too.
    EXPECT_EQ(map->Node<GenApi::IntegerNode>(L"Counter")->GetValue(), 7);
    EXPECT_NE(map->Node<GenApi::ValueNode>(L"DeviceUserID"), nullptr);
    // A node of another class raises runtime_error instead of returning null.
    EXPECT_THAT([&] { map->Node<GenApi::IntegerNode>(L"DeviceUserID"); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("requested node can not be casted to the given type")));
    EXPECT_THAT([&] { map->Node<GenApi::IntegerNode>(L"Missing"); },
                ThrowsMessage<std::out_of_range>(StrEq("no node for name")));
}

// info15 is the third NodeSpec value, called a length in the case names; together with type it
// picks the class.
struct TypeCase {
    const char* name;
    int32_t type;
    int64_t info15;
    std::type_index expected;
};

class NodeTypes : public NodeMapTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(NodeTypes, MapToTheirClass) {
    auto map = mapOf({{"Node", GetParam().type, GetParam().info15}});
    const std::shared_ptr<GenApi::Node> node = map->Node(L"Node");
    // typeid on the dereferenced node gives its dynamic class, so the exact class is checked, not
    // just a base.
    const GenApi::Node& object = *node;
    EXPECT_EQ(std::type_index(typeid(object)), GetParam().expected);
}

// For float, integer and string, a length picks the register-backed class, while a port stays
// PortNode. Type 10 without length, type 11 and values below -1 give the base Node, and any of
// these with a length (1, 2 or 1024 here) becomes RegisterNode. A negative length counts as none:
// integer with -5 stays IntegerNode.
INSTANTIATE_TEST_SUITE_P(
    EveryType, NodeTypes,
    ::testing::Values(TypeCase{"boolean", 1, 0, typeid(GenApi::BooleanNode)},
                      TypeCase{"category", 2, 0, typeid(GenApi::CategoryNode)},
                      TypeCase{"command", 3, 0, typeid(GenApi::CommandNode)},
                      TypeCase{"enumeration", 4, 0, typeid(GenApi::EnumerationNode)},
                      TypeCase{"enum_entry", 5, 0, typeid(GenApi::EnumEntryNode)},
                      TypeCase{"float", 6, 0, typeid(GenApi::FloatNode)},
                      TypeCase{"float_register", 6, 4, typeid(GenApi::FloatRegNode)},
                      TypeCase{"integer", 7, 0, typeid(GenApi::IntegerNode)},
                      TypeCase{"integer_register", 7, 8, typeid(GenApi::IntRegNode)},
                      TypeCase{"string", 8, 0, typeid(GenApi::StringNode)},
                      TypeCase{"string_register", 8, 64, typeid(GenApi::StringRegNode)},
                      TypeCase{"port", 9, 0, typeid(GenApi::PortNode)},
                      TypeCase{"port_with_length", 9, 16, typeid(GenApi::PortNode)},
                      TypeCase{"register_type_without_length", 10, 0, typeid(GenApi::Node)},
                      TypeCase{"register", 10, 1024, typeid(GenApi::RegisterNode)},
                      TypeCase{"other", 11, 0, typeid(GenApi::Node)},
                      TypeCase{"other_with_length", 11, 1, typeid(GenApi::RegisterNode)},
                      TypeCase{"below_minus_one", -2, 0, typeid(GenApi::Node)},
                      TypeCase{"below_minus_one_with_length", -2, 2, typeid(GenApi::RegisterNode)},
                      TypeCase{"negative_length", 7, -5, typeid(GenApi::IntegerNode)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeMapTest, ValuesGoBothWaysAsText) {
    auto map = mapOf({{"Width", ZRGENAPI_NODE_INTEGER, 0, L"640"},
                      {"Gain", ZRGENAPI_NODE_FLOAT, 0, L"1.5"},
                      {"ReverseX", ZRGENAPI_NODE_BOOLEAN, 0, L"false"},
                      {"UserID", ZRGENAPI_NODE_STRING, 64, L"Gr\u00fc\u00dfe"},
                      {"PixelFormat", ZRGENAPI_NODE_ENUMERATION}});
    // Entries are added through the kit after the map exists, and the enumeration's value starts
    // at the first entry, Mono8.
    ASSERT_EQ(ZRGenApiAddEnumEntry(map->Handle(), "PixelFormat", L"Mono8"), 0);
    ASSERT_EQ(ZRGenApiAddEnumEntry(map->Handle(), "PixelFormat", L"Mono16"), 0);

    struct Write {
        const wchar_t* node;
        const wchar_t* before;
        const wchar_t* written;
    };
    for (const Write& w : {Write{L"Width", L"640", L"320"}, Write{L"Gain", L"1.5", L"2.25"},
                           Write{L"ReverseX", L"false", L"true"},
                           Write{L"UserID", L"Gr\u00fc\u00dfe", L"\u2713 camera \U0001D11E"},
                           Write{L"PixelFormat", L"Mono8", L"Mono16"}}) {
        auto node = map->Node<GenApi::ValueNode>(w.node);
        EXPECT_EQ(node->ToString(), w.before) << w.node;
        // The value read back must equal the written text exactly, including characters beyond the
        // BMP in the string node.
        node->FromString(w.written);
        EXPECT_EQ(node->ToString(), w.written) << w.node;
    }
    // The typed value changed as well, not just its text.
    EXPECT_EQ(map->Node<GenApi::IntegerNode>(L"Width")->GetValue(), 320);
}

TEST_F(NodeMapTest, RefusedValuesRaiseTheKitError) {
    auto map = mapOf(
        {{"Width", ZRGENAPI_NODE_INTEGER, 0, L"640"}, {"PixelFormat", ZRGENAPI_NODE_ENUMERATION}});
    auto width = map->Node<GenApi::IntegerNode>(L"Width");
    EXPECT_THAT(
        [&] { width->FromString(L"wide"); },
        ThrowsMessage<std::invalid_argument>(StrEq("'wide' is no valid value for node Width")));
    // 20 digits exceed the int64 range, so the write is refused as out_of_range, while malformed
    // text is invalid_argument; both messages name the node.
    EXPECT_THAT([&] { width->FromString(L"99999999999999999999"); },
                ThrowsMessage<std::out_of_range>(StrEq("value out of range for node Width")));
    // Refused writes leave the old value in place.
    EXPECT_EQ(width->ToString(), L"640");
    auto format = map->Node<GenApi::ValueNode>(L"PixelFormat");
    EXPECT_THAT(
        [&] { format->FromString(L"RGB8"); },
        ThrowsMessage<std::invalid_argument>(StrEq("no entry RGB8 in enumeration PixelFormat")));
}

TEST_F(NodeMapTest, CategoriesAndEnumEntriesCannotBeWritten) {
    auto map = mapOf({{"Root", ZRGENAPI_NODE_CATEGORY, 0, L"Width,Height"},
                      {"PixelFormat", ZRGENAPI_NODE_ENUMERATION}});
    ASSERT_EQ(ZRGenApiAddEnumEntry(map->Handle(), "PixelFormat", L"Mono8"), 0);
    auto root = map->Node<GenApi::CategoryNode>(L"Root");
    EXPECT_EQ(root->ToString(), L"Width,Height");
    // A category refuses any write with "not implemented" and keeps its text.
    EXPECT_THAT([&] { root->FromString(L"Width"); },
                ThrowsMessage<std::logic_error>(StrEq("not implemented")));
    EXPECT_EQ(root->ToString(), L"Width,Height");
    // The map was read before the entry was added: its names are fixed.
    EXPECT_THAT([&] { map->Node(L"EnumEntry_PixelFormat_Mono8"); },
                ThrowsMessage<std::out_of_range>(StrEq("no node for name")));
    // ShareHandle gives a second reference to the same kit map, so a new NodeMap reads the names
    // again, now including the entry.
    auto reread = GenApi::NodeMap::Create(Zrb::ShareHandle(map->Handle()), L"Test", nullptr);
    // An entry's node name is EnumEntry_, then the enumeration name, then an underscore and the
    // entry name.
    auto entry = reread->Node<GenApi::EnumEntryNode>(L"EnumEntry_PixelFormat_Mono8");
    EXPECT_EQ(entry->ToString(), L"Mono8");
    // Enum entries refuse writes with their own message.
    EXPECT_THAT([&] { entry->FromString(L"Mono16"); },
                ThrowsMessage<std::logic_error>(StrEq("not supported for enum entry node")));
}

TEST_F(NodeMapTest, HandlesOfOtherKindsOrReleasedOnesEndInTheKitError) {
    {
        Zrb::KitHandle image = Zrb::Test::BuildImage(4, 4);
        // An image handle fails at the node count call, whose fixed message is raised with the
        // type the kit code selects.
        EXPECT_THAT([&] { GenApi::NodeMap::Create(std::move(image), L"Test", nullptr); },
                    ThrowsMessage<std::invalid_argument>(StrEq("failed to get node count")));
    }
    // The temporary holder releases the map at once.
    ZRBHandle released = BuildNodeMap({}).get();
    // Only the exception type is checked for a released handle.
    EXPECT_THROW(GenApi::NodeMap::Create(Zrb::ShareHandle(released), L"Test", nullptr),
                 Zrb::ZrbException);
}

}  // namespace
