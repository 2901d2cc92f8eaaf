#include "events/InputEvents.h"

// The input events are wholly defined in their header; this unit keeps it compiling on its own.
