#pragma once

namespace ovrel::shell {

// The share, above what a full collection left live, by which the page's
// script heap may grow before the next full collection, for the web processes
// this process starts. A setting of the same name already in the environment
// is kept.
inline constexpr char page_heap_growth_variable[] = "JSC_heapGrowthMaxIncrease";
inline constexpr char page_heap_growth[] = "0.5";

// Sets the page engine's tuning in the environment the web processes inherit.
// Call first thing in main, before any thread is started.
void tune_page_engine();

}
