/*
 * Keeps the displayed signals as owned row objects and moves their values to the dialog in two
 * stages. An update merely stores the new text and marks the row; a later refresh writes the
 * marked rows to the window and, where Watch is ticked, announces a real change. A row object
 * exists exactly while its row is in use, so a null pointer means a free row.
 */
#include "vistrel2/display_panel.h"

#include <cstdio>

#include "platform/os/msgbox.h"

CDisplayedSignal::CDisplayedSignal(const char* name, const char* value) : m_bChanged(1) {
    CopyCut(m_szSignal, name);
    CopyCut(m_szValue, value);
    // Previous starts equal to the value, so the first refresh of a new row raises no box.
    CopyCut(m_szPrevious, value);
}

CDisplayPanel::~CDisplayPanel() = default;

int CDisplayPanel::AddRow(DialogControls& window, const char* name, const char* value) {
    for (int row = 0; row < kDisplayRows; ++row) {
        if (m_pRows[row]) continue;
        m_pRows[row] = std::make_unique<CDisplayedSignal>(name, value);
        window.SetControlText(kIdRowName + row, m_pRows[row]->m_szSignal);
        window.SetControlText(kIdRowValue + row, m_pRows[row]->m_szValue);
        return row;
    }
    return -1;
}

void CDisplayPanel::RemoveRow(int row) {
    if (row >= 0 && row < kDisplayRows) m_pRows[row].reset();
}

void CDisplayPanel::SetRowValue(int row, const char* value) {
    if (row < 0 || row >= kDisplayRows || !m_pRows[row]) return;
    CDisplayedSignal& shown = *m_pRows[row];
    // Must run before the next copy overwrites the value: 300 followed by 250 leaves 300 as
    // previous.
    CopyCut(shown.m_szPrevious, shown.m_szValue);
    CopyCut(shown.m_szValue, value);
    shown.m_bChanged = 1;
}

void CDisplayPanel::Refresh(DialogControls& window) {
    for (int row = 0; row < kDisplayRows; ++row) {
        if (!m_pRows[row] || !m_pRows[row]->m_bChanged) continue;
        CDisplayedSignal& shown = *m_pRows[row];
        // Announced before the box shows: the dialog takes clicks meanwhile, and a Display
        // refreshes the rows again. Nothing of the row is touched after the box, which an
        // Undisplay may have freed.
        shown.m_bChanged = 0;
        window.SetControlText(kIdRowValue + row, shown.m_szValue);
        if (window.IsChecked(kIdWatch + row) && strcmp(shown.m_szPrevious, shown.m_szValue) != 0) {
            // The wording has 29 characters and a NUL, 30 bytes; with twice 49 that makes 128, so
            // the longest name and value fit uncut.
            char text[sizeof "The value of  has changed to " + 2 * kSignalChars];
            snprintf(text, sizeof text, "The value of %s has changed to %s", shown.m_szSignal,
                     shown.m_szValue);
            trevik::os::MessageBox(text, "Watch");
        }
    }
}

const CDisplayedSignal* CDisplayPanel::Row(int row) const {
    return row >= 0 && row < kDisplayRows ? m_pRows[row].get() : nullptr;
}
