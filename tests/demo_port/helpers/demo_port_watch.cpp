// `demo_port_watch program [arguments]`: runs the program in a network namespace
// of its own, with the loopback interface up and a UDP socket of the watch's
// own at 127.0.0.1:8888, where a running demo's video server listens on the
// machine. Nothing the program sends there can reach the machine's port; the
// watch counts it instead. Prints "datagrams: N" and, for each of the first few,
// its first bytes, then ends with the program's status. Ends with 77 when this
// machine gives no network namespace (no user namespaces for a non-root user).
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNoNamespace = 77;
constexpr unsigned short kDemoVideoPort = 8888;
constexpr int kShownDatagrams = 5;

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A network namespace of the process's own: as root directly, else inside a
// user namespace that maps the caller's ids to root (as `unshare -rn` does).
bool enterOwnNetwork() {
    if (::geteuid() == 0) return ::unshare(CLONE_NEWNET) == 0;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    return writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

int bindDemoPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDemoVideoPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The datagram's first bytes, the printable ones as they are.
std::string shown(const char* data, ssize_t size) {
    std::string out;
    for (ssize_t i = 0; i < size && i < 48; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_port_watch program [arguments]\n");
        return 2;
    }
    if (!enterOwnNetwork()) {
        std::printf("no network namespace here: %s\n", std::strerror(errno));
        return kNoNamespace;
    }
    if (!loopbackUp()) {
        std::printf("the namespace's loopback does not come up: %s\n", std::strerror(errno));
        return kNoNamespace;
    }
    const int port = bindDemoPort();
    if (port < 0) {
        std::printf("cannot bind 127.0.0.1:%d in the namespace: %s\n", kDemoVideoPort, std::strerror(errno));
        return 1;
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "demo_port_watch: cannot run %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    int datagrams = 0;
    std::string lines;
    const auto drain = [&] {
        char buffer[65536];
        for (ssize_t n; (n = ::recv(port, buffer, sizeof buffer, 0)) >= 0;) {
            if (++datagrams <= kShownDatagrams) lines += "  " + shown(buffer, n) + "\n";
        }
    };
    int status = 0;
    for (;;) {
        pollfd wait{port, POLLIN, 0};
        ::poll(&wait, 1, 50);
        drain();
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return 1;
    }
    drain();
    std::printf("datagrams: %d\n%s", datagrams, lines.c_str());
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::printf("the program ended by signal %d\n", WTERMSIG(status));
    return 1;
}
