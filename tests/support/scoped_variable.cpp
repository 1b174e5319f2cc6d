/*
 * Changes an environment variable of the test process and puts it back on destruction; two helpers
 * hide the difference between Windows and POSIX calls.
 */
#include "support/scoped_variable.h"

#include <cstdlib>
#include <utility>

namespace testing_support {
namespace {

void set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unset_variable(const std::string& name) {
#ifdef _WIN32
    // An empty value removes the variable from the process environment.
    ::_putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
#endif
}

} // namespace

ScopedVariable::ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    // The old value is copied before the change, which may invalidate getenv's pointer. The flag
    // keeps a variable that was empty apart from one that was not set.
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
        had_old_ = true;
    }
    set_variable(name_, value);
}

ScopedVariable::~ScopedVariable() {
    if (had_old_)
        set_variable(name_, old_);
    else
        unset_variable(name_);
}

} // namespace testing_support
