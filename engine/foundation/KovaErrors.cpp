/*
 * Builds the message texts of the engine's exceptions. Nearly every GetMessage passes a format and
 * the exception's stored fields to compose, which rebuilds mMessage and returns a reference to it.
 * The text is thus made anew at each call, and the reference lasts only as long as the exception
 * object. One module error takes its text from the error manager instead.
 */
#include "KovaErrors.h"

#include "CErrorManager.h"

#include <initializer_list>

namespace kova {
namespace error {
namespace {

struct Field {
    // Neither constructor is explicit, so a braced list such as {mMid, mPortNumber} or {mPortName,
    // mMid} turns numbers and strings alike into fields.
    Field(int value) : text(std::to_wstring(value)) {}
    Field(const std::wstring& value) : text(value) {}
    std::wstring text;
};

// Replaces each "%d" or "%s" of the format by the next field, in order.
const std::wstring& compose(std::wstring& out, const wchar_t* format, std::initializer_list<Field> fields)
{
    out.clear();
    auto next = fields.begin();
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        // Both directives are treated alike, since each field is already text. Once the fields run
        // out, further directives are copied as they stand; surplus fields are ignored. At the
        // last character, p[1] is the terminator.
        if (p[0] == L'%' && (p[1] == L'd' || p[1] == L's') && next != fields.end()) {
            // Inserted text is not scanned again, so a "%d" inside a port name stays as it is.
            out += next->text;
            ++next;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

IKovaException::~IKovaException() = default;

namespace ports {
const std::wstring& invalid_port_number::GetMessage()
{
    return compose(mMessage, L"Module MID=%d tried to create a port using an invalid port number of %d", {mMid, mPortNumber});
}
const std::wstring& duplicate_port_name::GetMessage()
{
    // Fields go by position, so the name comes first here: port "out" of module 4 gives: Duplicate
    // port name, "out", for module MID=4.
    return compose(mMessage, L"Duplicate port name, \"%s\", for module MID=%d", {mPortName, mMid});
}
const std::wstring& create_failed::GetMessage()
{
    return compose(mMessage, L"Failed to create port, \"%s\", for module MID=%d", {mPortName, mMid});
}
const std::wstring& invalid_pid::GetMessage()
{
    return compose(mMessage, L"An invalid port ID was used, PID=%d", {mPid});
}
const std::wstring& no_connection::GetMessage()
{
    return compose(mMessage, L"No connection exists between ports PID=%d and PID=%d", {mOutputPid, mInputPid});
}
const std::wstring& incompatible_ports::GetMessage()
{
    return compose(mMessage, L"Cannot connect incompatible ports, %d to %d", {mOutputNumber, mInputNumber});
}
const std::wstring& invalid_channel::GetMessage()
{
    return compose(mMessage, L"Port PID=%d tried to used an invalid channel, %d", {mPid, mChannel});
}
const std::wstring& invalid_channel_size::GetMessage()
{
    return compose(mMessage, L"Invalid channel size, PID = %d", {mPid});
}
const std::wstring& allocate_failed::GetMessage()
{
    return compose(mMessage, L"Failed to allocate memory for port PID=%d", {mPid});
}
const std::wstring& invalid_data_pointer::GetMessage()
{
    return compose(mMessage, L"Port PID=%d tried to use an uninitialized data pointer", {mPid});
}
const std::wstring& write_failed::GetMessage()
{
    return compose(mMessage, L"Failed to write to port PID=%d", {mPid});
}
const std::wstring& read_failed::GetMessage()
{
    return compose(mMessage, L"Failed to read from port PID=%d", {mPid});
}
}  // namespace ports

namespace modules {
const std::wstring& invalid_mid::GetMessage()
{
    return compose(mMessage, L"Invalid module ID, %d", {mMid});
}
const std::wstring& invalid_factory_id::GetMessage()
{
    return compose(mMessage, L"Invalid module factory ID, %d", {mFactoryId});
}
const std::wstring& factory_create_failed::GetMessage()
{
    return compose(mMessage, L"Failed to create module using Module Factory %d", {mFactoryId});
}
const std::wstring& module_create_failed::GetMessage()
{
    // Copied into mMessage because the function returns a reference. The error manager is asked at
    // this call, so the text is the error recorded last by then.
    mMessage = CErrorManager::Instance()->GetLastErrorText();
    return mMessage;
}
}  // namespace modules

namespace parameters {
const std::wstring& invalid_parameter_id::GetMessage()
{
    return compose(mMessage, L"An invalid parameter ID was used, %d, in call to %s", {mId, mOperation});
}
const std::wstring& invalid_parameter_index::GetMessage()
{
    return compose(mMessage, L"An invalid parameter index was used, ID=%d index=%d", {mId, mIndex});
}
const std::wstring& invalid_parameter_name::GetMessage()
{
    return compose(mMessage, L"Module MID=%d tried to create a parameter with an invalid name, \"%s\"", {mMid, mName});
}
const std::wstring& duplicate_parameter_name::GetMessage()
{
    return compose(mMessage, L"Module MID=%d tried to create a parameter with a duplicate parameter name, \"%s\"",
                   {mMid, mName});
}
}  // namespace parameters

namespace data {
const std::wstring& load_saved_module_failed::GetMessage()
{
    // The module id comes last here, unlike in the parameter name errors above: "fx", "gain" and 7
    // end the text with library=fx, module name=gain, MID=7.
    return compose(mMessage, L"failed to load the module from file, library=%s, module name=%s, MID=%d",
                   {mLibrary, mModuleName, mMid});
}
}  // namespace data

}  // namespace error
}  // namespace kova
