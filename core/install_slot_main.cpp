// Linked into mbell only: the slot itself, in a section of its own that the
// linker script puts at file offset 7280.
#include "core/install_slot.h"

extern "C" {
__attribute__((section(".mbslot"), used, aligned(1))) const volatile unsigned char mbell_install_slot[51] = {
    50,  'Z', 'A', 'P', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}

namespace mb {

std::string read_install_slot() {
    std::string s;
    for (int i = 1; i <= kInstallSlotLength; ++i) s.push_back(static_cast<char>(mbell_install_slot[i]));
    return s;
}

}  // namespace mb
