// The command buffer: queued server commands, typed console lines and how one line runs.
#include <string>
#include <vector>

#include "platform/engine/server/console/line_editor.h"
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
    // what a command queues counts the execs that command came through
    std::vector<BufferedCommand> entries;
    for (auto& l : lines) entries.push_back({std::move(l), runningDepth});
    if (atFront) {
        buffer.insert(buffer.begin(), entries.begin(), entries.end());
    } else {
        for (auto& e : entries) buffer.push_back(std::move(e));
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
        BufferedCommand next = std::move(buffer.front());
        buffer.pop_front();
        const int outer = runningDepth;
        runningDepth = next.depth;
        ExecuteLine(next.text);
        runningDepth = outer;
    }
    if (buffer.empty()) overflowReported = execDepthReported = false;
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

bool ServerImpl::NextScriptLine() {
    if (!script) return false;
    std::string line;
    if (script->WaitLine(&line)) {
        consoleQueue.push_back(std::move(line));
        return true;
    }
    if (LineEditor::InterruptRequested()) quit = true;
    return false;
}

void ServerImpl::ProcessConsoleQueue() {
    // once the frame's commands are used up, the next typed line waits for the next frame; a
    // script's next line is waited for here, so the frame it runs in is the one the script fixes
    while (!quit && !ConsoleHeld() && commandsThisRun < kMaxCommandsPerFrame &&
           (!consoleQueue.empty() || NextScriptLine())) {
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
        // Each typed line runs on its own, so `advance` holds the lines after it. It goes ahead
        // of what the buffer holds: nothing queued (execs that exec themselves over and over)
        // can keep a typed line, `quit` among them, waiting longer than a frame.
        std::vector<std::string> pieces = SplitCommands(line);
        size_t advance = 0;
        while (advance < pieces.size()) {
            CommandLine cmd = Tokenize(pieces[advance]);
            if (!cmd.words.empty() && cmd.words[0] == "advance") break;
            ++advance;
        }
        std::vector<BufferedCommand> ahead;
        for (size_t p = 0; p < advance; ++p) ahead.push_back({pieces[p], 0});
        buffer.insert(buffer.begin(), ahead.begin(), ahead.end());
        if (advance < pieces.size()) {
            RunBuffer();
            ExecuteLine(pieces[advance]);
            // what follows on the same line waits as well
            consoleQueue.insert(consoleQueue.begin(), pieces.begin() + static_cast<long>(advance) + 1,
                                pieces.end());
        }
        RunBuffer();
    }
}

}  // namespace trevik::engine
