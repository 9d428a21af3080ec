#include "platform/internal/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::detail {

int openRegularFile(const char* hostPath, int flags, mode_t mode, bool* noRegularFile) {
    if (noRegularFile) *noRegularFile = false;
    // A FIFO opened without waiting opens at once for reading and fails at once (ENXIO) for
    // writing when nothing reads it; a regular file's reads and writes do not heed the flag, which
    // is taken off all the same.
    const int fd = ::open(hostPath, flags | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st;
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (!S_ISREG(st.st_mode)) {
        refusal = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (noRegularFile) *noRegularFile = true;
    }
    else if (const int status = ::fcntl(fd, F_GETFL);
             status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal == 0) return fd;
    ::close(fd);
    errno = refusal;
    return -1;
}

}  // namespace platform::detail
