/*
 * Checks how a requested name becomes a path directly inside the temp folder. Each table row pairs
 * a request with the file name expected from it, and one parameterized test joins that name to a
 * fixed folder and compares. A separate test varies the folder argument instead.
 */
#include "OutputFilePath.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct NameCase {
    const wchar_t* requested;
    const wchar_t* expected;
};

// Both names, quoted, in ASCII: a test's name is then the same in every build.
void PrintQuoted(const wchar_t* text, std::ostream* out)
{
    *out << '"';
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c >= 0x20 && *c < 0x7F && *c != L'"' && *c != L'\\') {
            *out << static_cast<char>(*c);
        } else {
            // Ten characters at most, a backslash, u and eight hex digits, plus the terminator, so
            // 16 is enough.
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(*c));
            *out << escaped;
        }
    }
    *out << '"';
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase.
void PrintTo(const NameCase& c, std::ostream* out)
{
    PrintQuoted(c.requested, out);
    *out << " gives ";
    PrintQuoted(c.expected, out);
}

class OutputFilePathCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputFilePathCases, StaysDirectlyInsideTheTempFolder)
{
    EXPECT_EQ(std::wstring(L"/tmp/sonvia/") + GetParam().expected,
              OutputFilePath(L"/tmp/sonvia/", GetParam().requested));
}

// Only the part after the last slash or backslash counts: "a/.." leaves "..", which, like an empty
// name, falls back to "output". An existing extension is not doubled, whatever its case, and a
// control character becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Names, OutputFilePathCases,
                         ::testing::Values(NameCase{L"output", L"output.wav"},
                                           NameCase{L"take one", L"take one.wav"},
                                           NameCase{L"../../etc/passwd", L"passwd.wav"},
                                           NameCase{L"/home/user/song", L"song.wav"},
                                           NameCase{L"..\\..\\windows\\mix", L"mix.wav"},
                                           NameCase{L"..", L"output.wav"},
                                           NameCase{L".", L"output.wav"},
                                           NameCase{L"", L"output.wav"},
                                           NameCase{L"folder/", L"output.wav"},
                                           NameCase{L"a/..", L"output.wav"},
                                           NameCase{L"mix.wav", L"mix.wav"},
                                           NameCase{L"mix.WAV", L"mix.wav"},
                                           NameCase{L".wav", L"output.wav"},
                                           NameCase{L"line\nbreak", L"line_break.wav"},
                                           NameCase{L"Zoë – café", L"Zoë – café.wav"}));

TEST(OutputFilePath, TempFolderWithoutTrailingSlashOrMissing)
{
    EXPECT_EQ(L"/var/tmp/x/output.wav", OutputFilePath(L"/var/tmp/x", L"output"));
    // Without a folder the result is empty, not a bare "output.wav" that would resolve against the
    // working directory.
    EXPECT_EQ(L"", OutputFilePath(L"", L"output"));
}

}  // namespace
