// The real render model of a fixed site, for rendering fuzzed templates.
#pragma once

#include "tmpl/value.h"

tmpl::Value sample_model();
