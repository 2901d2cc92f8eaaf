#pragma once

#include <cstdint>

// Identifiers shared by the event payloads and the actor layer.
using ActorId = uint32_t;
constexpr ActorId kInvalidActorId = 0;

// The low 32 bits of the 64-bit FNV-1a hash of a component's class name.
using ComponentId = uint32_t;

// The view id an actor-creation event carries when no view asked for the actor.
constexpr uint32_t kNoViewId = 0xFFFFFFFF;
