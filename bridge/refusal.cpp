/*
 * Builds refusal texts from a table of fixed pieces and wraps them as failure replies.
 */
#include "bridge/refusal.h"

#include <array>

namespace kavru {

namespace {

// A text is `before`, then the subject when `names_subject`, then `after`,
// then the detail when `adds_detail`.
struct RefusalForm {
  Refusal cause;
  std::string_view before;
  bool names_subject;
  std::string_view after;
  bool adds_detail;
};

// Rows are found by cause, so their order is free. A new Refusal value needs a row here, or its
// text becomes the fallback "internal error".
constexpr std::array kForms{
    RefusalForm{Refusal::not_allowed_by_acl, "Command ", true, " not allowed by ACL", false},
    RefusalForm{Refusal::command_not_found, "Command ", true, " not found", false},
    RefusalForm{Refusal::group_not_found, "plugin ", true, " not found", false},
    RefusalForm{Refusal::invalid_args, "invalid args for command ", true, ": ", true},
    RefusalForm{Refusal::window_not_found, "window not found", false, "", false},
    RefusalForm{Refusal::data_not_found, "data not found", false, "", false},
    RefusalForm{Refusal::missing_channel_id, "missing channel id header", false, "", false},
    RefusalForm{Refusal::no_pointer, "no pointer to drag the window with", false, "", false},
    RefusalForm{Refusal::internal_error, "internal error", false, "", false},
};

}  // namespace

// Joins the pieces of the matching row. For invalid_args with subject "set_webview_zoom" and
// detail "value must be a number" the result is "invalid args for command set_webview_zoom: value
// must be a number".
std::string refusal_text(Refusal cause, std::string_view subject, std::string_view detail) {
  for (const RefusalForm& form : kForms) {
    if (form.cause != cause) continue;
    std::string text(form.before);
    if (form.names_subject) text += subject;
    text += form.after;
    if (form.adds_detail) text += detail;
    return text;
  }
  return "internal error";
}

BridgeReply refuse(Refusal cause, std::string_view subject, std::string_view detail) {
  // The explicit JSON value makes the text a JSON string, so quotes in a subject or detail are
  // escaped when it is serialised.
  return BridgeReply::fail(nlohmann::json(refusal_text(cause, subject, detail)));
}

}  // namespace kavru
