// The six display rows: which signal each shows, its value and whether that changed since the
// last refresh.
#pragma once

#include <memory>

#include "vistrel2/dialog_controls.h"
#include "vistrel2/signal_text.h"

class CDisplayedSignal {
public:
    CDisplayedSignal(const char* name, const char* value);

    char m_szSignal[kSignalChars + 1];
    char m_szValue[kSignalChars + 1];
    char m_szPrevious[kSignalChars + 1];  // the value before the latest update
    int m_bChanged;
};

class CDisplayPanel {
public:
    CDisplayPanel() = default;
    virtual ~CDisplayPanel();
    CDisplayPanel(const CDisplayPanel&) = delete;
    CDisplayPanel& operator=(const CDisplayPanel&) = delete;

    // Shows the signal in the first free row and returns that row; -1 when all are in use.
    int AddRow(DialogControls& window, const char* name, const char* value);
    void RemoveRow(int row);
    void SetRowValue(int row, const char* value);
    // Puts every changed value on screen; a watched row whose value differs from the one
    // before announces it in a box, and the refresh waits for the box.
    void Refresh(DialogControls& window);

    // Null for a free row.
    const CDisplayedSignal* Row(int row) const;

private:
    std::unique_ptr<CDisplayedSignal> m_pRows[kDisplayRows];
};
