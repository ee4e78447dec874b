/*
 * Holds one process-wide set of hooks and a flag that closes it to changes at the first read.
 */
#include "config/test_hooks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kavru {

namespace {

TestHooks& installed() {
  static TestHooks hooks;
  return hooks;
}

std::atomic<bool>& already_read() {
  static std::atomic<bool> read{false};
  return read;
}

}  // namespace

void install_test_hooks(TestHooks hooks) {
  if (already_read().load()) {
    std::fputs("test hooks installed after the program read them\n", stderr);
    std::abort();
  }
  installed() = std::move(hooks);
}

const TestHooks& test_hooks() {
  // Set before the reference is handed out, so a later install cannot change hooks a caller holds.
  already_read().store(true);
  return installed();
}

}  // namespace kavru
