#include <gtest/gtest.h>
#include <sstream>
#include "ical/ical_transfer.h"
#include "ical/ical_mapping.h"
#include "calendar/day_number.h"
#include "support/harness.h"
namespace mb::test {
TEST(Transfer, RoundTripKeepsEventsAndUids) {
    Installation inst;
    DayNumber t = day_number_of(12, 20, 2026);
    inst.write_messages({message(kind::kYearly, t + 3, "Birthday of Anna", 10, 3, 10),
                         message(kind::kMonthly, t + 10, "Rent", 5, 5, 5, 3, 2),
                         nondated("Buy milk \x81"), message(kind::kPeriod, t, "Water plants", 0, 0, 0, 45, 0),
                         message(kind::kWeekly, t+1, "Meeting")});
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    EXPECT_EQ(ical::run_export(store, "-", 1700000000, out, err), 0) << err.str();
    write_file(inst / "x.ics", out.str());
    Installation b;
    MessageStore sb(b.dir().string());
    std::ostringstream o2, e2;
    EXPECT_EQ(ical::run_import(sb, (inst / "x.ics").string(), false, t, o2, e2), 0) << e2.str();
    std::ostringstream o3, e3;
    EXPECT_EQ(ical::run_export(sb, "-", 1700000000, o3, e3), 0);
    EXPECT_EQ(out.str(), o3.str());
}
}
