#pragma once
// One running program per user: a second start hands over to the first and
// never opens the website data the first one uses.
#include <gtk/gtk.h>

#include <string>

namespace kavru::gtk {

enum class InstanceRole { primary, secondary };

// Registers `application` (whose id is `identifier`) on the session bus, and
// locks the data folder g_get_user_data_dir()/`identifier` for the life of the
// process. A start that finds another one registered asks it to present its
// window; without a session bus that cannot be done, and a start that finds
// the folder locked simply stands down. Either way it is `secondary` and must
// end without opening a window.
InstanceRole claim_single_instance(GApplication* application, const std::string& identifier);

// For the primary's "activate": shows the running window in front, if any.
bool present_running_window(GtkApplication* application);

}  // namespace kavru::gtk
