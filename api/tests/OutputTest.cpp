// Output devices: their names joined for the caller, and picking one.
#include "PlayableGraph.h"

#include <string>
#include <vector>

namespace {

using OutputDevices = PlayableGraph;

constexpr int kDeviceNames = 602;

// The index is looked up by name because the place of the Null device depends on what else the
// machine lists.
TEST_F(OutputDevices, TheNullDeviceIsListedAndCanBeChosen)
{
    const std::vector<std::wstring> names = ApiEngine::OutputDeviceNames();
    int null = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == L"Null")
            null = static_cast<int>(i);
    }
    ASSERT_GE(null, 0);
    EXPECT_EQ(0, SNV_SetOutputDevice(null));
    int device = -1;
    ASSERT_EQ(0, SNV_GetOutputDevice(&device));
    EXPECT_EQ(null, device);
    EXPECT_NE(0, SNV_SetOutputDevice(static_cast<int>(names.size()) + 5)) << "the module refuses a bad index";
}

// The size counts characters and carets but not the final NUL: "A", "BC" and "D" give 4 + 2 = 6. A
// caller therefore has to allocate one more than the size.
TEST_F(OutputDevices, NamesAreJoinedWithCarets)
{
    struct Case {
        std::vector<std::wstring> names;
        int size;
        std::wstring joined;
    };
    const Case cases[] = {
        {{L"A", L"BC", L"D"}, 6, L"A^BC^D"},
        {{L"solo"}, 4, L"solo"},
        {{L"", L"X", L""}, 3, L"^X^"},
        {{L""}, 0, L""},
    };
    // The module lists its devices once, when first asked; what item 0 holds
    // after that is what the flat API joins.
    int listed = -7;
    // Must come before the names are replaced, or that first listing could overwrite the test's
    // own.
    ASSERT_EQ(0, SNV_GetOutputDeviceNamesSize(&listed));
    for (const Case& c : cases) {
        ASSERT_EQ(0, api->Editor().SetParameterStringVectorAndWait(kDeviceNames, c.names, 0));
        int size = -7;
        ASSERT_EQ(0, SNV_GetOutputDeviceNamesSize(&size));
        EXPECT_EQ(c.size, size);
        // Four spare places: one for the NUL and three that must still hold '#', which shows a
        // write past the end.
        std::wstring buffer(static_cast<size_t>(c.size) + 4, L'#');
        ASSERT_EQ(0, SNV_GetOutputDeviceNames(buffer.data()));
        EXPECT_EQ(c.joined + L'\0' + L"###", buffer) << "the text and its NUL, nothing more";
    }

    // An empty list is told apart from a single empty name: its size is -1, not 0, and the buffer
    // is not written at all, not even a NUL.
    ASSERT_EQ(0, api->Editor().SetParameterStringVectorAndWait(kDeviceNames, {}, 0));
    int size = 0;
    ASSERT_EQ(0, SNV_GetOutputDeviceNamesSize(&size));
    EXPECT_EQ(-1, size);
    wchar_t untouched[] = L"keep";
    ASSERT_EQ(0, SNV_GetOutputDeviceNames(untouched));
    EXPECT_STREQ(L"keep", untouched);
}

}  // namespace
