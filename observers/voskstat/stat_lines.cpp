#include "observers/voskstat/stat_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace voskstat {

namespace {

constexpr size_t kMaxTexts = 4;

// Appends n bytes, never past the line's room (the caller sized every part to fit).
void Put(char* out, size_t& used, const char* text, size_t n) {
    n = std::min(n, kVoskStatMaxLine - used);
    std::memcpy(out + used, text, n);
    used += n;
}

void Put(char* out, size_t& used, const char* text) {
    Put(out, used, text, std::strlen(text));
}

}  // namespace

size_t CutPoint(const char* text, size_t length, size_t keep) {
    if (keep >= length) return length;
    // A byte 10xxxxxx continues the character before it; at most three do.
    size_t at = keep;
    for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++back) --at;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return keep;   // not UTF-8: plain cut
    return at;
}

size_t FormatStatLine(char (&out)[kLineBufferSize], const char* type, const char* numberTag, int number,
                      const TextElement* texts, size_t textCount) {
    textCount = std::min(textCount, kMaxTexts);
    char head[96];
    std::snprintf(head, sizeof head, "<Stat><Type>%s</Type><%s>%d</%s>", type, numberTag, number, numberTag);

    // The fixed part: head, each text's tags, the closing tag and the line feed.
    size_t fixed = std::strlen(head) + std::strlen("</Stat>\n");
    const char* body[kMaxTexts];
    size_t length[kMaxTexts];
    for (size_t i = 0; i < textCount; ++i) {
        fixed += 2 * std::strlen(texts[i].tag) + std::strlen("<></>");
        body[i] = texts[i].text ? texts[i].text : "";
        length[i] = std::strlen(body[i]);
    }
    const size_t room = fixed < kVoskStatMaxLine ? kVoskStatMaxLine - fixed : 0;

    // The shortest texts keep all they have; the rest share what is left alike.
    size_t keep[kMaxTexts];
    size_t order[kMaxTexts];
    for (size_t i = 0; i < textCount; ++i) order[i] = i;
    std::sort(order, order + textCount, [&](size_t a, size_t b) { return length[a] < length[b]; });
    size_t left = room;
    for (size_t k = 0; k < textCount; ++k) {
        const size_t i = order[k];
        const size_t share = left / (textCount - k);
        keep[i] = CutPoint(body[i], length[i], std::min(length[i], share));
        left -= keep[i];
    }

    size_t used = 0;
    Put(out, used, head);
    for (size_t i = 0; i < textCount; ++i) {
        Put(out, used, "<");
        Put(out, used, texts[i].tag);
        Put(out, used, ">");
        Put(out, used, body[i], keep[i]);
        Put(out, used, "</");
        Put(out, used, texts[i].tag);
        Put(out, used, ">");
    }
    Put(out, used, "</Stat>\n");
    out[used] = '\0';
    return used;
}

}  // namespace voskstat
