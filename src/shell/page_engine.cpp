#include "shell/page_engine.h"

#include <glib.h>

namespace ovrel::shell {

// The page holds hundreds of megabytes of messages that turn over all the
// time as a live tab drops its oldest. The engine's own rule, on a machine
// of 16 GB or more, lets its heap grow to four times what was live before it
// collects the messages dropped since: gigabytes for a few full tabs, and a
// climb of tens of megabytes a minute while they stream. Half as much again
// as what is live keeps the climb flat and costs no frames or intake speed.
void tune_page_engine()
{
    g_setenv(page_heap_growth_variable, page_heap_growth, FALSE);
}

}
