/*
 * Holds one process-wide table of per-player values and a bit mask of members, which every
 * CTeamBoard object reaches. A row has to be initialised before use: until then its slot is null,
 * writes to it are dropped and reads give zero. Access goes through the same two checks, row first
 * and then player number, so bad indexes never touch memory. Constructing an object resets the
 * mask and all slots for everyone, not just for itself. There is no locking.
 */
#include "mindlets/plenwick/team_board.h"

#include <algorithm>
#include <iterator>

namespace {

// The board: a member mask and three kinds of rows. A row slot is empty (null) until the row
// is initialised; the cells themselves are fixed storage, so the board never allocates and
// nothing of it outlives the library.
unsigned g_uTeamMembers = 0;
bool* g_rgpTeamBoolRows[kTeamBoardRows];
int* g_rgpTeamIntRows[kTeamBoardRows];
int* g_rgpTeamIntRows2[kTeamBoardRows];

bool g_rgTeamBoolCells[kTeamBoardRows][kTeamBoardCells];
int g_rgTeamIntCells[kTeamBoardRows][kTeamBoardCells];
int g_rgTeamIntCells2[kTeamBoardRows][kTeamBoardCells];

bool IsRow(int row) { return row >= 0 && row < kTeamBoardRows; }
bool IsCell(int player) { return player >= 0 && player < kTeamBoardCells; }

template <class T>
void InitRow(T** slots, T (*cells)[kTeamBoardCells], int row) {
    if (!IsRow(row)) return;
    if (!slots[row]) slots[row] = cells[row];
    // The fill runs even when the slot was already set, so initialising a live row again erases
    // what all players wrote there.
    std::fill(slots[row], slots[row] + kTeamBoardCells, T{});
}

template <class T>
void InitRows(T** slots, T (*cells)[kTeamBoardCells], int count) {
    // A count above 10 stops at the last row, and a zero or negative count does nothing.
    for (int row = 0; row < count && row < kTeamBoardRows; ++row) InitRow(slots, cells, row);
}

template <class T>
T* RowOf(T* const* slots, int row) {
    return IsRow(row) ? slots[row] : nullptr;
}

template <class T>
void SetCell(T* const* slots, int player, int row, T value) {
    T* cells = RowOf(slots, row);
    if (cells && IsCell(player)) cells[player] = value;
}

template <class T>
T CellOf(T* const* slots, int player, int row) {
    const T* cells = RowOf(slots, row);
    // A 0 or false from here can be a stored value or a missing cell; the caller cannot tell them
    // apart.
    return cells && IsCell(player) ? cells[player] : T{};
}

}  // namespace

// Only the slots and the mask are reset. Old cell values stay in storage but cannot be read
// through the board, because InitRow clears a row as it fills the slot.
CTeamBoard::CTeamBoard() {
    g_uTeamMembers = 0;
    std::fill(std::begin(g_rgpTeamBoolRows), std::end(g_rgpTeamBoolRows), nullptr);
    std::fill(std::begin(g_rgpTeamIntRows), std::end(g_rgpTeamIntRows), nullptr);
    std::fill(std::begin(g_rgpTeamIntRows2), std::end(g_rgpTeamIntRows2), nullptr);
}

// The delegated constructor wipes the board first, so the mask has to be stored afterwards.
CTeamBoard::CTeamBoard(int mask) : CTeamBoard() { g_uTeamMembers = static_cast<unsigned>(mask); }

void CTeamBoard::InitIntRow(int row) { InitRow(g_rgpTeamIntRows, g_rgTeamIntCells, row); }
void CTeamBoard::InitIntRow2(int row) { InitRow(g_rgpTeamIntRows2, g_rgTeamIntCells2, row); }
void CTeamBoard::InitBoolRow(int row) { InitRow(g_rgpTeamBoolRows, g_rgTeamBoolCells, row); }

void CTeamBoard::InitIntRows(int count) { InitRows(g_rgpTeamIntRows, g_rgTeamIntCells, count); }
void CTeamBoard::InitIntRows2(int count) { InitRows(g_rgpTeamIntRows2, g_rgTeamIntCells2, count); }
void CTeamBoard::InitBoolRows(int count) { InitRows(g_rgpTeamBoolRows, g_rgTeamBoolCells, count); }

void CTeamBoard::InitAllRows() {
    for (int row = 0; row < kTeamBoardRows; ++row) {
        InitIntRow(row);
        InitIntRow2(row);
        InitBoolRow(row);
    }
}

// The pointer leads straight to the static cells. One kept across a wipe still reaches them,
// although the row then counts as empty.
int* CTeamBoard::GetIntRow(int row) { return RowOf(g_rgpTeamIntRows, row); }
int* CTeamBoard::GetIntRow2(int row) { return RowOf(g_rgpTeamIntRows2, row); }
bool* CTeamBoard::GetBoolRow(int row) { return RowOf(g_rgpTeamBoolRows, row); }

void CTeamBoard::SetInt(int player, int row, int value) { SetCell(g_rgpTeamIntRows, player, row, value); }
void CTeamBoard::SetInt2(int player, int row, int value) {
    SetCell(g_rgpTeamIntRows2, player, row, value);
}
void CTeamBoard::SetBool(int player, int row, bool value) {
    SetCell(g_rgpTeamBoolRows, player, row, value);
}
int CTeamBoard::GetInt(int player, int row) const { return CellOf(g_rgpTeamIntRows, player, row); }
bool CTeamBoard::GetBool(int player, int row) const { return CellOf(g_rgpTeamBoolRows, player, row); }

bool CTeamBoard::IsMember(int player) const {
    // The range check comes before the shift, since shifting a 32-bit value by 32 or more, or by a
    // negative number, is undefined.
    return IsCell(player) && (g_uTeamMembers >> player) & 1u;
}

int CTeamBoard::Rank(int player) const {
    int rank = 1;
    // The player need not be a member. With members 1, 3 and 4, player 4 has rank 3 and player 1
    // has rank 1.
    for (int i = 0; i < player && i < kTeamBoardCells; ++i)
        if (IsMember(i)) ++rank;
    return rank;
}

int CTeamBoard::CountMembers() const {
    int count = 0;
    for (int i = 0; i < kTeamBoardCells; ++i)
        if (IsMember(i)) ++count;
    return count;
}

int CTeamBoard::LeadingRunPlusTwo() const {
    // Player 0 is not looked at. Members 1, 2 and 4 make a run of 2 and the answer 4; the scan
    // ends at 32 at the latest, where IsMember is false.
    int run = 0;
    while (IsMember(1 + run)) ++run;
    return 2 + run;
}

void CTeamBoard::SetMembers(unsigned mask) { g_uTeamMembers = mask; }
unsigned CTeamBoard::GetMembers() const { return g_uTeamMembers; }

void CTeamBoard::AddMember(int player) {
    // The unsigned 1 keeps the shift well defined for player 31, the top bit.
    if (IsCell(player)) g_uTeamMembers |= 1u << player;
}
