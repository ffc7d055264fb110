// What the status dialog does with its commands and with the signal messages it receives,
// apart from any toolkit: the dialog forwards its events here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vistrel2/debug_data_manager.h"
#include "vistrel2/dialog_controls.h"
#include "vistrel2/display_panel.h"
#include "vistrel2/signal_text.h"

// String 1 of the program's strings: the first part of the title.
inline constexpr char kTitleString[] = "Vistrel";

// "%s - Bot %s" of the title string and the command line, cut to kTitleChars.
std::string MakeTitle(const char* titleString, const std::string& commandLine);

// A signal message split at blanks: at most kMaxTokens tokens, each cut to kSignalChars.
struct SignalTokens {
    int count = 0;
    char tokens[kMaxTokens][kSignalChars + 1];
};
SignalTokens SplitSignalText(const char* text);

class StatusDialogProc {
public:
    StatusDialogProc(DialogControls& window, CDebugDataManager& store, CDisplayPanel& panel);

    void OnInitDialog();
    // True when the command was handled; Enter, Esc and the Watch boxes are not.
    bool OnCommand(int id, int notification);
    // A copy-data message: TRUE (1) when taken or ignored, FALSE (0) when refused.
    int32_t OnCopyData(uint64_t dwData, const void* data, size_t size);

private:
    void DisplaySelectedSignal();
    void Undisplay(int row);

    DialogControls& m_Window;
    CDebugDataManager& m_Store;
    CDisplayPanel& m_Panel;
};
