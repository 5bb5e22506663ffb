// libical writes its own warnings ("icalparser.c:786: Encountered END
// before BEGIN") to standard error itself, with no handler to take them.
// While one of these lives, standard error goes nowhere, so that a file
// from outside cannot put libical's words on the terminal; what is wrong
// with a file is reported in Mindbell's own words. Nothing else may be
// written to standard error meanwhile.
#pragma once

namespace mb::ical {

class LibraryQuiet {
public:
    LibraryQuiet();
    ~LibraryQuiet();
    LibraryQuiet(const LibraryQuiet&) = delete;
    LibraryQuiet& operator=(const LibraryQuiet&) = delete;

private:
    int saved_ = -1;
};

}  // namespace mb::ical
