/*
 * Collects positions in memory through Set until Write puts them in a file and restarts the count.
 */
#include "game/bot/position_dump.h"

#include <cstdio>

#include "game/bot/utilities.h"

CPositionDump::CPositionDump() : m_bFlag(0), m_iHighest(0), m_cSets(0) {
    // Entries never set are written as -1 when a higher index is set.
    for (Entry& e : m_rgEntries) e = {-1, -1, -1, -1};
}

void CPositionDump::Set(int index, int x, int y, int facing, int life) {
    if (index < 0 || index >= kPositionDumpEntries) return;
    m_rgEntries[index] = {x, y, facing, life};
    ++m_cSets;
    if (index > m_iHighest) m_iHighest = index;
}

void CPositionDump::Write() {
    // A file of the mod folder: there is no drive C: here.
    char path[kModPathSize];
    MakeModPath(path, "pos.txt");
    FILE* file = std::fopen(path, "w");
    // Returning here keeps the count, so a later Write still covers these entries.
    if (!file) return;
    for (int i = 1; i <= m_iHighest; ++i) {
        const Entry& e = m_rgEntries[i];
        std::fprintf(file, "%s%d_x=%d&bot%d_y=%d&bot%d_facing=%d&bot%d_life=%d", i == 1 ? "bot" : "&bot", i,
                     e.x, i, e.y, i, e.facing, i, e.life);
    }
    std::fclose(file);
    // The entries themselves keep their old values.
    m_iHighest = 0;
    m_cSets = 0;
}
