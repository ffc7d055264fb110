// A recorder of up to 32 bot positions, written out as one query string.
#pragma once

inline constexpr int kPositionDumpEntries = 32;

class CPositionDump {
public:
    CPositionDump();
    // index 0..31; others are ignored.
    void Set(int index, int x, int y, int facing, int life);
    // Writes entries 1 .. the highest index set to Trevik/pos.txt, then starts counting anew.
    void Write();

    struct Entry {
        int x, y, facing, life;
    };
    Entry m_rgEntries[kPositionDumpEntries];
    unsigned char m_bFlag;
    int m_iHighest;
    int m_cSets;
};
