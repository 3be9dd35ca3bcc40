#pragma once

// What a fenk_cdg_renderer handle is: the core's renderer itself. Internal
// to the flat interface and its tests.

#include "core/cdg/cdg_renderer.h"

struct fenk_cdg_renderer {
    fenk::core::CdgRenderer renderer;
};
