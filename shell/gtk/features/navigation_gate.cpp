#include "shell/gtk/features/navigation_gate.h"

#include <utility>

namespace kavru::gtk {

NavigationGate::NavigationGate() : state_(std::make_shared<State>()) {}

NavigationGate::~NavigationGate() { state_->release(); }

// Used in the order the page started them.
void NavigationGate::State::release() {
  if (deadline) g_source_remove(std::exchange(deadline, 0));
  for (auto& decision : std::exchange(waiting, {})) webkit_policy_decision_use(decision.get());
}

NavigationGate::Hold NavigationGate::hold() {
  ++state_->holds;
  std::weak_ptr<State> weak = state_;
  return Hold(nullptr, [weak](const void*) {
    auto state = weak.lock();
    if (state && --state->holds == 0) state->release();
  });
}

bool NavigationGate::keep(WebKitPolicyDecision* decision) {
  if (state_->holds == 0) return false;
  state_->waiting.push_back(GObjectPtr<WebKitPolicyDecision>::retain(decision));
  if (!state_->deadline) {
    // The source holds only the state's address: the gate removes it before
    // the state goes (release, from the destructor).
    state_->deadline = g_timeout_add_seconds(
        static_cast<guint>(kLongestWait.count()),
        [](gpointer data) -> gboolean {
          auto* state = static_cast<State*>(data);
          state->deadline = 0;
          state->release();
          return G_SOURCE_REMOVE;
        },
        state_.get());
  }
  return true;
}

}  // namespace kavru::gtk
