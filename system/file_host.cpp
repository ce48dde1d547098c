// The host calls of the file channel and the copy: the C library's, in a record a test can fill.
#include "system/file_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// ioctl takes its argument through "...": a plain function of one pointer stands for it.
int control_device(int handle, unsigned long request, void* argument) {
    return ioctl(handle, request, argument);
}

} // namespace

FileHost host_file_calls() {
    return {fstat, stat, control_device, pread};
}

[[gnu::hot]] FileHost& file_host() {
    static FileHost calls = host_file_calls();
    return calls;
}
