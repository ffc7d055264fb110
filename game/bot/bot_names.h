// The bot-name list, read once from the mod folder's bot_names.txt and shuffled.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

inline constexpr int kBotNameChars = 99;   // characters of one entry (a 100-byte buffer)
// What is taken of bot_names.txt: a file of millions of empty lines must not fill the memory.
inline constexpr size_t kMaxBotNames = 10000;
inline constexpr size_t kBotNameFileMaxBytes = 1 << 20;

struct BotName {
    char szName[kBotNameChars + 1];
};

extern std::vector<BotName> g_BotNames;

// The entries of a file's text: one per line of up to 99 characters, a longer line giving one
// entry per 99-character piece plus its remainder, the text after the last line feed one more.
// A carriage return directly before a line feed is dropped, as a text-mode read would. At most
// kMaxBotNames entries; `cut` (when given) tells whether any were left out.
std::vector<BotName> SplitBotNames(std::string_view text, bool* cut = nullptr);

// Exactly names.size() swaps of two entries drawn (first a, then b) from `draw` modulo the size.
void ShuffleBotNames(std::vector<BotName>& names, int (*draw)());

// Reads the file at path into the list, at most its first kBotNameFileMaxBytes and
// kMaxBotNames entries; `cut` (when given) tells whether anything was left out. False (list
// untouched) when it cannot be opened or is not a regular file (a FIFO, a device).
bool ReadBotNameFile(const char* path, std::vector<BotName>& out, bool* cut = nullptr);

// The start-up step: read Trevik/bot_names.txt, shuffle it with the game's generator seeded
// from the calendar time; a missing file shows the failure box and leaves the list empty.
void LoadBotNames();
