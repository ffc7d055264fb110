// The in-game bot menus: numbered text menus shown with "ShowMenu", answered by the client
// command "menuselect N". Every selection either opens the next menu or becomes a bot command
// line for BotCommand, with the selecting player as the issuer.
#pragma once

class CBasePlayer;

enum {
    MENU_MAIN = 0,
    MENU_WHICH_BOT = 1,
    MENU_BOT_COMMAND = 2,
    MENU_LOAD_MINDLET = 3,
    MENU_REMOVE_BOT = 4,
    MENU_FOLLOW = 5,
    MENU_SKILL_ALL = 6,
    MENU_SKILL_BOT = 7,
};
inline constexpr int kMenuCount = 8;

inline constexpr int kMenuTextChars = 255;     // a title, a label, a command word
inline constexpr int kMenuMaxItems = 256;
inline constexpr int kMenuPieceChars = 127;    // one "ShowMenu" message's text
inline constexpr int kMenuPerPage = 9;         // keys 1 to 9; key 0 is "more"
inline constexpr int kMenuMoreSelection = 10;  // the selection of key 0

// The title of each menu id.
extern const char* const g_rgszMenuTitles[kMenuCount];
// The key bit of each selection 0..12: none for 0, 1 << (n - 1) for n.
extern const int g_rgMenuKeyBits[13];
// The bot chosen in menu 1, shared by every player's menus 2, 3 and 7.
extern int g_iMenuBot;

class CBotMenuItem {
public:
    CBotMenuItem(const char* label, const char* command);

    char m_szLabel[kMenuTextChars + 1];
    char m_szCommand[kMenuTextChars + 1];
};

class CBotMenu {
public:
    CBotMenu(int id, const char* title, int perPage);
    ~CBotMenu();
    CBotMenu(const CBotMenu&) = delete;
    CBotMenu& operator=(const CBotMenu&) = delete;

    // Appends an entry; past the 256th it is dropped.
    void AddItem(const char* label, const char* command);
    void NextPage();
    // Shows the current page to the player, in pieces of at most 127 characters.
    void Show(CBasePlayer* player);
    // The command word of the selected entry of the current page (a selection above the page
    // size reaches into later pages), or "ERROR: invalid menu selection".
    const char* GetCommand(int selection) const;
    void AddKey(int selection);
    void ClearItems();
    void Retitle(const char* title, int perPage);

    int m_iMenuId;
    char m_szTitle[kMenuTextChars + 1];
    int m_iPerPage;
    int m_cItems;
    int m_iPage;
    int m_iKeyMask;
    CBotMenuItem* m_rgpItems[kMenuMaxItems];
};

inline constexpr char kInvalidMenuSelection[] = "ERROR: invalid menu selection";

// One "ShowMenu" message to the player's own client.
void SendShowMenu(CBasePlayer* player, int keyMask, int displayTime, int moreFollows, const char* text);

// Replaces the player's current menu by a new, empty one.
void NewBotMenu(CBasePlayer* player, int id, const char* title, int perPage);

void FillMainMenu(CBotMenu* menu);
void FillBotList(CBotMenu* menu);
void FillPlayerList(CBotMenu* menu, CBasePlayer* requester);
void FillBotCommands(CBotMenu* menu);
void FillSkillLevels(CBotMenu* menu);
void FillMindletList(CBotMenu* menu);

// The answer to a shown menu (the client command "menuselect").
void BotMenuSelect(CBasePlayer* player, int selection);

// A player object is going away: its menu goes with it.
void FreeBotMenu(CBasePlayer* player);
