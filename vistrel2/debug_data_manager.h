// The signal store: one record per signal name ever received, in order of first arrival.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vistrel2/dialog_controls.h"
#include "vistrel2/signal_text.h"

class CDisplayPanel;

struct CSignalRecord {
    char m_szSignal[kSignalChars + 1];
    char m_szValue[kSignalChars + 1];
    int m_iRow;  // the display row showing the signal, -1 when none
};

inline constexpr char kValueNotFound[] = "[Not found]";

class CDebugDataManager {
public:
    // Values of displayed signals go on to `panel`.
    explicit CDebugDataManager(CDisplayPanel& panel);
    virtual ~CDebugDataManager();
    CDebugDataManager(const CDebugDataManager&) = delete;
    CDebugDataManager& operator=(const CDebugDataManager&) = delete;

    // A new record (not displayed); its name goes to the end of the list, and Display is enabled.
    void AddSignal(DialogControls& window, const char* name, const char* value);
    // The latest value of a signal, passed on to its row; an unknown name is added.
    void UpdateSignal(DialogControls& window, const char* name, const char* value);
    // Texts longer than kSignalChars are cut before they are stored or looked up.
    void SetRow(const char* name, int row);
    int GetRow(const char* name) const;
    const char* GetValue(const char* name) const;
    bool IsDisplayed(size_t index) const;

    size_t Count() const { return m_Signals.size(); }
    const CSignalRecord& Record(size_t index) const { return *m_Signals[index]; }

private:
    CSignalRecord* Find(const char* name) const;

    CDisplayPanel& m_Panel;
    std::vector<std::unique_ptr<CSignalRecord>> m_Signals;
    // Names are unique, so a lookup by name finds the one record; keys view the records' names.
    std::unordered_map<std::string_view, CSignalRecord*> m_ByName;
};
