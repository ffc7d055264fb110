/*
 * Moves signals between the list and the display rows and feeds incoming messages to the store. A
 * signal message is split into tokens, a name and value pair updates the store, and the panel is
 * then refreshed. Displaying takes a name out of the list and gives it a row; Undisplay reverses
 * that. Window, store and panel each hold part of this state, so both paths must update all three
 * together.
 */
#include "vistrel2/status_procedure.h"

#include <cstdio>
#include <cstring>

#include "platform/os/msgbox.h"

std::string MakeTitle(const char* titleString, const std::string& commandLine) {
    // The title string is cut to 99 characters first, then the whole to kTitleChars. With
    // "Vistrel" and "3" the result is "Vistrel - Bot 3".
    char base[100];
    CopyCut(base, titleString);
    std::string title = std::string(base) + " - Bot " + commandLine;
    if (title.size() > kTitleChars) title.resize(kTitleChars);
    return title;
}

SignalTokens SplitSignalText(const char* text) {
    SignalTokens split;
    const char* at = text;
    while (split.count < kMaxTokens) {
        while (*at == ' ') ++at;
        if (*at == '\0') break;
        const char* end = at;
        while (*end != ' ' && *end != '\0') ++end;
        size_t length = static_cast<size_t>(end - at);
        // Only the copy is shortened; the scan resumes at the token's real end, so the cut-off
        // rest doesn't become another token.
        if (length > kSignalChars) length = kSignalChars;
        memcpy(split.tokens[split.count], at, length);
        split.tokens[split.count][length] = '\0';
        ++split.count;
        at = end;
    }
    return split;
}

StatusDialogProc::StatusDialogProc(DialogControls& window, CDebugDataManager& store,
                                   CDisplayPanel& panel)
    : m_Window(window), m_Store(store), m_Panel(panel) {}

void StatusDialogProc::OnInitDialog() {
    m_Window.EnableControl(kIdDisplay, false);
}

bool StatusDialogProc::OnCommand(int id, int notification) {
    if (id == kIdSignalList) {
        if (notification == kListDoubleClick) DisplaySelectedSignal();
        return true;
    }
    if (id == kIdDisplay) {
        DisplaySelectedSignal();
        return true;
    }
    if (id >= kIdUndisplay && id < kIdUndisplay + kDisplayRows) {
        Undisplay(id - kIdUndisplay);
        return true;
    }
    // Enter and Esc (kIdOk, kIdCancel) must not end the dialog; the Watch boxes tick themselves.
    return false;
}

int32_t StatusDialogProc::OnCopyData(uint64_t dwData, const void* data, size_t size) {
    if (dwData == 1) return 1;
    if (dwData != 0) return 0;

    // The sender's bytes: never more than the buffer holds, whatever size it claims.
    char text[kMessageBytes + 1];
    // A claimed size of 200 copies 99 bytes, leaving text[99] for the NUL. A NUL inside the data
    // ends the text earlier.
    size_t length = size < kMessageBytes ? size : kMessageBytes;
    if (length > 0) memcpy(text, data, length);
    text[length] = '\0';

    // Only exactly two tokens change anything: "hp 87" is stored, while "hp 87 x" gives three, is
    // ignored and is still answered with 1.
    SignalTokens split = SplitSignalText(text);
    if (split.count == 0) {
        trevik::os::MessageBox("Recieved an empty message string.", "Debug Message");
    } else if (split.count == 2) {
        m_Store.UpdateSignal(m_Window, split.tokens[0], split.tokens[1]);
        m_Panel.Refresh(m_Window);
    }
    return 1;
}

void StatusDialogProc::DisplaySelectedSignal() {
    int selected = m_Window.ListSelection();
    if (selected < 0) {
        trevik::os::MessageBox("No signal was selected.", "Could not display");
        return;
    }
    char name[kSignalChars + 1];
    CopyCut(name, m_Window.ListItemText(selected).c_str());

    // With no free row this is -1, which is stored as the signal's row; the check below then
    // returns with the list untouched.
    int row = m_Panel.AddRow(m_Window, name, m_Store.GetValue(name));
    m_Store.SetRow(name, row);
    m_Panel.Refresh(m_Window);
    if (m_Store.GetRow(name) == -1) return;  // all six rows are in use

    m_Window.DeleteListItem(selected);
    if (m_Window.ListCount() == 0) m_Window.EnableControl(kIdDisplay, false);
    m_Window.EnableControl(kIdUndisplay + row, true);
}

void StatusDialogProc::Undisplay(int row) {
    if (!m_Panel.Row(row)) return;  // a free row has nothing to give back
    char name[kSignalChars + 1];
    // The name exists only in the row's text at this point, so it must be copied before that text
    // is replaced.
    CopyCut(name, m_Window.ControlText(kIdRowName + row).c_str());

    m_Window.AppendListItem(name);
    m_Window.SetControlText(kIdRowName + row, kNothingDisplayed);
    m_Window.SetControlText(kIdRowValue + row, kNoValue);
    m_Store.SetRow(name, -1);
    m_Panel.RemoveRow(row);

    m_Window.EnableControl(kIdUndisplay + row, false);
    m_Window.EnableControl(kIdDisplay, true);
}
