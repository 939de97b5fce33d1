/*
 * Defines the exception types that carry the ids or names behind a failure as public fields. Three
 * macros stamp out the concrete classes, grouped in one namespace per part of the engine, and are
 * undefined at the end so they don't leak into including files. A handler for IKovaException&
 * receives any stamped class and asks it for its text through the virtual GetMessage, while
 * general slips past such a handler and needs its own or a catch-all.
 */
#pragma once

#include "KovaExport.h"

#include <string>

// The engine's exceptions. Every class but `general` derives from
// IKovaException; GetMessage composes the text anew at each call.
namespace kova {
namespace error {

// Catch it by non-const reference: GetMessage is not const, and the class is abstract, so it
// cannot be caught by value.
class KOVA_EXPORT IKovaException {
public:
    // Defined out of line, which ties the type information to the one library holding the
    // definition. Handlers in other shared libraries can then match the exception.
    virtual ~IKovaException();
    virtual const std::wstring& GetMessage() = 0;

protected:
    // Protected so that an overriding GetMessage can build its text here and return a reference,
    // which lives no longer than the exception object.
    std::wstring mMessage;
};

// Thrown by the render groups; deliberately outside the IKovaException family.
class KOVA_EXPORT general {
public:
    // The thrower supplies the finished text, and handlers read mMessage directly because there is
    // no GetMessage here.
    explicit general(std::wstring message) : mMessage(std::move(message)) {}
    std::wstring mMessage;
};

// Declares GetMessage without a body, so a class added with this macro also needs its own
// definition in a source file. The closing semicolon is part of the macro, so uses take none.
#define KOVA_ERROR_CLASS_1(name, T1, f1)                 \
    class KOVA_EXPORT name : public IKovaException {    \
    public:                                             \
        explicit name(T1 a1) : f1(std::move(a1)) {}     \
        const std::wstring& GetMessage() override;      \
        T1 f1;                                          \
    };
// Arguments fill the fields in the order listed: invalid_port_number(3, 7) sets mMid to 3 and
// mPortNumber to 7. With two int fields the compiler cannot notice swapped arguments.
#define KOVA_ERROR_CLASS_2(name, T1, f1, T2, f2)                                    \
    class KOVA_EXPORT name : public IKovaException {                               \
    public:                                                                        \
        name(T1 a1, T2 a2) : f1(std::move(a1)), f2(std::move(a2)) {}               \
        const std::wstring& GetMessage() override;                                 \
        T1 f1;                                                                     \
        T2 f2;                                                                     \
    };
// The types are macro arguments, so one containing a comma, such as a map, would be split in two
// and needs a typedef first.
#define KOVA_ERROR_CLASS_3(name, T1, f1, T2, f2, T3, f3)                                         \
    class KOVA_EXPORT name : public IKovaException {                                            \
    public:                                                                                     \
        name(T1 a1, T2 a2, T3 a3) : f1(std::move(a1)), f2(std::move(a2)), f3(std::move(a3)) {}  \
        const std::wstring& GetMessage() override;                                              \
        T1 f1;                                                                                  \
        T2 f2;                                                                                  \
        T3 f3;                                                                                  \
    };

namespace ports {
// The first id is not the same kind throughout this group: some classes carry the mid of the
// module, others the pid of the port.
KOVA_ERROR_CLASS_2(invalid_port_number, int, mMid, int, mPortNumber)
KOVA_ERROR_CLASS_2(duplicate_port_name, int, mMid, std::wstring, mPortName)
KOVA_ERROR_CLASS_2(create_failed, int, mMid, std::wstring, mPortName)
KOVA_ERROR_CLASS_1(invalid_pid, int, mPid)
KOVA_ERROR_CLASS_2(no_connection, int, mOutputPid, int, mInputPid)
KOVA_ERROR_CLASS_2(incompatible_ports, int, mOutputNumber, int, mInputNumber)
KOVA_ERROR_CLASS_2(invalid_channel, int, mPid, int, mChannel)
KOVA_ERROR_CLASS_2(invalid_channel_size, int, mPid, int, mChannelSize)
KOVA_ERROR_CLASS_1(allocate_failed, int, mPid)
KOVA_ERROR_CLASS_1(invalid_data_pointer, int, mPid)
KOVA_ERROR_CLASS_1(write_failed, int, mPid)
KOVA_ERROR_CLASS_1(read_failed, int, mPid)
}  // namespace ports

namespace modules {
KOVA_ERROR_CLASS_1(invalid_mid, int, mMid)
KOVA_ERROR_CLASS_1(invalid_factory_id, int, mFactoryId)
KOVA_ERROR_CLASS_1(factory_create_failed, int, mFactoryId)
// Its message is the engine's last-error text at the time it is asked for.
KOVA_ERROR_CLASS_2(module_create_failed, int, mId, std::wstring, mName)
}  // namespace modules

namespace parameters {
KOVA_ERROR_CLASS_2(invalid_parameter_id, int, mId, std::wstring, mOperation)
KOVA_ERROR_CLASS_2(invalid_parameter_index, int, mId, int, mIndex)
KOVA_ERROR_CLASS_2(invalid_parameter_name, int, mMid, std::wstring, mName)
KOVA_ERROR_CLASS_2(duplicate_parameter_name, int, mMid, std::wstring, mName)
}  // namespace parameters

namespace data {
KOVA_ERROR_CLASS_3(load_saved_module_failed, std::wstring, mLibrary, std::wstring, mModuleName, int, mMid)
}  // namespace data

#undef KOVA_ERROR_CLASS_1
#undef KOVA_ERROR_CLASS_2
#undef KOVA_ERROR_CLASS_3

}  // namespace error
}  // namespace kova
