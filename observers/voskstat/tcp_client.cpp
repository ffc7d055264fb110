#include "observers/voskstat/tcp_client.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace voskstat {

namespace {

// The send buffer asked of the kernel, and the part of what it grants that we fill.
constexpr int kSendBufferBytes = 256 * 1024;
// Linux reports twice the size asked for and charges its own bookkeeping to it, so only a quarter
// counts as room for text: a reported 425984 gives a limit of 106496 bytes.
constexpr size_t kQueueShare = 4;

void Report(const char* call, int code) {
    std::fprintf(stderr, "\n%s: %d\n", call, code);
    std::fflush(stderr);
}

// The stream ended under the game: said once, as nothing is sent after it.
void Lost(const char* what) {
    std::fprintf(stderr, "VoskStat: %s; statistics are no longer sent\n", what);
    std::fflush(stderr);
}

void Progress(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Monotonic, so setting the system's clock can neither stretch nor cut a wait.
int64_t NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

CTcpClient::CTcpClient(uint16_t port)
    : m_pHostEntry(nullptr), m_Socket(-1), m_Address{}, m_wVersion(0x0101), m_szHost{}, m_sPort(port),
      m_bConnected(false), m_uQueueLimit(0), m_iStallLeftMs(kSendStallBudgetMs) {
    std::snprintf(m_szHost, sizeof m_szHost, "%s", "127.0.0.1");
    Connect();
}

CTcpClient::~CTcpClient() {
    Close();
}

bool CTcpClient::Connect() {
    std::printf("\nClient connecting to server: %s on port: %d\n", m_szHost, static_cast<int>(m_sPort));
    std::fflush(stdout);
    // Sockets here have no versions; 1.1 is what was asked for and what there is.
    if (m_wVersion != 0x0101) {
        Progress("\n Wrong version of Winsock.\n");
        return false;
    }
    m_pHostEntry = gethostbyname(m_szHost);
    if (!m_pHostEntry || m_pHostEntry->h_addrtype != AF_INET || !m_pHostEntry->h_addr_list[0]) {
        Progress("\nCouldn't get host by name.\n");
        Report("gethostbyname()", h_errno);
        return false;
    }
    m_Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (m_Socket < 0) {
        Report("socket()", errno);
        Progress("\tSocket error.\n");
        return false;
    }
    m_Address.sin_family = AF_INET;
    m_Address.sin_port = htons(m_sPort);
    std::memcpy(&m_Address.sin_addr, m_pHostEntry->h_addr_list[0], sizeof m_Address.sin_addr);
    if (!ConnectWithin(kConnectTimeoutMs)) {
        // Report comes before close(), which may overwrite the errno left by ConnectWithin.
        Report("socket()", errno);
        close(m_Socket);
        m_Socket = -1;
        Progress("\tSocket error.\n");
        return false;
    }
    int size = kSendBufferBytes;
    setsockopt(m_Socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    socklen_t length = sizeof size;
    // If the granted size cannot be read, 16 KiB is assumed, which makes the limit 4096 bytes.
    if (getsockopt(m_Socket, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size <= 0) size = 16 * 1024;
    m_uQueueLimit = static_cast<size_t>(size) / kQueueShare;
    Progress("\tInitialize succeeded.\n");
    m_bConnected = true;
    return true;
}

// A non-blocking connect given a bounded wait; errno tells why it failed.
bool CTcpClient::ConnectWithin(int timeoutMs) {
    if (connect(m_Socket, reinterpret_cast<sockaddr*>(&m_Address), sizeof m_Address) == 0) return true;
    // Both codes mean the attempt goes on in the kernel, so it is waited for and not started
    // again.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        pollfd wait{m_Socket, POLLOUT, 0};
        // Worked out anew on each pass, so signals that interrupt poll() cannot prolong the wait.
        const int64_t left = deadline - NowMs();
        const int ready = poll(&wait, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (ready == 0) errno = ETIMEDOUT;
            return false;
        }
        // Writable only means that the attempt has ended; SO_ERROR tells how, and goes into errno
        // for Connect to print.
        int code = 0;
        socklen_t length = sizeof code;
        if (getsockopt(m_Socket, SOL_SOCKET, SO_ERROR, &code, &length) != 0) return false;
        errno = code;
        return code == 0;
    }
}

void CTcpClient::Send(const char* text) {
    if (!m_bConnected || !text) return;
    const size_t length = std::strlen(text);
    if (length == 0) return;

    // The logger never speaks: anything to read means it closed or reset the connection.
    pollfd peer{m_Socket, POLLRDHUP, 0};
    if (poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
        Close();
        Lost("the statistics logger ended the connection");
        return;
    }
    // A logger that stopped reading leaves our queue full: the text would not go whole.
    int queued = 0;
    if (ioctl(m_Socket, SIOCOUTQ, &queued) != 0 || queued < 0 ||
        static_cast<size_t>(queued) + length > m_uQueueLimit) {
        Close();
        Lost("the statistics logger stopped reading");
        return;
    }
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(m_Socket, text + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool full = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (full && sent > 0 && m_iStallLeftMs > 0) {
            // Part of the text is in the stream already: give the rest a short, bounded wait.
            const int64_t start = NowMs();
            pollfd room{m_Socket, POLLOUT, 0};
            poll(&room, 1, m_iStallLeftMs);
            m_iStallLeftMs -= static_cast<int>(NowMs() - start);
            continue;
        }
        const int code = n < 0 ? errno : EIO;
        Close();
        if (full) {
            Lost("the statistics logger stopped reading");
        } else {
            char what[160];
            std::snprintf(what, sizeof what, "sending to the statistics logger failed (%s)", std::strerror(code));
            Lost(what);
        }
        return;
    }
}

// A second call closes nothing, as m_Socket is already -1; the destructor relies on this after
// Send has closed.
void CTcpClient::Close() {
    m_bConnected = false;
    if (m_Socket >= 0) close(m_Socket);
    m_Socket = -1;
}

}  // namespace voskstat
