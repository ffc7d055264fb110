// The module's one connection to the statistics logger. It only ever writes, and it never
// holds the game: a logger that stops reading, is stopped or dies ends the connection instead,
// and the module says so once on standard error.
#pragma once

#include <netdb.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace voskstat {

// A connection attempt waits at most this long (a logger on the same machine answers at once).
inline constexpr int kConnectTimeoutMs = 500;
// The most a partly sent text may wait for room, over the life of the connection.
inline constexpr int kSendStallBudgetMs = 100;

class CTcpClient {
public:
    // Host "127.0.0.1" and this port; connects at once.
    explicit CTcpClient(uint16_t port);
    ~CTcpClient();
    CTcpClient(const CTcpClient&) = delete;
    CTcpClient& operator=(const CTcpClient&) = delete;

    bool IsConnected() const { return m_bConnected; }
    bool Connect();
    // Writes the text whole, or closes the connection, says why and loses it: the stream only
    // ever holds whole texts.
    void Send(const char* text);
    void Close();

    hostent* m_pHostEntry;
    int m_Socket;
    sockaddr_in m_Address;
    uint16_t m_wVersion;   // the sockets version asked for, 1.1
    char m_szHost[100];
    uint16_t m_sPort;
    bool m_bConnected;

private:
    bool ConnectWithin(int timeoutMs);
    // Bytes the kernel's send queue may hold for us: well below what it can take, so a text
    // that is accepted is always accepted whole.
    size_t m_uQueueLimit;
    int m_iStallLeftMs;
};

}  // namespace voskstat
