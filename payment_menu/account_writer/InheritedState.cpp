#include "InheritedState.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace account_writer {

namespace {

void OpenStandardDescriptors()
{
    // A closed standard descriptor would be the number the store's files get
    // next, and a message meant for standard error would land in the store.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) != fd)
            ::_exit(1);
    }
}

std::optional<std::string> Take(const char* name)
{
    const char* value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Lift(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

} // namespace

Handed ShedInheritedState()
{
    OpenStandardDescriptors();
    ::close_range(3, ~0u, 0);
    ::umask(077);

    Handed handed;
    handed.requesterId = Take("PKEXEC_UID");
#ifdef ACCOUNT_WRITER_TEST_STORE_VARIABLE
    handed.testStorePath = Take(ACCOUNT_WRITER_TEST_STORE_VARIABLE);
#endif
    ::clearenv();

    // A file-size or memory limit could stop the write after some bytes; the
    // replace is atomic all the same, but the cashier's update would fail.
    for (const int resource : {RLIMIT_FSIZE, RLIMIT_AS, RLIMIT_DATA, RLIMIT_CPU})
        Lift(resource, RLIM_INFINITY);
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 64)
        Lift(RLIMIT_NOFILE, 64);
    Lift(RLIMIT_CORE, 0); // a core file would hold the secrets

    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            ::signal(signal, SIG_DFL);
    }
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    return handed;
}

} // namespace account_writer
