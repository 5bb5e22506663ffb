// Placeholder until the printer port lands.
#include "platform/system.h"

namespace mb {
namespace {

class NoPrinter : public Printer {
public:
    int write(std::string_view) override { return 152; }
    int finish_job() override { return 0; }
};

}  // namespace

std::unique_ptr<Printer> make_printer() { return std::make_unique<NoPrinter>(); }

}  // namespace mb
