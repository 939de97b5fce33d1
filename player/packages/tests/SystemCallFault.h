#pragma once

#include <string>

namespace Sonvia::Testing {

// Makes one kind of system call of this test program fail, as a full disk,
// a read-only one or a file system that refuses a rename would: while the
// fault is set, each call whose path holds `pathPart` fails with `error`
// and does nothing; every other call is the C library's own. One at a time.
class SystemCallFault {
public:
    enum class Call {
        MakeTemporaryFolder,  // mkdtemp
        RenameTwo,            // renameat2 (an exchange of two folders)
    };
    SystemCallFault(Call call, std::string pathPart, int error);
    ~SystemCallFault();
    SystemCallFault(const SystemCallFault&) = delete;
    SystemCallFault& operator=(const SystemCallFault&) = delete;

    // The calls that failed so far.
    int Failed() const;
};

}  // namespace Sonvia::Testing
