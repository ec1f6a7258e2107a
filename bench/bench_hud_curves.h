// The script curves' part of the hud benchmark: 32 curves of 100 nodes
// advanced for one frame. Included by bench_hud.cpp.
#pragma once
