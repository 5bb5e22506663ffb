/*
 * Runs a body with reduced rights: a non-root caller has the files' modes changed around it, root
 * forks a child that takes another identity.
 */
#include "support/reader.h"

#include <sys/wait.h>
#include <unistd.h>

namespace mb::test {

int as_reader(const Installation& inst, const std::function<int()>& body) {
    if (::geteuid() != 0) {
        for (const auto& e : fs::directory_iterator(inst.dir())) fs::permissions(e.path(), fs::perms(0444));
        const int code = body();
        for (const auto& e : fs::directory_iterator(inst.dir())) fs::permissions(e.path(), fs::perms(0644));
        return code & 0xFF;
    }
    // The user "nobody" must reach the files: the temporary folders open to
    // all for reading.
    for (fs::path p = inst.dir(); p.string().rfind("/tmp/", 0) == 0; p = p.parent_path())
        fs::permissions(p, fs::perms(0755), fs::perm_options::add);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group must go first: once the root user id is given up, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 98 marks a child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace mb::test
