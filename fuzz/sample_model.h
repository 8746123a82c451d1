// A fixed model with the shape of the real one, for rendering fuzzed templates.
#pragma once

#include "tmpl/value.h"

tmpl::Value sample_model();
