#pragma once

// Every event class of the system.
#include "events/ActorEvents.h"
#include "events/FileEvents.h"
#include "events/InputEvents.h"
#include "events/SceneEvents.h"
#include "events/WindowEvents.h"
