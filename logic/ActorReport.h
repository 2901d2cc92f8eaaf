#pragma once

#include "events/Types.h"

#include <iosfwd>
#include <memory>
#include <unordered_map>

class Actor;

// Where every actor is, for the end of a run: a header line starting with '#', then one line per actor by
// ascending id, "<id> <name> <x> <y> <z>", followed for an actor with a particle by
// " velocity <x> <y> <z> awake|asleep" in units per second. An actor without a transform shows
// "(no transform)" in place of its position.
void WriteActorReport(std::ostream& out, const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors);
