#pragma once

#include <cstdint>

class CommandList;
class Material;
class Mesh;

// Transparent materials (Opacity below 1, or an opacity texture) are left out of the lit passes; an Opacity
// that is not a number counts as opaque unless the opacity texture's bit is set.
bool IsTransparent(const Material& material);

// Records one mesh: its topology, its vertex buffers in slot order, then an indexed draw when it has indices,
// otherwise a draw of the vertices of its lowest slot; nothing when it has neither. Every visitor and
// instanced effect draws through here.
void DrawMesh(CommandList& commandList, const Mesh& mesh, uint32_t instanceCount);
