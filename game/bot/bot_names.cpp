#include "game/bot/bot_names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "game/bot/utilities.h"
#include "platform/os/msgbox.h"

std::vector<BotName> g_BotNames;

std::vector<BotName> SplitBotNames(std::string_view raw) {
    // Text mode first: CR LF becomes LF; any other CR is an ordinary character.
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text.push_back(raw[i]);
    }

    std::vector<BotName> names;
    size_t pos = 0;
    for (;;) {
        // One read: up to a line feed (consumed, not stored), at most 99 characters, or the end.
        BotName entry{};
        int length = 0;
        bool atEnd = false;
        while (length < kBotNameChars) {
            if (pos >= text.size()) {
                atEnd = true;
                break;
            }
            const char c = text[pos++];
            if (c == '\n') break;
            entry.szName[length++] = c;
        }
        entry.szName[length] = '\0';
        names.push_back(entry);
        if (atEnd) break;
    }
    return names;
}

void ShuffleBotNames(std::vector<BotName>& names, int (*draw)()) {
    const int n = static_cast<int>(names.size());
    for (int i = 0; i < n; ++i) {
        const int a = draw() % n;
        const int b = draw() % n;
        std::swap(names[a], names[b]);
    }
}

bool ReadBotNameFile(const char* path, std::vector<BotName>& out) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;   // a folder opens but cannot be read
    std::fclose(file);
    if (failed) return false;
    out = SplitBotNames(text);
    return true;
}
