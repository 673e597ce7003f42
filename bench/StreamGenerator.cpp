#include "StreamGenerator.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Writes all of s, waiting for room; false when the line is gone.
bool writeAll(int fd, const char *s, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w > 0) {
            s += w;
            n -= size_t(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

// Sweeps of n points joined by "}{", about 256 KiB in all, ending right
// after a "}{" so that writing it again and again continues the stream.
std::string sweeps(int n) {
    std::string one;
    one.reserve(size_t(n) * 3 + 2);
    for (int p = 0; p < n; ++p) {
        const unsigned raw = StreamGenerator::rawAt(p);
        one += 'x';
        one += char(raw & 0xff);
        one += char(raw >> 8);
    }
    one += "}{";
    std::string block;
    const size_t copies = std::max<size_t>(1, (256u << 10) / one.size());
    for (size_t i = 0; i < copies; ++i) block += one;
    return block;
}

// The child: a shell of echo and prompt, and scanraw as fast as the line takes it.
[[noreturn]] void serve(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string line, block;
    size_t at = 0;  // next byte of block to send
    bool streaming = false;
    char in[4096];
    for (;;) {
        if (streaming) {
            const ssize_t w = ::write(fd, block.data() + at, block.size() - at);
            if (w > 0) {
                at = (at + size_t(w)) % block.size();
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                std::_Exit(0);
            }
        }
        pollfd p{fd, short(POLLIN | (streaming ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, streaming ? 100 : 1000) < 0 && errno != EINTR) std::_Exit(0);
        const ssize_t r = ::read(fd, in, sizeof in);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
            if (r < 0 && errno == EIO) {  // no slave open at the moment
                ::usleep(20000);
                continue;
            }
            std::_Exit(0);
        }
        for (ssize_t i = 0; i < r; ++i) {
            const char c = in[i];
            if (c != '\r') {
                if (uchar(c) >= 0x20 && line.size() < 47) {
                    line += c;
                    writeAll(fd, &c, 1);
                }
                continue;
            }
            writeAll(fd, "\r\n", 2);
            if (line.rfind("scanraw ", 0) == 0) {
                // scanraw start stop points [options]
                const char *s = line.c_str();
                int words = 0;
                long n = 0;
                for (const char *q = s; *q;) {
                    while (*q == ' ') ++q;
                    if (!*q) break;
                    if (++words == 4) n = std::strtol(q, nullptr, 10);
                    while (*q && *q != ' ') ++q;
                }
                if (streaming) writeAll(fd, "}", 1);
                block = sweeps(int(std::max(1L, n)));
                at = 0;
                streaming = true;
                writeAll(fd, "{", 1);
            } else if (line == "abort") {
                writeAll(fd, "ch> ", 4);
                if (streaming) writeAll(fd, "}", 1);
                streaming = false;
            } else {
                if (streaming) writeAll(fd, "}", 1);  // a command of the sweep thread ends the stream
                streaming = false;
                writeAll(fd, "ch> ", 4);
            }
            line.clear();
        }
    }
}

}  // namespace

StreamGenerator::~StreamGenerator() { stop(); }

QString StreamGenerator::start() {
    if (child_ > 0) stop();
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        if (m >= 0) ::close(m);
        return {};
    }
    const QString path = QString::fromLocal8Bit(::ptsname(m));
    // Raw line on the slave side: no echo, no CR/LF translation.
    const int s = ::open(::ptsname(m), O_RDWR | O_NOCTTY);
    if (s >= 0) {
        termios t{};
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(m);
        return {};
    }
    if (pid == 0) serve(m);
    child_ = pid;
    master_ = m;
    return path;
}

void StreamGenerator::stop() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}
