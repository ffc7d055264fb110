// The team board: the blackboard through which the Plenwick bots coordinate. Each bot writes a
// few values about itself in the cells of its player number and reads the others' cells. The
// storage is static data of the library, so every bot that runs this file shares one board,
// whatever its game team; a CTeamBoard object only reaches it.
//
// Cells and member bits exist for player numbers 0..31 and rows 0..9. A player number or row
// outside those (player 32 of a full server, -1 for nobody) has no cell and no bit: writes to
// it change nothing and reads answer 0 / false.
#pragma once

inline constexpr int kTeamBoardRows = 10;
inline constexpr int kTeamBoardCells = 32;

class CTeamBoard {
public:
    // Wipes the board: no members, every row slot empty.
    CTeamBoard();
    explicit CTeamBoard(int mask);
    ~CTeamBoard() {}

    // Makes the row usable (when its slot is empty) and clears its 32 cells.
    void InitIntRow(int row);
    void InitIntRow2(int row);
    void InitBoolRow(int row);
    // Rows 0 .. count-1 of that kind.
    void InitIntRows(int count);
    void InitIntRows2(int count);
    void InitBoolRows(int count);
    void InitAllRows();

    // The row's 32 cells; null while the row's slot is empty.
    int* GetIntRow(int row);
    int* GetIntRow2(int row);
    bool* GetBoolRow(int row);

    void SetInt(int player, int row, int value);
    void SetInt2(int player, int row, int value);
    void SetBool(int player, int row, bool value);
    // A cell's value; 0 / false for a row that is empty or a cell that does not exist.
    int GetInt(int player, int row) const;
    bool GetBool(int player, int row) const;

    bool IsMember(int player) const;
    // 1 + the number of members numbered 0 .. player-1.
    int Rank(int player) const;
    int CountMembers() const;
    // 2 + the length of the run of consecutive members from player number 1 up.
    int LeadingRunPlusTwo() const;
    void SetMembers(unsigned mask);
    unsigned GetMembers() const;
    void AddMember(int player);
};
