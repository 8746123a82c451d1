// A compact text form of a decoded record for comparing in tests: only the
// fields that are not empty, as `Field=value`, joined by "; ".
#pragma once

#include <string>

#include "sitedata/site_data.h"

namespace sitedata::testing {

// e.g. `PsapAsn=007; SbcNetwork=[fd00::1/64 10.0.0.1/24 | fd00::2/64 -]; ZelAppEnvoy=true`
// (an empty address in a pair shows as "-").
std::string dump(const yamlDataStruct& record);

}  // namespace sitedata::testing
