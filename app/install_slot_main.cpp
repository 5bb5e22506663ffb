// Linked into mbell only: the slot itself, in a section of its own that
// cmake/mbell_slot.ld puts at file offset 7280, inside the first read-only
// segment, so the loader maps it and the program reads it from its image.
#include "store/install_slot.h"

extern "C" {
// Plain const (not volatile) keeps the section read-only; the reads below go
// through an opaque pointer so the compiler cannot fold in the delivered
// "ZAP" that MBINST later overwrites in the file.
__attribute__((section(".mbslot"), used, aligned(1))) const unsigned char mbell_install_slot[51] = {
    50,  'Z', 'A', 'P', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}

namespace mb {

std::string read_install_slot() {
    const unsigned char* slot = mbell_install_slot;
    __asm__ volatile("" : "+r"(slot));
    std::string s;
    for (int i = 1; i <= kInstallSlotLength; ++i) s.push_back(static_cast<char>(slot[i]));
    return s;
}

}  // namespace mb
