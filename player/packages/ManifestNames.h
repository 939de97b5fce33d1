/*
 * Keeps the spelling of the manifest's names in one place, as wide-character constants. They are
 * pointers, so == between one of them and another wide pointer compares addresses, not text;
 * compare through std::wstring or wcscmp.
 */
#pragma once

namespace Sonvia {
namespace IO {

// Names in an Echoverse manifest: the root element and its version attribute,
// the property elements, the song and component lists, and the song keys.
namespace ManifestNames {

// XML names are case-sensitive, so the capitals inside names such as originalUuid are part of the
// name.
inline constexpr const wchar_t* Manifest = L"manifest";
inline constexpr const wchar_t* Version = L"version";
inline constexpr const wchar_t* Name = L"name";
inline constexpr const wchar_t* Description = L"description";
inline constexpr const wchar_t* Author = L"author";
inline constexpr const wchar_t* Uuid = L"uuid";
inline constexpr const wchar_t* OriginalUuid = L"originalUuid";
inline constexpr const wchar_t* VisualVersion = L"visualVersion";
inline constexpr const wchar_t* BackgroundReferrer = L"backgroundReferrer";
inline constexpr const wchar_t* AudioLock = L"audioLock";
inline constexpr const wchar_t* VisualLock = L"visualLock";
inline constexpr const wchar_t* MotionLock = L"motionLock";
inline constexpr const wchar_t* RoomValue = L"roomValue";
inline constexpr const wchar_t* IntensityValue = L"intensityValue";
inline constexpr const wchar_t* ContainsVideo = L"containsVideo";
// The names of a list and of its items differ by one letter, and a mix-up still compiles.
inline constexpr const wchar_t* Songs = L"songs";
inline constexpr const wchar_t* Song = L"song";
inline constexpr const wchar_t* Components = L"components";
inline constexpr const wchar_t* Component = L"component";

// The song keys start here. Artist is one of them, while Author above is a property of the
// manifest itself.
inline constexpr const wchar_t* FileName = L"fileName";
inline constexpr const wchar_t* Album = L"album";
inline constexpr const wchar_t* Artist = L"artist";
inline constexpr const wchar_t* TrackTitle = L"trackTitle";
inline constexpr const wchar_t* Genre = L"genre";
inline constexpr const wchar_t* Referrer = L"referrer";

}  // namespace ManifestNames
}  // namespace IO
}  // namespace Sonvia
