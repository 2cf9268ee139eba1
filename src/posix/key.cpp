#include "posix/key.h"

namespace {

constexpr unsigned char esc = 0x1B;
constexpr unsigned char csi_8bit = 0x9B; // no UTF-8 character begins with 0x80-0xBF
constexpr unsigned char ss3_8bit = 0x8F;

bool in(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The first byte of a key, or the first after its ESC or ESCs.
key_read key_begins(key_read so_far, unsigned char byte, bool utf8)
{
    const bool after_esc = so_far != key_read::nothing;
    if (byte == esc) {
        return so_far == key_read::nothing  ? key_read::escape
               : so_far == key_read::escape ? key_read::escape_twice
                                            : key_read::whole;
    }
    if (byte == csi_8bit || (after_esc && byte == '[')) {
        return key_read::csi;
    }
    if (byte == ss3_8bit || (after_esc && byte == 'O')) {
        return key_read::ss3;
    }
    if (utf8 && in(byte, 0xC2, 0xDF)) {
        return key_read::utf8_needs_1;
    }
    if (utf8 && in(byte, 0xE0, 0xEF)) {
        return key_read::utf8_needs_2;
    }
    if (utf8 && in(byte, 0xF0, 0xF4)) {
        return key_read::utf8_needs_3;
    }
    return key_read::whole; // ASCII, or a byte that begins no longer key
}

// A byte after the introducer of a sequence, or after its parameters or
// intermediates.
key_read sequence_goes_on(key_read so_far, unsigned char byte)
{
    if (so_far == key_read::csi && byte == '[') {
        return key_read::console_key;
    }
    const bool before_intermediates = so_far != key_read::intermediates;
    if (before_intermediates && in(byte, 0x30, 0x3F)) {
        return key_read::parameters;
    }
    if (so_far == key_read::parameters && byte == '$') {
        return key_read::whole;
    }
    // Past the intermediates, a final byte, or any other, ends it.
    return in(byte, 0x20, 0x2F) ? key_read::intermediates : key_read::whole;
}

bool continuation(unsigned char byte)
{
    return in(byte, 0x80, 0xBF);
}

} // namespace

key_read read_on(key_read so_far, unsigned char byte, bool utf8)
{
    switch (so_far) {
    case key_read::nothing:
    case key_read::escape:
    case key_read::escape_twice:
        return key_begins(so_far, byte, utf8);
    case key_read::csi:
    case key_read::ss3:
    case key_read::parameters:
    case key_read::intermediates:
        return sequence_goes_on(so_far, byte);
    case key_read::utf8_needs_3:
        return continuation(byte) ? key_read::utf8_needs_2 : key_read::whole;
    case key_read::utf8_needs_2:
        return continuation(byte) ? key_read::utf8_needs_1 : key_read::whole;
    case key_read::console_key:
    case key_read::utf8_needs_1:
    case key_read::whole:
        break;
    }
    return key_read::whole;
}
