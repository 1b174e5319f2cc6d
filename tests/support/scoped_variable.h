#pragma once

#include <string>

namespace testing_support {

// Sets an environment variable for the lifetime of the object; its earlier value, or its absence, comes back after.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_old_ = false;
};

} // namespace testing_support
