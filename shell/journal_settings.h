#pragma once
// The build settings a shop build's start entry names, as support reads them
// in the journal. The journal outlives the till and is read by people who
// never see its POS account, so the addresses in it keep only what tells
// where the till points: no user info, query or fragment, where a shop may
// have put a token.
#include <vector>

#include "common/journal.h"
#include "config/app_config.h"

namespace kavru {

std::vector<journal::Setting> journal_settings(const AppConfig& config);

}  // namespace kavru
