#pragma once
// The workbench only draws a watched run; the run, its breakpoints, the names
// of its stack cells and the map from code to rows live in the inspection layer
// (standard library only), which nbx and other front ends share.
#include "inspect/cCodeMap.h"
