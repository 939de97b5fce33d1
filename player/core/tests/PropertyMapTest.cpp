/*
 * Checks the settings store: a map of string entries, a collection that adds named sections, and
 * their XML form. Most tests pass a document or a filled collection through Serialize and
 * Deserialize and compare the entries on the far side. Reading merges into what is there, but a
 * bad document changes nothing and leaves a reason in GetReadError and one line in the error log.
 * The rest cover the change event, the ownership of sections and reading from several threads.
 * Asking for a section creates it, so tests that must prove its absence look in GetSections
 * instead.
 */
#include "CoreTestSupport.h"

#include "serialization/SerializationHelper.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyEventArgs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <tinyxml.h>
#include <vector>

namespace Sonvia {
namespace {

std::string Written(PropertyMap& map)
{
    std::ostringstream out;
    map.Serialize(out);
    return out.str();
}

// Deserialize has no result here: a refused document shows only in GetReadError and the log, so
// callers look there.
void ReadInto(PropertyMap& map, const std::string& bytes)
{
    std::istringstream in(bytes);
    map.Deserialize(in);
}

class PropertyMapTest : public ::testing::Test {
protected:
    Testing::DeliveryReset mReset;
    // Collects logged errors for one test; tests with several cases therefore compare counts
    // before and after.
    Testing::LogCapture mLog;
};

TEST_F(PropertyMapTest, GetSetRemoveAndChangeEvent)
{
    PropertyMap map(L"audio");
    int fired = 0;
    int reason = -1;
    class ChangeHandler : public API::IEventHandler {
    public:
        ChangeHandler(int& fired, int& reason) : mFired(fired), mReason(reason) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override
        {
            ++mFired;
            // The cast is unchecked, so this handler fits only events that send PropertyEventArgs,
            // as Changed does.
            mReason = static_cast<PropertyEventArgs*>(args)->Reason;
            return 0;
        }
        SONVIA_RESERVED_SLOTS

    private:
        int& mFired;
        int& mReason;
    } handler(fired, reason);
    map.Changed.Subscribe(&handler);

    EXPECT_EQ(map.Get(L"OutputDevice"), L"");
    map.Set(L"OutputDevice", L"1");
    map.Set(L"OutputDevice", L"2");
    EXPECT_EQ(map.Get(L"OutputDevice"), L"2");
    // Set alone stays silent, however often it is called. The owner announces a batch of changes
    // with FireChanged, whose number arrives as Reason.
    EXPECT_EQ(fired, 0);
    map.FireChanged(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(reason, 1);

    // Removing an absent key is allowed and does nothing.
    map.Remove(L"absent");
    map.Remove(L"OutputDevice");
    EXPECT_EQ(map.Get(L"OutputDevice"), L"");
    map.Set(L"a", L"1");
    map.Clear();
    EXPECT_TRUE(map.GetEntries().empty());
    // Reading an absent key adds nothing to the written form.
    map.Get(L"never");
    EXPECT_EQ(Written(map), "<audio />");
    // The handler was declared after the map and so is destroyed first; without this the event
    // would keep a pointer to a dead object.
    map.Changed.Unsubscribe(&handler);
}

TEST_F(PropertyMapTest, WrittenFormOfACollection)
{
    PropertyCollection options(L"options");
    options.Set(L"MajorVersion", L"0");
    options.GetSection(L"audio")->Set(L"OutputDevice", L"1");
    // A collection's own entries come before its sections, with no white space between elements.
    EXPECT_EQ(Written(options),
              "<options><add key=\"MajorVersion\" value=\"0\" /><audio><add key=\"OutputDevice\" value=\"1\" />"
              "</audio></options>");

    PropertyCollection onlySections(L"c");
    onlySections.GetSection(L"s")->Set(L"k", L"v");
    EXPECT_EQ(Written(onlySections), "<c><s><add key=\"k\" value=\"v\" /></s></c>");
}

TEST_F(PropertyMapTest, KeysAndSectionsAreWrittenInCodePointOrder)
{
    PropertyCollection settings(L"options");
    // Inserted out of order. Code point order puts capitals before small letters and compares
    // digits one by one, so "Path10" comes before "Path2", and the accented letter follows "a".
    for (const wchar_t* key : {L"a", L"Path2", L"\u00e9", L"B", L"Path10", L"Z"})
        settings.Set(key, L"");
    for (const wchar_t* name : {L"skins", L"Audio", L"import"})
        settings.GetSection(name)->Set(L"k", L"v");
    std::vector<std::string> order;
    TiXmlDocument document;
    document.Parse(Written(settings).c_str(), nullptr, TIXML_ENCODING_UTF8);
    for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        order.push_back(child->Attribute("key") != nullptr ? child->Attribute("key") : child->Value());
    EXPECT_EQ(order, (std::vector<std::string>{"B", "Path10", "Path2", "Z", "a", "\xc3\xa9", "Audio", "import", "skins"}));
}

TEST_F(PropertyMapTest, AWrittenCollectionReadsBackWhole)
{
    PropertyCollection written(L"options");
    // Values that a careless writer would lose. An XML parser turns a raw line break or tab in an
    // attribute into a blank, and text that looks like a reference, such as "&#x41;", would come
    // back as "A" if its ampersand were not escaped.
    const std::vector<std::pair<std::wstring, std::wstring>> entries = {
        {L"quotes", L"say \"hi\" and 'bye'"},
        {L"markup", L"<a href=\"x\">&amp;</a>"},
        {L"reference", L"&#x41; &lt;"},
        {L"lines", L"one\ntwo\r\nthree\tfour"},
        {L"control", L"\x01\x1f"},
        {L"blanks", L"  both ends  "},
        {L"Gr\u00fc\u00dfe", L"\u65e5\u672c\u8a9e \U0001F3B5"},
    };
    for (const auto& [key, value] : entries)
        written.Set(key, value);
    // The added "!" makes the section's keys differ from the collection's, so entries that land on
    // the wrong level show up.
    for (const auto& [key, value] : entries)
        written.GetSection(L"import")->Set(key + L"!", value);
    written.GetSection(L"empty");

    // The root element read here is "options", so a collection takes a document whatever its root
    // is called; a plain map does not.
    PropertyCollection read(L"whatever");
    std::wstring text;
    SerializationHelper().SaveToString(text, written);
    SerializationHelper().LoadFromString(text, read);
    EXPECT_EQ(read.GetReadError(), L"");
    EXPECT_EQ(read.GetSection(L"import")->GetEntries(), written.GetSection(L"import")->GetEntries());
    EXPECT_EQ(read.GetEntries(), written.GetEntries());
    // The empty section was not written, so reading cannot bring it back.
    EXPECT_EQ(read.GetSections().count(L"empty"), 0u);
}

// An empty key would be written as key="", and a section without entries
// as an empty element, which reads back as an entry with an empty key: a
// save after a start that read one wrote key="" ever after.
TEST_F(PropertyMapTest, NoEmptyKeyIsWrittenNorReadBackFromAnEmptySection)
{
    PropertyCollection settings(L"options");
    // Two sources of an empty key: <plugins/> has no children and so reads as an entry with empty
    // key and value, and the skins section holds one outright.
    ReadInto(settings, "<options><add key='MajorVersion' value='0'/><plugins/><skins><add key='' value='x'/>"
                       "<add key='a' value='1'/></skins></options>");
    // Creates the section, still without entries, which is the other thing that must not be
    // written.
    settings.GetSection(L"plugins");
    const std::string text = Written(settings);
    EXPECT_EQ(std::string::npos, text.find("key=\"\"")) << text;
    EXPECT_EQ(std::string::npos, text.find("plugins")) << text;

    PropertyCollection again(L"options");
    ReadInto(again, text.c_str());
    // The empty keys are gone after one save and load, while the real entry on each level is kept.
    EXPECT_EQ(again.GetEntries(), (PropertyMap::Entries{{L"MajorVersion", L"0"}}));
    EXPECT_EQ(again.GetSection(L"skins")->GetEntries(), (PropertyMap::Entries{{L"a", L"1"}}));
}

TEST_F(PropertyMapTest, ReadingFollowsTheSettingsForm)
{
    struct Case {
        const char* what;
        const char* document;
        // What the collection itself must hold; the next field is what its audio section must
        // hold, and when that is empty the section must not exist.
        std::vector<std::pair<std::wstring, std::wstring>> entries;
        std::vector<std::pair<std::wstring, std::wstring>> audio;
    };
    // What decides between entry and section is whether an element has child elements, not its
    // name. So <setting key='a' value='1'/> is an entry like <add>, and a bare <audio/> is an
    // entry with an empty key. For duplicates the rules differ: the last entry with a key wins,
    // but the first section with a name.
    const std::vector<Case> cases = {
        {"any element name is an entry",
         "<configuration><setting key='a' value='1'/></configuration>", {{L"a", L"1"}}, {}},
        {"missing attributes read as empty",
         "<o><add value='v'/><add key='k'/></o>", {{L"", L"v"}, {L"k", L""}}, {}},
        {"a later duplicate key wins", "<o><add key='k' value='1'/><add key='k' value='2'/></o>", {{L"k", L"2"}}, {}},
        {"an empty element below the collection is an entry", "<o><audio/></o>", {{L"", L""}}, {}},
        {"the first of two sections with one name is read (twice)",
         "<o><audio><add key='a' value='1'/></audio><audio><add key='b' value='2'/></audio></o>", {},
         {{L"a", L"1"}}},
        {"declarations, comments and a byte-order mark are fine",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><!-- saved --><o><audio><!-- x --><add key='a' "
         "value='&lt;1&gt;'/></audio></o>",
         {}, {{L"a", L"<1>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyCollection settings(L"options");
        ReadInto(settings, c.document);
        EXPECT_EQ(settings.GetReadError(), L"");
        EXPECT_EQ(settings.GetEntries(), PropertyMap::Entries(c.entries.begin(), c.entries.end()));
        // Looked up in this list because GetSection would create the missing section and hide the
        // result.
        const auto sections = settings.GetSections();
        if (c.audio.empty())
            EXPECT_EQ(sections.count(L"audio"), 0u);
        else
            EXPECT_EQ(settings.GetSection(L"audio")->GetEntries(), PropertyMap::Entries(c.audio.begin(), c.audio.end()));
    }
    // The log covers the whole loop, so none of the odd but accepted forms may log an error.
    EXPECT_TRUE(mLog.Errors().empty());
}

TEST_F(PropertyMapTest, ReadingMergesIntoWhatIsThere)
{
    PropertyCollection settings(L"options");
    settings.Set(L"kept", L"1");
    settings.Set(L"replaced", L"old");
    settings.GetSection(L"audio")->Set(L"kept", L"2");
    settings.GetSection(L"plugins")->Set(L"p", L"1");
    // Touches one entry and adds one to audio. Keys and sections the document does not mention
    // have to survive, on both levels.
    ReadInto(settings, "<options><add key='replaced' value='new'/><audio><add key='added' value='3'/></audio></options>");
    EXPECT_EQ(settings.Get(L"kept"), L"1");
    EXPECT_EQ(settings.Get(L"replaced"), L"new");
    EXPECT_EQ(settings.GetSection(L"audio")->Get(L"kept"), L"2");
    EXPECT_EQ(settings.GetSection(L"audio")->Get(L"added"), L"3");
    EXPECT_EQ(settings.GetSection(L"plugins")->Get(L"p"), L"1");

    // A map reads only the element of its own name.
    PropertyMap audio(L"audio");
    ReadInto(audio, "<video><add key='a' value='1'/></video>");
    EXPECT_TRUE(audio.GetEntries().empty());
    // The root must match the map's name, but the entry's element name is free here too.
    ReadInto(audio, "<audio><x key='a' value='1'/></audio>");
    EXPECT_EQ(audio.Get(L"a"), L"1");
}

TEST_F(PropertyMapTest, BadDocumentsAreRefusedWholeAndLogged)
{
    // A hundred thousand open elements. A reader that recursed once per level could run out of
    // stack, so this has to be refused, not crash.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    for (int i = 0; i < 100000; ++i)
        nested += "</a>";
    std::string huge = "<options><add key='big' value='";
    // 9 << 20 is 9,437,184 characters in a single value. The document is otherwise well formed, so
    // it is its size that gets it refused.
    huge += std::string(9u << 20, 'x');
    huge += "'/></options>";
    // The documents are std::string because one holds a NUL byte, at which a plain C string would
    // end. Several carry a readable a='1' ahead of the error, so a reader that stored entries as
    // it went would be caught.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not XML", "just some text"},
        {"unclosed", "<options><add key='a' value='1'/>"},
        {"mismatched end tag", "<options><audio></options></audio>"},
        {"two roots", "<options><add key='a' value='1'/></options><options/>"},
        {"stray end tag", "<options></options></audio>"},
        {"text outside the root", "<options/>trailing"},
        {"unknown entity", "<options><add key='a' value='&bogus;'/></options>"},
        {"surrogate reference", "<options><add key='a' value='&#xD800;'/></options>"},
        {"NUL reference", "<options><add key='a' value='&#0;'/></options>"},
        {"not UTF-8", "<options><add key='a' value='\xe9t\xe9'/></options>"},
        {"NUL byte", std::string("<options><add key='a' value='1'/>") + '\0' + "</options>"},
        {"element inside an entry", "<options><audio><add key='a' value='1'><x/></add></audio></options>"},
        {"document type with entities",
         "<!DOCTYPE o [<!ENTITY e 'x'>]><options><add key='a' value='&e;'/></options>"},
        {"deeply nested", nested},
        {"huge", huge},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        PropertyCollection settings(L"options");
        // Known values on both levels; the checks below expect exactly these after the refusal.
        settings.Set(L"a", L"before");
        settings.GetSection(L"audio")->Set(L"a", L"before");
        const size_t errorsBefore = mLog.Errors().size();
        ReadInto(settings, bytes);
        EXPECT_NE(settings.GetReadError(), L"");
        // Exactly one more error: a refusal is neither silent nor reported twice.
        EXPECT_EQ(mLog.Errors().size(), errorsBefore + 1);
        EXPECT_EQ(settings.GetEntries(), (PropertyMap::Entries{{L"a", L"before"}}));
        EXPECT_EQ(settings.GetSection(L"audio")->GetEntries(), (PropertyMap::Entries{{L"a", L"before"}}));
        // Only audio from the setup: no section from the refused document was left behind.
        EXPECT_EQ(settings.GetSections().size(), 1u);

        // The next good document is read and clears the reason.
        ReadInto(settings, "<options><add key='a' value='after'/></options>");
        EXPECT_EQ(settings.GetReadError(), L"");
        EXPECT_EQ(settings.Get(L"a"), L"after");
    }
    // The logged text has to name the collection, so that the reader of a log can tell which
    // settings were refused.
    EXPECT_NE(mLog.Errors().front().find(L"options"), std::wstring::npos);

    PropertyMap audio(L"audio");
    // An entry may not contain an element; a plain map refuses this just as a collection does
    // inside a section.
    ReadInto(audio, "<audio><add key='a' value='1'><x/></add></audio>");
    EXPECT_NE(audio.GetReadError(), L"");
    EXPECT_TRUE(audio.GetEntries().empty());
}

TEST_F(PropertyMapTest, SectionsOutliveClearAndReplacement)
{
    // Static because a member function of a local class cannot use the enclosing function's
    // automatic variables. It outlives the test, hence the reset below for repeated runs.
    static int destroyed = 0;
    class CountedMap : public PropertyMap {
    public:
        using PropertyMap::PropertyMap;
        ~CountedMap() override { ++destroyed; }
    };
    destroyed = 0;
    {
        PropertyCollection settings(L"options");
        PropertyMap* audio = settings.GetSection(L"audio");
        EXPECT_EQ(settings.GetSection(L"audio"), audio);
        audio->Set(L"OutputDevice", L"1");

        // Clear detaches the sections without deleting them, so pointers handed out earlier stay
        // usable until the collection goes.
        settings.Clear();
        PropertyMap* fresh = settings.GetSection(L"audio");
        // Both maps are alive at once, so the addresses must differ.
        EXPECT_NE(fresh, audio);
        EXPECT_TRUE(fresh->GetEntries().empty());
        EXPECT_EQ(audio->Get(L"OutputDevice"), L"1");  // still usable, no longer written
        EXPECT_EQ(Written(settings), "<options />") << "a section without entries is left out";

        auto* replaced = new CountedMap(L"skins");
        // The collection takes ownership of the map passed in, and replacing it keeps the old one
        // alive as Clear does. That is why the count is still 0 after the second call.
        settings.SetSection(L"skins", replaced);
        settings.SetSection(L"skins", new CountedMap(L"skins"));
        replaced->Set(L"DefaultSkin", L"3");
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(replaced->Get(L"DefaultSkin"), L"3");

        // Unlike replacing, removing deletes a map at once: the count goes to 1. Removing the same
        // name again is harmless, and the other counted map is freed with the collection, which
        // makes 2.
        settings.RemoveSection(L"skins");
        EXPECT_EQ(destroyed, 1);
        settings.RemoveSection(L"skins");
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(settings.GetSections().count(L"skins"), 0u);
    }
    // The collection frees what it kept.
    EXPECT_EQ(destroyed, 2);
}

TEST_F(PropertyMapTest, DumpListsTheEntriesOfEverySection)
{
    PropertyCollection settings(L"options");
    settings.Set(L"MajorVersion", L"0");
    settings.GetSection(L"audio")->Set(L"OutputDevice", L"\u00e9");
    ::testing::internal::CaptureStdout();
    // Prints the collection's own entries first, then each section under its own heading, and
    // converts wide text to UTF-8 on the way out.
    settings.Dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "----- options ------\nkey = MajorVersion, value = 0\n----- audio ------\nkey = OutputDevice, value = "
              "\xc3\xa9\n");
}

TEST_F(PropertyMapTest, WorkerThreadsReadWhileTheGuiThreadWrites)
{
    PropertyCollection configuration(L"configuration");
    PropertyMap* appSettings = configuration.GetSection(L"appSettings");
    // Set before the readers start; otherwise a reader could get the empty string of an absent key
    // and count it as unexpected.
    appSettings->Set(L"LogLevel", L"error");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> unexpected{0};
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                // The whole lookup is repeated each time, so both the section list and the entries
                // are read while the writer is busy. Only the two values ever written are allowed;
                // a torn or missing one is counted.
                const std::wstring level = configuration.GetSection(L"appSettings")->Get(L"LogLevel");
                if (level != L"error" && level != L"trace")
                    ++unexpected;
            }
        });
    }
    for (int i = 0; i < 5000; ++i) {
        appSettings->Set(L"LogLevel", i % 2 == 0 ? L"trace" : L"error");
        // The first 50 rounds insert new keys, "Other0" to "Other49", so the map grows under the
        // readers; later rounds only overwrite.
        appSettings->Set(L"Other" + std::to_wstring(i % 50), L"x");
    }
    // The readers loop until they see this, and they use local variables by reference, so they
    // must be stopped and joined before the test returns.
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();
    // Read after the joins, when no reader can still add to it.
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace Sonvia
