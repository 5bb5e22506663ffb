/*
 * Forks a child that tries the lock and answers with one byte over a pipe, then blocks on a second
 * pipe until end() closes the parent's side.
 */
#include "support/lock_holder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "store/install_lock.h"

namespace mb::test {

LockHolder::LockHolder(const std::string& directory) {
    int ready[2], release[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const auto lock = InstallLock::try_acquire(directory);
        const char got = lock && lock->held() ? 'y' : 'n';
        if (::write(ready[1], &got, 1) != 1) ::_exit(2);
        // Held until the parent closes its end (or ends itself).
        char c;
        while (::read(release[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char got = 'n';
    // A child that dies before answering gives end of file here, as the parent has closed its own
    // write end; that counts as not held.
    if (::read(ready[0], &got, 1) != 1) got = 'n';
    ::close(ready[0]);
    held_ = got == 'y';
}

LockHolder::~LockHolder() { end(); }

void LockHolder::end() {
    if (pid_ <= 0) return;
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call a no-op, so the destructor may follow an explicit end().
    pid_ = -1;
}

}  // namespace mb::test
