#pragma once

// File names of shared libraries on this platform.
namespace sonvia {
namespace libraries {

// A module library is a file of the Modules folder whose text after its last
// "." is exactly this.
constexpr const char* kModuleSuffix = "so";

constexpr const wchar_t* kInput = L"libPennat.so";
constexpr const wchar_t* kRoom = L"libOrvane.so";
constexpr const wchar_t* kMouse = L"libTrundel.so";
constexpr const wchar_t* kReverb = L"libReverb.so";
constexpr const wchar_t* kTone = L"libEQ.so";
constexpr const wchar_t* kOutput = L"libHesper.so";

// Decoder add-ons, loaded from the application folder.
constexpr const char* kAacAddOn = "libbass_aac.so";
constexpr const char* kFlacAddOn = "libbassflac.so";

}  // namespace libraries
}  // namespace sonvia
