#pragma once

#include "support/scoped_variable.h"

#include <ctime>

namespace testing_support {

// Makes local times those of `zone` (a TZ value such as "UTC") for the lifetime of the object; the earlier zone
// comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : variable_("TZ", zone) { tzset(); }

private:
    // Members die in reverse order: TZ is restored first, then the C library reads it again.
    struct Reread {
        ~Reread() { tzset(); }
    } reread_;
    ScopedVariable variable_;
};

} // namespace testing_support
