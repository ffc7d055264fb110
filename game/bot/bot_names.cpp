#include "game/bot/bot_names.h"

#include <string>
#include <utility>

#include "game/bot/utilities.h"
#include "platform/os/files.h"
#include "platform/os/msgbox.h"

std::vector<BotName> g_BotNames;

std::vector<BotName> SplitBotNames(std::string_view text, bool* cut) {
    std::vector<BotName> names;
    size_t pos = 0;
    bool more = true;
    while (more) {
        if (names.size() == kMaxBotNames) {
            if (cut) *cut = true;
            return names;
        }
        // One read: up to a line feed (consumed, not stored), at most 99 characters, or the
        // end. Text mode: CR LF reads as LF; any other CR is an ordinary character.
        BotName entry{};
        int length = 0;
        more = false;
        while (length < kBotNameChars && pos < text.size()) {
            if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            const char c = text[pos++];
            if (c == '\n') {
                more = true;
                break;
            }
            entry.szName[length++] = c;
        }
        if (length == kBotNameChars) more = true;   // the rest of the line, even if empty
        entry.szName[length] = '\0';
        names.push_back(entry);
    }
    if (cut) *cut = false;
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

bool ReadBotNameFile(const char* path, std::vector<BotName>& out, bool* cut) {
    // A FIFO is turned away instead of waiting for a writer.
    std::string text;
    bool tooLong = false;
    if (!trevik::os::ReadRegularFile(path, kBotNameFileMaxBytes, &text, &tooLong)) return false;
    bool tooMany = false;
    out = SplitBotNames(text, &tooMany);
    if (cut) *cut = tooLong || tooMany;
    return true;
}
