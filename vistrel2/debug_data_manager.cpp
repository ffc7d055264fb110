/*
 * Keeps the named debug signals, each with its latest value and its panel row. UpdateSignal is the
 * way in: an unknown name is stored and listed in the window, while a known one gets its new
 * value, which goes on to the panel if it has a row. m_Signals owns the records and m_ByName
 * points to them, so a record has to enter both.
 */
#include "vistrel2/debug_data_manager.h"

#include <cassert>

#include "vistrel2/display_panel.h"

CDebugDataManager::CDebugDataManager(CDisplayPanel& panel) : m_Panel(panel) {}

CDebugDataManager::~CDebugDataManager() = default;

CSignalRecord* CDebugDataManager::Find(const char* name) const {
    // The name is cut as in AddSignal, so one that was too long to store whole is still found.
    char key[kSignalChars + 1];
    CopyCut(key, name);
    auto it = m_ByName.find(key);
    return it == m_ByName.end() ? nullptr : it->second;
}

void CDebugDataManager::AddSignal(DialogControls& window, const char* name, const char* value) {
    auto record = std::make_unique<CSignalRecord>();
    CopyCut(record->m_szSignal, name);
    CopyCut(record->m_szValue, value);
    record->m_iRow = -1;
    // Has to come before the move below, which leaves record empty.
    m_ByName.emplace(record->m_szSignal, record.get());
    m_Signals.push_back(std::move(record));
    window.AppendListItem(m_Signals.back()->m_szSignal);
    window.EnableControl(kIdDisplay, true);
}

void CDebugDataManager::UpdateSignal(DialogControls& window, const char* name, const char* value) {
    CSignalRecord* record = Find(name);
    if (!record) {
        AddSignal(window, name, value);  // listed only; never displayed by itself
        return;
    }
    CopyCut(record->m_szValue, value);
    // Row -1 means not displayed. The value is stored all the same, so GetValue has the latest
    // one.
    if (record->m_iRow != -1) m_Panel.SetRowValue(record->m_iRow, record->m_szValue);
}

void CDebugDataManager::SetRow(const char* name, int row) {
    CSignalRecord* record = Find(name);
    // The dialog only ever moves names it has stored.
    assert(record && "SetRow of a signal that is not stored");
    if (record) record->m_iRow = row;
}

int CDebugDataManager::GetRow(const char* name) const {
    const CSignalRecord* record = Find(name);
    return record ? record->m_iRow : -1;
}

const char* CDebugDataManager::GetValue(const char* name) const {
    const CSignalRecord* record = Find(name);
    return record ? record->m_szValue : kValueNotFound;
}

bool CDebugDataManager::IsDisplayed(size_t index) const {
    return index < m_Signals.size() && m_Signals[index]->m_iRow != -1;
}
