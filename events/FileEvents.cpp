/*
 * Takes the path by value and moves it into the event, sparing temporaries a copy.
 */
#include "events/FileEvents.h"

#include <utility>

EvtData_File_Changed::EvtData_File_Changed(std::string path) : path(std::move(path)) {}
