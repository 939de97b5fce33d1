#include "ModesHold.h"

#include <initializer_list>

#include <sys/syscall.h>
#include <unistd.h>

namespace Sonvia::Testing {

ModesHold::ModesHold()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header, mBefore) != 0)
        return;
    __user_cap_data_struct held[2] = {mBefore[0], mBefore[1]};
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        held[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    // The raw call: it changes the calling thread alone, as the C library's would not.
    mHeld = syscall(SYS_capset, &header, held) == 0;
}

ModesHold::~ModesHold()
{
    if (!mHeld)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    syscall(SYS_capset, &header, mBefore);
}

}  // namespace Sonvia::Testing
