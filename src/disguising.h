// Characters that a name can use to look like another name: the
// bidirectional controls, which reorder the text after them on the screen
// ("invoice" U+202E "gpj.exe" shows as "invoiceexe.jpg"), and the characters
// that show as nothing (zero-width ones, the byte order mark, tag
// characters). Terminals and consoles call them printable; where a name
// reaches one, such a character is escaped as the control bytes are.
// Apart from both platforms' consoles, which share the one list.
#ifndef MZINSPECT_DISGUISING_H
#define MZINSPECT_DISGUISING_H

#include <cstdint>

constexpr bool is_disguising(std::uint32_t code) {
    return code == 0x061C                       // Arabic letter mark
           || (code >= 0x200B && code <= 0x200F)  // zero-width space, joiners, LRM, RLM
           || (code >= 0x202A && code <= 0x202E)  // embeddings and overrides
           || code == 0x2060                      // word joiner
           || (code >= 0x2066 && code <= 0x2069)  // isolates
           || code == 0xFEFF                      // byte order mark, zero-width no-break space
           || (code >= 0xE0000 && code <= 0xE007F);  // tag characters
}

#endif
