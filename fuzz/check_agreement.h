// The static checks against a real rendering of the same template: they
// load what loads and fail as the load fails; every rendering failure of a
// kind they cover lies where they said a rendering may fail, and where they
// said it fails, with their description; and no element they call an error
// was reached by a rendering that went on past it.
#pragma once

#include <string_view>

#include "tmpl/template.h"
#include "tmpl/value.h"

// Traps on any disagreement. `limits` bound the rendering.
void check_agreement(std::string_view name, std::string_view text, const tmpl::RecordType& root,
                     const tmpl::Value& data, const tmpl::RenderLimits& limits);
