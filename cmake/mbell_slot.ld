/* Puts mbell's install-directory slot (section .mbslot, 51 bytes) at byte
   offset 7280 of the file. It follows .interp in the first, read-only load
   segment, where file offset = address - __executable_start for PIE and
   non-PIE links alike. The input section must be 1-byte aligned (no
   sanitizer red zones), or it would start past 7280; the POST_BUILD check
   in cmake/check_install_slot.cmake catches that. */
SECTIONS
{
  .mbslot (__executable_start + 7280) : { KEEP(*(.mbslot)) }
}
INSERT AFTER .interp;
