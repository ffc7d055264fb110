// The command buffer: queued server commands, typed console lines and how one line runs.
#include <string>
#include <vector>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

void ServerImpl::QueueCommands(const std::string& text, bool atFront) {
    std::vector<std::string> lines = SplitCommands(text);
    if (buffer.size() + lines.size() > kMaxBufferedCommands) {
        if (!overflowReported) {
            PrintLine(Format("Command buffer full (%zu commands); further commands dropped",
                             kMaxBufferedCommands));
            overflowReported = true;
        }
        return;
    }
    if (atFront) {
        buffer.insert(buffer.begin(), lines.begin(), lines.end());
    } else {
        for (auto& l : lines) buffer.push_back(std::move(l));
    }
}

void ServerImpl::RunBuffer() {
    if (gameDepth > 0) return;   // never inside a call into the game
    while (!buffer.empty() && !quit) {
        if (commandsThisRun >= kMaxCommandsPerFrame) {
            if (!capReported) {
                PrintLine(Format("More than %d commands in one frame; the rest wait for the next "
                                 "frame (a command that keeps queueing itself?)",
                                 kMaxCommandsPerFrame));
                capReported = true;
            }
            return;
        }
        ++commandsThisRun;
        std::string line = std::move(buffer.front());
        buffer.pop_front();
        ExecuteLine(line);
    }
    if (buffer.empty()) overflowReported = false;
}

void ServerImpl::ExecuteLine(const std::string& line) {
    if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
        PrintLine(Format("Line too long (more than %d characters); ignored", kMaxConsoleLine));
        return;
    }
    CommandLine cmd = Tokenize(line);
    if (cmd.words.empty()) return;
    const std::string& word = cmd.words[0];
    argsStack.push_back(cmd);
    if (auto it = engineCommands.find(word); it != engineCommands.end()) {
        (this->*(it->second))();
    } else if (auto g = gameCommands.find(word); g != gameCommands.end()) {
        GameCall call(this);
        g->second();
    } else if (Cvar* var = FindCvar(word)) {
        if (cmd.words.size() == 1) {
            PrintLine(Format("\"%s\" is \"%s\"", word.c_str(), var->value.c_str()));
        } else {
            SetCvar(word, cmd.words.size() == 2 ? cmd.words[1] : cmd.args);
        }
    } else {
        PrintLine("Unknown command: " + SanitizeKeyValue(word));
    }
    argsStack.pop_back();
}

void ServerImpl::ProcessConsoleQueue() {
    while (!consoleQueue.empty() && !quit && !ConsoleHeld()) {
        if (startingUp && startupFailed) {
            consoleQueue.clear();
            return;
        }
        std::string line = std::move(consoleQueue.front());
        consoleQueue.pop_front();
        if (line.size() > static_cast<size_t>(kMaxConsoleLine)) {
            PrintLine(Format("Line too long (more than %d characters); ignored", kMaxConsoleLine));
            continue;
        }
        // each typed line runs on its own, so `advance` holds the lines after it
        std::vector<std::string> pieces = SplitCommands(line);
        for (size_t p = 0; p < pieces.size(); ++p) {
            CommandLine cmd = Tokenize(pieces[p]);
            if (!cmd.words.empty() && cmd.words[0] == "advance") {
                RunBuffer();
                ExecuteLine(pieces[p]);
                // what follows on the same line waits as well
                consoleQueue.insert(consoleQueue.begin(), pieces.begin() + static_cast<long>(p) + 1,
                                    pieces.end());
                break;
            }
            QueueCommands(pieces[p]);
        }
        RunBuffer();
    }
}

}  // namespace trevik::engine
