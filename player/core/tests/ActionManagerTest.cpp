// Action records and the action manager: lookup by exact name, first match,
// and the origin of a group.
#include "CoreTestSupport.h"
#include "events/ActionEventArgs.h"
#include "helpers/Action.h"
#include "services/ActionManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Sonvia::API::Action;
using Sonvia::Services::ActionManager;

namespace {

class Group : public Sonvia::API::IActionGroup {
public:
    Group(const char* name, Action* table) : mName(name), mTable(table) {}
    void GetName(char* buffer) override { std::strcpy(buffer, mName.c_str()); }
    int GetCount() override
    {
        int count = 0;
        while (mTable[count].GetId() != Sonvia::API::ActionEndId)
            ++count;
        return count;
    }
    Sonvia::API::IAction* GetAction(int index) override { return &mTable[index]; }
    void Execute(int action) override { executed.push_back(action); }
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override
    {
        for (int i = 0; i < GetCount(); ++i) {
            if (mTable[i].GetId() == id)
                return i;
        }
        return -1;
    }
    std::vector<int> executed;
    SONVIA_RESERVED_SLOTS

private:
    std::string mName;
    Action* mTable;
};

Action gTable[] = {Action("Open", 1), Action("**sep**", Sonvia::API::ActionSeparatorId), Action("Save", 2),
                   Action("**end**", Sonvia::API::ActionEndId)};
Action gEmpty[] = {Action("**end**", Sonvia::API::ActionEndId)};

class Registered : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        groups.push_back(static_cast<Sonvia::ActionEventArgs*>(args)->Group);
        return 0;
    }
    std::vector<Sonvia::API::IActionGroup*> groups;
    SONVIA_RESERVED_SLOTS
};

TEST(Action, RecordsCopyTheirTextsWithinTheField)
{
    char buffer[Sonvia::API::ActionTextSize];
    EXPECT_STREQ("Open", gTable[0].GetText(buffer));
    Action action;
    EXPECT_EQ(Sonvia::API::ActionEndId, action.GetId());
    const std::string tooLong = std::string(254, 'x') + "\xc3\xa9";  // the accent would straddle the end
    action.SetText(tooLong.c_str());
    EXPECT_EQ(std::string(254, 'x'), action.Text()) << "cut at a character boundary";
    action.SetText(nullptr);
    EXPECT_STREQ("", action.Text());
}

TEST(ActionManager, FindsTheFirstGroupOfExactlyThatName)
{
    ActionManager actions;
    Registered registered;
    actions.ActionGroupRegistered.Subscribe(&registered);
    Group file("File", gTable), fileAgain("File", gEmpty), help("Help", gEmpty);
    actions.RegisterActionGroup(&file);
    actions.RegisterActionGroup(&fileAgain);
    actions.RegisterActionGroup(&help);
    actions.RegisterActionGroup(&help);

    EXPECT_EQ((std::vector<Sonvia::API::IActionGroup*>{&file, &fileAgain, &help, &help}), registered.groups);
    EXPECT_EQ(4u, actions.GetGroups().size());
    EXPECT_EQ(&file, actions.FindActionGroup(L"File"));
    EXPECT_EQ(nullptr, actions.FindActionGroup(L"file"));
    EXPECT_EQ(nullptr, actions.FindActionGroup(L"File "));
    EXPECT_EQ(&help, actions.FindActionGroup(L"Help"));
    EXPECT_EQ(3, file.GetCount()) << "the separator counts";
    EXPECT_EQ(0, fileAgain.GetCount());
    EXPECT_EQ(2, file.FindAction(2));

    actions.Close();
    EXPECT_EQ(nullptr, actions.FindActionGroup(L"File"));
}

TEST(ActionManager, AGroupTakenBackIsGoneWithEveryRegistrationAndItsOrigin)
{
    ActionManager actions;
    Group file("File", gTable), help("Help", gEmpty);
    Sonvia::API::IPlugin* loading = reinterpret_cast<Sonvia::API::IPlugin*>(&help);  // a stand-in record
    actions.SetPluginSource([&] { return loading; });
    actions.RegisterActionGroup(&help);
    actions.SetPluginSource(nullptr);
    actions.RegisterActionGroup(&file);
    actions.RegisterActionGroup(&help);
    {
        Sonvia::Testing::ActionGroupRegistration held(actions, file);
        EXPECT_EQ(4u, actions.GetGroups().size());
    }
    EXPECT_EQ((std::vector<Sonvia::API::IActionGroup*>{&help, &help}), actions.GetGroups())
        << "the guard took back both registrations of its group";
    actions.UnregisterActionGroup(&help);
    EXPECT_TRUE(actions.GetGroups().empty());
    EXPECT_EQ(nullptr, actions.FindActionGroup(L"Help"));
    EXPECT_EQ(nullptr, actions.GetOrigin(&help));
    actions.UnregisterActionGroup(&help);
    actions.UnregisterActionGroup(nullptr);
}

TEST(ActionManager, AGroupRegisteredWhileAPluginStartsBelongsToIt)
{
    ActionManager actions;
    Group own("Own", gEmpty), theirs("Theirs", gEmpty);
    actions.RegisterActionGroup(&own);
    Sonvia::API::IPlugin* loading = reinterpret_cast<Sonvia::API::IPlugin*>(&theirs);  // a stand-in record
    actions.SetPluginSource([&] { return loading; });
    actions.RegisterActionGroup(&theirs);
    EXPECT_EQ(nullptr, actions.GetOrigin(&own));
    EXPECT_EQ(loading, actions.GetOrigin(&theirs));
}

}  // namespace
