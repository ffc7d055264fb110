// trevik-client [--host 127.0.0.1] [--port 27015] [--model NAME] [--raw] NAME: joins the server
// and passes lines both ways until one side leaves.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/engine/protocol/line_protocol.h"
#include "platform/os/tcp.h"
#include "tools/client/client.h"

namespace {

const char* const kUsage = "usage: trevik-client [--host 127.0.0.1] [--port 27015] [--model NAME] [--raw] NAME\n";

}  // namespace

// Exit status 2 means a bad command line, 1 a failed connection or send or a refusal by the
// server, and 0 a session that ended normally.
int main(int argc, char** argv) {
    using trevik::engine::EscapeText;
    std::string host = "127.0.0.1";
    long port = 27015;
    std::string name, model;
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value but stands last falls through to the "-" branch below and
        // is reported as unknown.
        if (a == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            // The range is checked here because the cast to uint16_t at Connect would silently
            // turn 65537 into 1.
            if (!trevik::engine::ParseInt(argv[++i], &port) || port < 1 || port > 65535) {
                std::fprintf(stderr, "trevik-client: bad port \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--model" && i + 1 < argc) {
            model = argv[++i];
            if (model.empty()) {
                std::fprintf(stderr, "trevik-client: --model needs a name\n");
                return 2;
            }
        } else if (a == "--raw") {
            raw = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s%s", kUsage, trevik::client::kHelp);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "trevik-client: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            // Bare words are joined with blanks, so a name of two words needs no quotes.
            name += (name.empty() ? "" : " ") + a;
        }
    }
    if (name.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Writing to a connection the server has closed would otherwise kill the process; ignored, the
    // signal becomes an error that the send returns.
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    int fd = trevik::os::tcp::Connect(host, static_cast<uint16_t>(port), &error);
    if (fd < 0) {
        std::fprintf(stderr, "trevik-client: cannot connect to %s:%ld: %s\n", host.c_str(), port, error.c_str());
        return 1;
    }
    trevik::client::Client client(fd, raw);
    // The greeting goes out before anything typed is read. A tab parts the name from the model,
    // and both are escaped so that their text cannot be taken for that separator.
    if (!client.Send("hello " + EscapeText(name) + (model.empty() ? "" : "\tmodel " + EscapeText(model)))) return 1;

    // Both buffers outlive a pass of the loop, since a read can end in the middle of a line.
    std::string fromServer, fromUser;
    bool userOpen = true;
    int status = 0;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(userOpen ? POLLIN : 0), 0}};
        // The timeout comes from the client so that Tick runs on time even when neither side sends
        // anything.
        int r = ::poll(p, 2, client.WaitMillis());
        // A poll broken off by a signal goes on to Tick; revents start at 0 in each pass, so
        // nothing is read.
        if (r < 0 && errno != EINTR) break;
        if (!client.Tick()) return 1;
        // Hang-up and error also lead to recv, which then returns 0 or less and ends the loop.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            // one frame's lines come in one piece: what changed in it is shown after them
            char buf[65536];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                std::printf("The server closed the connection.\n");
                break;
            }
            fromServer.append(buf, static_cast<size_t>(n));
            size_t start = 0, nl;
            while ((nl = fromServer.find('\n', start)) != std::string::npos) {
                std::string line = fromServer.substr(start, nl - start);
                start = nl + 1;
                // Ends at once, leaving any further lines unread; status is 1 if the line was a
                // refusal.
                if (!client.Received(line, &status)) {
                    trevik::os::tcp::Close(fd);
                    return status;
                }
            }
            // Only whole lines are removed: after "bye\nsta" the "sta" stays and the next read
            // completes it.
            fromServer.erase(0, start);
            client.EndOfBatch();
        }
        if (userOpen && (p[1].revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                userOpen = false;   // keep showing what the server sends
                continue;
            }
            fromUser.append(buf, static_cast<size_t>(n));
            size_t start = 0, nl;
            while ((nl = fromUser.find('\n', start)) != std::string::npos) {
                std::string line = fromUser.substr(start, nl - start);
                start = nl + 1;
                // The user's own leaving is a success, whatever came before, so the status is 0.
                if (!client.Typed(line)) {
                    trevik::os::tcp::Close(fd);
                    return 0;
                }
            }
            fromUser.erase(0, start);
            std::fflush(stdout);
        }
    }
    trevik::os::tcp::Close(fd);
    return status;
}
