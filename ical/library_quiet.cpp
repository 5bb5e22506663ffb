/*
 * Swaps descriptor 2 for /dev/null while the object lives, keeping a duplicate from which the
 * destructor restores it.
 */
#include "ical/library_quiet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace mb::ical {

LibraryQuiet::LibraryQuiet() {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // saved_ stays -1, so the destructor leaves standard error alone.
    if (null < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(null);
}

LibraryQuiet::~LibraryQuiet() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace mb::ical
