// The stat lines of the stream: "<Stat><Type>TYPE</Type>" + the number element + the text
// elements + "</Stat>" and a line feed, texts inserted unescaped.
#pragma once

#include <cstddef>

#include "abi/vosk_stat.h"

namespace voskstat {

// The buffer one line is formatted into: the longest line and its terminating NUL.
inline constexpr size_t kLineBufferSize = kVoskStatMaxLine + 1;

struct TextElement {
    const char* tag;    // "Name", "StatName", "StatValue"
    const char* text;   // null reads as ""
};

// Formats one line into out and answers its length. When the texts would make the line
// longer than kVoskStatMaxLine, the longest are cut (each at a character boundary) until the
// whole line, closing tags and line feed included, fits: an element is never left half.
size_t FormatStatLine(char (&out)[kLineBufferSize], const char* type, const char* numberTag, int number,
                      const TextElement* texts = nullptr, size_t textCount = 0);

// Where a text of `length` bytes may be cut to keep at most `keep` of them without parting a
// UTF-8 sequence.
size_t CutPoint(const char* text, size_t length, size_t keep);

}  // namespace voskstat
