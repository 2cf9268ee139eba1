// The key grammar (posix/key.h) against a model of it written apart: any
// bytes, split into keys by the grammar as the wait reads them, and by the
// model. Every key must take at least one byte and no more than are there,
// and end where the model's does, whether the terminal sends UTF-8 or not.
// Run by libFuzzer, or on the files given by replay.cpp.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "posix/key.h"

namespace {

// The grammar, a byte at a time: how many of the n bytes at b the first key
// takes, all of them if it is not whole by their end.
std::size_t grammar(const std::uint8_t* b, std::size_t n, bool utf8)
{
    key_read k = key_read::nothing;
    for (std::size_t i = 0; i < n; ++i) {
        k = read_on(k, b[i], utf8);
        if (k == key_read::whole) {
            return i + 1;
        }
    }
    return n;
}

// The model: the same, found by scanning all the bytes at once, straight
// from the description of a key.

// The n bytes at b.
struct bytes {
    const std::uint8_t* b;
    std::size_t n;
};

// The byte at i, or -1 past the end.
int at(const bytes& in, std::size_t i)
{
    return i < in.n ? int{in.b[i]} : -1;
}

std::size_t upto(const bytes& in, std::size_t end)
{
    return std::min(end, in.n);
}

bool between(int c, int low, int high)
{
    return c >= low && c <= high;
}

// A control sequence (CSI, or SS3 where csi is false) whose introducer is
// at i.
std::size_t sequence(const bytes& in, std::size_t i, bool csi)
{
    std::size_t j = i + 1;
    if (csi && at(in, j) == '[') {
        return upto(in, j + 2); // the Linux console's: one letter after
    }
    const std::size_t parameters = j;
    while (between(at(in, j), 0x30, 0x3F)) {
        ++j;
    }
    if (j > parameters && at(in, j) == '$') {
        return j + 1; // rxvt's
    }
    while (between(at(in, j), 0x20, 0x2F)) {
        ++j;
    }
    return upto(in, j + 1); // the final byte, or any other that ends it
}

// A character whose first byte is at i, with the bytes that continue it
// where the terminal sends UTF-8.
std::size_t character(const bytes& in, std::size_t i, bool utf8)
{
    const int c = at(in, i);
    const std::size_t needs = !utf8                    ? 0
                              : between(c, 0xC2, 0xDF) ? 1
                              : between(c, 0xE0, 0xEF) ? 2
                              : between(c, 0xF0, 0xF4) ? 3
                                                       : 0;
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < needs; ++k, ++j) {
        if (!between(at(in, j), 0x80, 0xBF)) {
            return upto(in, j + 1); // the byte that cannot continue it ends it
        }
    }
    return j;
}

std::size_t model(const std::uint8_t* b, std::size_t n, bool utf8)
{
    const bytes in{b, n};
    std::size_t i = 0; // past the ESCs of Alt, and of Alt with Esc
    while (i < 2 && at(in, i) == 0x1B) {
        ++i;
    }
    if (at(in, i) < 0) {
        return n;
    }
    if (i == 2 && at(in, i) == 0x1B) {
        return 3;
    }
    const int c = at(in, i);
    if (c == 0x9B || (i > 0 && c == '[')) {
        return sequence(in, i, true);
    }
    if (c == 0x8F || (i > 0 && c == 'O')) {
        return sequence(in, i, false);
    }
    return character(in, i, utf8);
}

void fail(const char* what, const std::uint8_t* b, std::size_t n, std::size_t at, bool utf8,
          std::size_t got, std::size_t modelled)
{
    std::fprintf(stderr,
                 "%s: the key at byte %zu of %zu (%s): the grammar takes %zu, the model %zu:", what,
                 at, n, utf8 ? "UTF-8" : "single bytes", got, modelled);
    for (std::size_t i = at; i < n && i < at + 16; ++i) {
        std::fprintf(stderr, " %02X", b[i]);
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const bool utf8 : {true, false}) {
        for (std::size_t at = 0; at < size;) {
            const std::size_t left = size - at;
            const std::size_t got = grammar(data + at, left, utf8);
            const std::size_t modelled = model(data + at, left, utf8);
            if (got == 0 || got > left) {
                fail("no key, or past the end", data, size, at, utf8, got, modelled);
            }
            if (got != modelled) {
                fail("not where the model ends it", data, size, at, utf8, got, modelled);
            }
            at += got;
        }
    }
    return 0;
}
