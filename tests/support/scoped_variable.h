// An environment variable set (or taken away) for a scope (a test, a fixture) and put back as it was
// afterwards.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

class ScopedVariable {
 public:
  // No value (std::nullopt) takes the variable away.
  ScopedVariable(const char* name, const std::optional<std::string>& value)
      : name_(name), had_(std::getenv(name) != nullptr) {
    if (had_) old_ = std::getenv(name);
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedVariable() { had_ ? setenv(name_.c_str(), old_.c_str(), 1) : unsetenv(name_.c_str()); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_, old_;
  bool had_;
};
