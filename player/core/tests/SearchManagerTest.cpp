// The search manager: blank normalisation, the skip of an unchanged query
// where the scope searches while typing, and searching all scopes.
#include "services/SearchManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Sonvia::Services::SearchManager;

namespace {

// Takes the place of a searchable component and logs each scope and text it is asked for. The two
// constructor values decide how the manager treats it: whether its scopes search while typing, and
// how many scopes there are.
class Searchable : public Sonvia::API::ISearcheable {
public:
    Searchable(bool live, int scopes) : mLive(live), mScopes(scopes) {}
    // The pair stores the text as a std::string, so the record stays valid after the caller's
    // buffer is gone.
    void Search(int scope, const char* text) override { searches.emplace_back(scope, text); }
    // Gives the same answer for every scope, so one object is either wholly live or wholly not.
    bool IsFieldActive(int) override { return mLive; }
    int GetFieldCount() override { return mScopes; }
    void GetFieldInfo(int, Sonvia::API::IInfo*) override {}
    std::vector<std::pair<int, std::string>> searches;
    SONVIA_RESERVED_SLOTS

private:
    bool mLive;
    int mScopes;
};

// Carries a searchable to the manager without owning it: the Searchable must outlive the task. A
// null pointer makes a task that cannot be searched.
class Task : public Sonvia::API::ITask {
public:
    explicit Task(Sonvia::API::ISearcheable* searchable) : mSearchable(searchable) {}
    bool CanShow() override { return true; }
    bool IsMainTask() override { return true; }
    void GetInfo(Sonvia::API::IInfo*) override {}
    int GetId() override { return 1; }
    int GetSearchKind() override { return 2; }
    Sonvia::API::IComponent* GetComponent() override { return nullptr; }
    Sonvia::API::ISearcheable* GetSearcheable() override { return mSearchable; }
    Sonvia::API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow*) override { return nullptr; }
    void OnShown() override {}
    void OnHidden() override {}
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}
    SONVIA_RESERVED_SLOTS

private:
    Sonvia::API::ISearcheable* mSearchable;
};

// Runs of spaces shrink to one and those at the ends go, but a tab is left alone: in "a\tb  c"
// only the double space changes.
TEST(SearchManager, NormalisesSpacesOnly)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"  the   beatles ", L"the beatles"},
        {L"   ", L""},
        {L"", L""},
        {L"a\tb  c", L"a\tb c"},
        {L"caf\u00e9  noir", L"caf\u00e9 noir"},
    };
    for (const auto& [query, normal] : cases)
        EXPECT_EQ(std::wstring(normal), SearchManager::Normalize(query));
}

TEST(SearchManager, AnUnchangedQueryIsSkippedOnlyWhereTheScopeSearchesWhileTyping)
{
    SearchManager search;
    Searchable library(true, 1);
    Searchable web(false, 1);
    Task libraryTask(&library), webTask(&web);

    search.Search(&libraryTask, 0, L"abba  gold");
    // Normalises to "abba gold", the same as the call before, so the live library is not searched
    // again.
    search.Search(&libraryTask, 0, L" abba gold ");
    EXPECT_EQ(1u, library.searches.size());
    EXPECT_EQ("abba gold", library.searches[0].second);
    search.Search(&webTask, 0, L"abba   gold");
    // Also equal to the last query once normalised, yet it runs, because this scope does not
    // search while typing.
    search.Search(&webTask, 0, L"abba gold");
    EXPECT_EQ(2u, web.searches.size());

    // A new manager starts with an empty last query, while library still holds its one earlier
    // search. The count of 1 below therefore means that nothing was added.
    SearchManager fresh;
    fresh.Search(&libraryTask, 0, L"   ");
    EXPECT_EQ(1u, library.searches.size()) << "blanks against an empty last query: skipped";
    fresh.Search(&libraryTask, 0, L"x");
    EXPECT_EQ(2u, library.searches.size());
}

TEST(SearchManager, AllScopesAndTasksThatCannotBeSearched)
{
    SearchManager search;
    Searchable three(false, 3), none(false, 0);
    Task task(&three), empty(&none), plain(nullptr);
    // Scope -1 stands for all scopes: with a field count of 3 the query goes to 0, 1 and 2 in that
    // order.
    search.Search(&task, -1, L"q");
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{0, "q"}, {1, "q"}, {2, "q"}}), three.searches);
    search.Search(&empty, -1, L"other");
    EXPECT_TRUE(none.searches.empty());
    EXPECT_EQ(L"other", search.GetLastQuery()) << "stored although nothing ran";
    // Neither a task without a searchable nor a null task replaces the stored query, unlike the
    // task with zero scopes above.
    search.Search(&plain, 0, L"ignored");
    search.Search(nullptr, 0, L"ignored");
    EXPECT_EQ(L"other", search.GetLastQuery());
}

}  // namespace
