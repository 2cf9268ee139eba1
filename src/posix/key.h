#pragma once

// Where a key ends among the bytes a terminal sends, read one byte at a
// time. A key is one of:
//   an escape sequence: CSI (ESC [, or the 8-bit 0x9B) or SS3 (ESC O, or
//     0x8F), then any parameter bytes (0x30-0x3F), any intermediate bytes
//     (0x20-0x2F) and a final byte (0x40-0x7E); the Linux console sends
//     ESC [ [ and a letter for F1-F5, and rxvt ends a shifted key with $
//     right after the parameters;
//   Alt with a key: ESC, then a key; ESC twice, then Esc alone or a key;
//   one UTF-8 character, where the terminal sends UTF-8;
//   one byte.
// A byte that no key could hold where it comes ends the key too: it has
// been read, so it is the key's. Only the state is kept, never the bytes,
// so a key of any length is read whole without room for it.
enum class key_read {
    nothing,       // no byte yet
    escape,        // ESC: Alt, or a sequence
    escape_twice,  // ESC ESC: Alt with Esc, or Alt with a sequence
    csi,           // a CSI, nothing after it yet
    ss3,           // an SS3, nothing after it yet
    parameters,    // parameter bytes
    intermediates, // intermediate bytes
    console_key,   // ESC [ [: the letter of a Linux console key comes
    utf8_needs_3,  // the lead byte of a UTF-8 character, and the bytes it needs
    utf8_needs_2,
    utf8_needs_1,
    whole, // the key is whole
};

// The key read so far with byte after it; utf8 if the terminal sends UTF-8.
key_read read_on(key_read so_far, unsigned char byte, bool utf8);
