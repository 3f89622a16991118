#include "allocator.h"

#include <malloc.h>

namespace ovrel {

// glibc raises the threshold to the size of each mapped block that is freed.
// Once the first of the page's calls (2 MB) is gone, the later ones, and the
// fetched messages and texts around them, come from the heaps of the threads
// that made them, and the room they free there mostly stays with the process:
// a tab that loaded 50,000 messages of 1 KiB left 11 to 17 MB behind. Held at
// its start, each large block is mapped anew, about a second of processor
// time over a million messages read at full speed; a live stream's calls
// stay below it.
void tune_allocator()
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(own_mapping_threshold));
}

}
