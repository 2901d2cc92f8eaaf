#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Rewrites the world file of a run folder (its main_menu.xml) so that every actor drawn instanced (its
// actor file's MeshComponent has IsInstanced 1: the trees and rocks) appears `factor` times: the original and
// factor - 1 copies at other places on the same sphere around the world's origin, where the planet is.
// Returns the number of instanced actors in the rewritten world, or -1 with the reason in `error`.
int32_t MultiplyInstancedActors(const std::filesystem::path& runFolder, int32_t factor, std::string& error);
