// Message boxes.
//
// In the server a box is one line "[caption] text" on standard error and is answered at once:
// nobody can click a headless server. A program with a real user interface installs its own
// handler, which shows a modal box and returns when it is dismissed.
#pragma once

namespace trevik::os {

using MessageBoxHandler = void (*)(const char* text, const char* caption);

// Shows the box; answers 1 (OK).
int MessageBox(const char* text, const char* caption);
// Null restores the standard-error form. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace trevik::os
