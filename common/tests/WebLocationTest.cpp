#include "WebLocation.h"

#include <gtest/gtest.h>

namespace {

using sonvia::EncodedWebLocation;
using sonvia::IsWebLocation;

TEST(WebLocation, TheSchemeAloneDecidesInAnyLetterCase)
{
    const struct {
        const char* location;
        bool web;
    } cases[] = {
        {"http://host/a.mp3", true},
        {"HTTP://host/a.mp3", true},
        {"hTtPs://host/a.mp3", true},
        {"https://host/list.m3u?x=1", true},
        {"ftp://host/a.mp3", true},
        {"FTP://host/a.mp3", true},
        // A web scheme without an authority names nothing on this machine.
        {"http:/etc/passwd", true},
        {"https:a.mp3", true},
        {"http:", true},
        {"file:///music/a.mp3", false},
        {"sns://host/a.sns", false},
        {"httpx://host/a.mp3", false},
        {"xhttp://host/a.mp3", false},
        {"gopher://host/a.mp3", false},
        {"http//host/a.mp3", false},
        {" http://host/a.mp3", false},
        {"proxy?u=https://host/a.mp3", false},
        {"music/http://host/a.mp3", false},
        {"a.mp3", false},
        {"./http:/a.mp3", false},
        {"/music/http/a.mp3", false},
        {"C:\\Music\\a.mp3", false},
        {"C:/Music/a.mp3", false},
        {"Intro: Overture.mp3", false},
        {":http", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string narrow = c.location;
        const std::wstring wide(narrow.begin(), narrow.end());
        EXPECT_EQ(c.web, IsWebLocation(narrow)) << narrow;
        EXPECT_EQ(c.web, IsWebLocation(wide)) << narrow;
    }
    // A letter beyond ASCII that folds to one is no scheme letter.
    EXPECT_FALSE(IsWebLocation(std::wstring(L"\u0130ttp://host/a")));
    EXPECT_FALSE(IsWebLocation(std::wstring(L"htt\u0440://host/a")));
}

TEST(WebLocation, WhatAUriMayNotHoldRawIsPercentEncodedAndTheRestKept)
{
    const struct {
        const wchar_t* written;
        const wchar_t* encoded;
    } cases[] = {
        {L"http://host/my song.mp3", L"http://host/my%20song.mp3"},
        {L"http://host/my%20song.mp3", L"http://host/my%20song.mp3"},
        {L"http://host/caf\u00e9/\u6b4c.mp3", L"http://host/caf%C3%A9/%E6%AD%8C.mp3"},
        {L"http://host/\U0001F3B5.mp3", L"http://host/%F0%9F%8E%B5.mp3"},
        {L"http://user:pw@host:8000/a b.mp3?q=a b&x=%41#part two",
         L"http://user:pw@host:8000/a%20b.mp3?q=a%20b&x=%41#part%20two"},
        {L"http://host/[a]/!$&'()*+,;=~-._:@/?/", L"http://host/[a]/!$&'()*+,;=~-._:@/?/"},
        {L"http://host/a\"<>\\^`{|}.mp3", L"http://host/a%22%3C%3E%5C%5E%60%7B%7C%7D.mp3"},
        {L"http://host/100%.mp3", L"http://host/100%25.mp3"},
        {L"http://host/%zz%4", L"http://host/%25zz%254"},
        {L"http://host/a\tb\x7F", L"http://host/a%09b%7F"},
        {L"http://host/\xD800", L"http://host/%EF%BF%BD"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.encoded, EncodedWebLocation(std::wstring_view(c.written))) << c.written;
        // Encoding twice changes nothing.
        EXPECT_EQ(c.encoded, EncodedWebLocation(std::wstring_view(c.encoded))) << c.written;
    }
    // UTF-8 bytes are escaped as they are.
    EXPECT_EQ("http://host/caf%C3%A9%20x", EncodedWebLocation(std::string_view("http://host/caf\xC3\xA9 x")));
}

}  // namespace
