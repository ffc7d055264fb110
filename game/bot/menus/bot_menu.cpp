// A menu of one player: its entries, its pages and how a page is shown.
#include "game/bot/menus/bot_menu.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/game/player.h"
#include "platform/game/util.h"

// Indexed by menu id, so the order must follow the MENU_ values. The last two are equal because
// the skill menu exists once for all bots and once for a single one.
const char* const g_rgszMenuTitles[kMenuCount] = {
    "Select an action:",
    "Which bot?",
    "Give a command:",
    "Load behavior DLL:",
    "Remove which bot?",
    "Follow which player?",
    "Choose bot skill level:",
    "Choose bot skill level:",
};

const int g_rgMenuKeyBits[13] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};

int g_iMenuBot = 2;

namespace {

// A title, nine full entries and the "more" line: 257 + 9 * 259 + 11 characters.
constexpr size_t kPageTextChars = 2599;

// Appends to a page text, never past its end.
class PageText {
public:
    // Text that doesn't fit is cut at the end of the buffer. The array has one character more than
    // the limit, so the closing zero has room even on a full page.
    void Append(const char* text) {
        const size_t room = kPageTextChars - m_length;
        size_t n = std::strlen(text);
        if (n > room) n = room;
        std::memcpy(m_szText + m_length, text, n);
        m_length += n;
        m_szText[m_length] = '\0';
    }
    const char* Text() const { return m_szText; }
    size_t Length() const { return m_length; }

private:
    char m_szText[kPageTextChars + 1] = {};
    size_t m_length = 0;
};

}  // namespace

CBotMenuItem::CBotMenuItem(const char* label, const char* command) {
    CopyText(m_szLabel, label ? label : "");
    CopyText(m_szCommand, command ? command : "");
}

CBotMenu::CBotMenu(int id, const char* title, int perPage)
    : m_iMenuId(id), m_iPerPage(perPage), m_cItems(0), m_iPage(1), m_iKeyMask(0), m_rgpItems{} {
    CopyText(m_szTitle, title ? title : "");
}

CBotMenu::~CBotMenu() { ClearItems(); }

void CBotMenu::AddItem(const char* label, const char* command) {
    if (m_cItems >= kMenuMaxItems) return;
    m_rgpItems[m_cItems++] = new CBotMenuItem(label, command);
}

void CBotMenu::NextPage() {
    // Stops at the largest int, since going past it would be undefined.
    if (m_iPage < INT_MAX) ++m_iPage;
}

void CBotMenu::AddKey(int selection) {
    if (selection < 0 || selection > 12) return;
    m_iKeyMask |= g_rgMenuKeyBits[selection];
}

// The menu owns its entries, so they are deleted here. Command strings handed out by GetCommand
// point into them and are dead afterwards.
void CBotMenu::ClearItems() {
    for (int i = 0; i < m_cItems; ++i) {
        delete m_rgpItems[i];
        m_rgpItems[i] = nullptr;
    }
    m_cItems = 0;
}

// Keeps the entries and the id, but goes back to the first page because a new page size shifts
// every page.
void CBotMenu::Retitle(const char* title, int perPage) {
    CopyText(m_szTitle, title ? title : "");
    m_iPerPage = perPage;
    m_iPage = 1;
}

const char* CBotMenu::GetCommand(int selection) const {
    // Wide arithmetic: pages and selections can be anything a client sends.
    const int64_t index = (static_cast<int64_t>(m_iPage) - 1) * m_iPerPage + selection - 1;
    // With 9 per page, selection 3 on page 2 gives 9 + 3 - 1, which is entry 11 counted from 0.
    if (index < 0 || index >= m_cItems) return kInvalidMenuSelection;
    return m_rgpItems[index]->m_szCommand;
}

void CBotMenu::Show(CBasePlayer* player) {
    if (!player) return;
    player->m_iShownMenu = m_iMenuId;
    PageText text;
    text.Append(m_szTitle);
    text.Append("\n\n");
    // The mask is rebuilt on each showing, so keys of the previous page don't stay active.
    m_iKeyMask = 0;

    const int64_t first = (static_cast<int64_t>(m_iPage) - 1) * m_iPerPage;
    for (int64_t i = first; i < first + m_iPerPage && i < m_cItems; ++i) {
        // A page number below 1 makes the first index negative; those places are skipped.
        if (i < 0) continue;
        const int n = static_cast<int>(i - first + 1);
        char number[16];
        std::snprintf(number, sizeof number, "%d. ", n);
        text.Append(number);
        text.Append(m_rgpItems[i]->m_szLabel);
        text.Append("\n");
        AddKey(n);
    }
    // Holds only if entries remain after this page: 10 entries at 9 per page offer more on page 1,
    // but 18 entries don't on page 2.
    if (m_cItems > static_cast<int64_t>(m_iPerPage) * m_iPage) {
        text.Append("\n0. More...");
        AddKey(kMenuMoreSelection);
    }

    const char* rest = text.Text();
    size_t left = text.Length();
    char piece[kMenuPieceChars + 1];
    // A text of 300 characters goes out as 127, 127 and 46. Each piece but the last says that more
    // follows, and every piece carries the same key mask.
    while (left > static_cast<size_t>(kMenuPieceChars)) {
        std::memcpy(piece, rest, kMenuPieceChars);
        piece[kMenuPieceChars] = '\0';
        SendShowMenu(player, m_iKeyMask, -1, 1, piece);
        rest += kMenuPieceChars;
        left -= kMenuPieceChars;
    }
    SendShowMenu(player, m_iKeyMask, -1, 0, rest);
}

void SendShowMenu(CBasePlayer* player, int keyMask, int displayTime, int moreFollows, const char* text) {
    g_engine->MessageBegin(kMsgOne, g_msgShowMenu, nullptr, player->edict());
    g_engine->WriteShort(keyMask);
    g_engine->WriteChar(displayTime);
    g_engine->WriteByte(moreFollows);
    g_engine->WriteString(text);
    g_engine->MessageEnd();
}

// The old menu is deleted first, so pointers to it or its entries must not be used after this
// call.
void NewBotMenu(CBasePlayer* player, int id, const char* title, int perPage) {
    delete player->m_pBotMenu;
    player->m_pBotMenu = new CBotMenu(id, title, perPage);
}

void FreeBotMenu(CBasePlayer* player) {
    delete player->m_pBotMenu;
    // Cleared so that a second call deletes a null pointer, which does nothing.
    player->m_pBotMenu = nullptr;
}
