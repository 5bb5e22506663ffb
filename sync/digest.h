// The sync's digests: content_digest and fnv1a (store/digest.h), and UIDs
// derived from a seed.
#pragma once

#include <string>
#include <string_view>

#include "store/digest.h"

namespace mb::sync {

// A UID in the form of make_uid's that depends only on `seed`: the same
// seed gives the same UID on every run, so that a sync repeated after a
// crash makes the same conflict copy rather than a second one.
std::string derived_uid(std::string_view seed);

}  // namespace mb::sync
