/*
 * Delivers a message to the installed handler, or to standard error as one line when there is
 * none. Either way the answer is 1.
 */
#include "platform/os/msgbox.h"

#include <cstdio>
#include <string>

namespace trevik::os {
namespace {

MessageBoxHandler handler = nullptr;

// The standard-error box is one line, whatever line breaks the text holds.
std::string OneLine(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

int MessageBox(const char* text, const char* caption) {
  if (handler) {
    // The handler gets the text with its line breaks intact, and null arrives as "".
    handler(text ? text : "", caption ? caption : "");
    return 1;
  }
  std::string line = "[" + OneLine(caption) + "] " + OneLine(text) + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  return 1;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler next) {
  MessageBoxHandler previous = handler;
  handler = next;
  // Lets the caller put the earlier handler back later; null restores standard error output.
  return previous;
}

}  // namespace trevik::os
