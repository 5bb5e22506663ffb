#include "store/install_slot.h"

#include "base/text.h"

namespace mb {

std::optional<std::string> slot_directory(std::string_view slot) {
    std::string dir = trim_right(trim_left(slot));
    if (dir.empty() || dir[0] == 'Z' || dir[0] == 'z') return std::nullopt;
    return dir;
}

}  // namespace mb
