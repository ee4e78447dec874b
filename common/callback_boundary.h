#pragma once
// GLib and WebKit call this program through C callbacks, and an exception
// unwinding through their frames ends the program. Every callback body runs
// inside `at_boundary`: an unexpected exception becomes one escaped line on
// stderr, and the callback then gives its failure answer instead.
#include <type_traits>
#include <utility>

namespace kavru {

// Writes the exception being handled as one line naming `where`. Call only
// from inside a catch block.
void report_unexpected_exception(const char* where) noexcept;

// Runs `body`; when it throws, reports and returns what `on_failure` gives
// (the request's error answer, or the "not handled" result of a signal).
template <typename Body, typename OnFailure>
auto at_boundary(const char* where, Body&& body, OnFailure&& on_failure) noexcept {
  using Result = std::invoke_result_t<Body&>;
  try {
    return body();
  } catch (...) {
    report_unexpected_exception(where);
  }
  try {
    return static_cast<Result>(on_failure());
  } catch (...) {
    report_unexpected_exception(where);
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// The same, for callbacks whose failure answer is a default value (FALSE,
// nothing) or none at all.
template <typename Body>
auto at_boundary(const char* where, Body&& body) noexcept {
  using Result = std::invoke_result_t<Body&>;
  return at_boundary(where, std::forward<Body>(body), [] {
    if constexpr (!std::is_void_v<Result>) return Result{};
  });
}

}  // namespace kavru
