// Interface ids, the QueryInterface chains and the order of the virtual
// operations, which plug-ins are compiled against.
#include "api/ICore.h"
#include "api/IService.h"
#include "errors/Exception.h"
#include "events/EventArgs.h"
#include "events/ExitEventArgs.h"
#include "events/IEventMarshaller.h"
#include "events/SnEvent.h"
#include "metadata/MetaMap.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyEventArgs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace Sonvia {
namespace {

using API::IBase;

// A class with two interfaces, like the services that carry several faces.
class ServiceAndCore : public API::IService, public API::ICore {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Test Service"; }
    IBase* GetService(int) override { return nullptr; }
    SONVIA_RESERVED_SLOTS
};

struct Face {
    std::string name;
    IBase* face;
    int id;
    std::set<int> chain;
};

TEST(InterfaceIds, EachFaceAnswersItsOwnChainOnly)
{
    ServiceAndCore service;
    SnEvent event;
    EventArgs args;
    ExitEventArgs exitArgs;
    PropertyEventArgs propertyArgs(0);
    PropertyCollection settings(L"options");
    API::MetaMap meta;
    const std::vector<Face> faces = {
        {"IService of a two-face class", static_cast<API::IService*>(&service), 5, {5, 4, 0}},
        {"ICore of the same class", static_cast<API::ICore*>(&service), 20, {20, 0}},
        {"SnEvent", &event, 3, {3, 0}},
        {"EventArgs", &args, 1, {1, 0}},
        {"ExitEventArgs", &exitArgs, 1, {1, 0}},
        {"PropertyEventArgs", &propertyArgs, 1, {1, 0}},
        {"ISerializable of a collection", static_cast<API::ISerializable*>(&settings), 8, {8, 0}},
        {"IXMLSerializable of a collection", static_cast<API::IXMLSerializable*>(&settings), 9, {9, 0}},
        {"MetaMap", &meta, 30, {30, 0}},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(face.name);
        EXPECT_EQ(face.face->GetInterfaceId(), face.id);
        for (int id = -2; id <= 46; ++id) {
            IBase* const expected = face.chain.count(id) != 0 ? face.face : nullptr;
            EXPECT_EQ(face.face->QueryInterface(id), expected) << "id " << id;
        }
        EXPECT_EQ(face.face->Reserved1(), 0);
        EXPECT_EQ(face.face->Reserved2(), 0);
        EXPECT_EQ(face.face->Reserved3(), 0);
        EXPECT_EQ(face.face->Reserved4(), 0);
    }
    // Release on an object that is not handed out frees nothing.
    EXPECT_EQ(static_cast<IBase&>(event).Release(), 0);
    EXPECT_EQ(args.Release(), 0);
    EXPECT_EQ(static_cast<API::IService&>(service).Release(), 0);
    EXPECT_EQ(event.GetHandlerCount(), 0);
}

TEST(InterfaceIds, TableHasFortyThreeIdsWithTwoGaps)
{
    EXPECT_EQ(API::IID_IBase, 0);
    EXPECT_EQ(API::IID_ICore, 20);
    EXPECT_EQ(API::IID_ILibrary, 21);
    EXPECT_EQ(API::IID_ITaskManager, 23);
    EXPECT_EQ(API::IID_IAction, 25);
    EXPECT_EQ(API::IID_IActionGroup, 27);
    EXPECT_EQ(API::IID_IMetadata, 30);
    EXPECT_EQ(API::IID_ICommandGroup, 33);
    EXPECT_EQ(API::IID_IWebClient, 40);
    EXPECT_EQ(API::IID_IBrowserTask, 44);
    EXPECT_EQ(API::IID_Last, 44);
}

// The slot of a virtual member function in its class's table (Itanium C++ ABI:
// the pointer holds 1 plus the byte offset of the slot).
template <class MemberFunction>
std::ptrdiff_t Slot(MemberFunction function)
{
    struct Representation {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &function, sizeof representation);
    return (representation.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(InterfaceIds, VirtualOperationsKeepTheirSlots)
{
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "slot layout checked on x86 only";
#endif
    // Slots 2 and 3 are the two entries of the virtual destructor.
    EXPECT_EQ(Slot(&IBase::GetInterfaceId), 0);
    EXPECT_EQ(Slot(&IBase::QueryInterface), 1);
    EXPECT_EQ(Slot(&IBase::Release), 4);
    EXPECT_EQ(Slot(&IBase::Reserved1), 5);
    EXPECT_EQ(Slot(&IBase::Reserved4), 8);

    EXPECT_EQ(Slot(&API::IEventHandler::Invoke), 9);
    EXPECT_EQ(Slot(&API::IEvent::Subscribe), 9);
    EXPECT_EQ(Slot(&API::IEvent::Unsubscribe), 10);
    EXPECT_EQ(Slot(&SnEvent::Fire), 11);
    EXPECT_EQ(Slot(&SnEvent::GetHandlerCount), 12);
    EXPECT_EQ(Slot(&API::IComponent::Initialize), 9);
    EXPECT_EQ(Slot(&API::IComponent::Close), 10);
    EXPECT_EQ(Slot(&API::IService::GetName), 11);
    EXPECT_EQ(Slot(&API::ICore::GetService), 9);
    EXPECT_EQ(Slot(&API::ISerializable::Serialize), 9);
    EXPECT_EQ(Slot(&API::ISerializable::Deserialize), 10);
    EXPECT_EQ(Slot(&API::IXMLSerializable::ToXml), 9);
    EXPECT_EQ(Slot(&API::IXMLSerializable::FromXml), 10);

    EXPECT_EQ(Slot(&API::IMetadata::GetValue), 9);
    EXPECT_EQ(Slot(&API::IMetadata::SetValue), 10);
    EXPECT_EQ(Slot(&API::IMetadata::GetTypeName), 11);
    EXPECT_EQ(Slot(&API::IMetadata::HasValue), 12);
    EXPECT_EQ(Slot(&API::IMetadata::RemoveValue), 13);
    EXPECT_EQ(Slot(&API::IMetadata::IsEmpty), 14);
    EXPECT_EQ(Slot(&API::IMetadata::Clear), 15);

    EXPECT_EQ(Slot(&PropertyMap::Serialize), 9);
    EXPECT_EQ(Slot(&PropertyMap::Deserialize), 10);
    EXPECT_EQ(Slot(&PropertyMap::ToXml), 11);
    EXPECT_EQ(Slot(&PropertyMap::FromXml), 12);
    EXPECT_EQ(Slot(&PropertyMap::Get), 13);
    EXPECT_EQ(Slot(&PropertyMap::Set), 14);
    EXPECT_EQ(Slot(&PropertyMap::Remove), 15);
    EXPECT_EQ(Slot(&PropertyMap::Clear), 16);
    EXPECT_EQ(Slot(&PropertyMap::FireChanged), 17);
    EXPECT_EQ(Slot(&PropertyMap::Dump), 18);
    EXPECT_EQ(Slot(&PropertyCollection::SetSection), 19);
    EXPECT_EQ(Slot(&PropertyCollection::RemoveSection), 20);
    EXPECT_EQ(Slot(&PropertyCollection::GetSection), 21);

    // Outside the family: the destructor first, then the one operation.
    EXPECT_EQ(Slot(&IEventMarshaller::Marshal), 2);
    EXPECT_EQ(Slot(&Exception::GetMessage), 2);
}

}  // namespace
}  // namespace Sonvia
