#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which renderer the settings file asks for. Only recorded: the engine always renders with Direct3D 12.
enum RendererKind : int32_t
{
    Renderer_Direct3D9 = 1,
    Renderer_Direct3D11 = 2,
    Renderer_Direct3D12 = 3,
    Renderer_OpenGL = 4,
    Renderer_Vulkan = 5,
};

// The settings record, copied by value into the application, the window description and the engine.
struct ApplicationOptions
{
    int32_t RendererKind = Renderer_Direct3D12;
    bool RunFullSpeed = false;
    bool FullScreen = false;
    bool FullScreenMax = true;
    int32_t Width = 800;
    int32_t Height = 600;
    bool DebugUI = true;
    float EffectsVolume = 1.0f;
    float MusicVolume = 1.0f;
};

// Overlays `options` with what the settings file holds. Returns false only when the file cannot be
// loaded or parsed, leaving `options` untouched; absent elements and attributes keep their values.
// Whatever of the file is not taken (the whole file, or a value no setting knows) is described in `notes`,
// one line each, for the caller to show.
bool ReadApplicationOptions(const std::string& fileName, ApplicationOptions& options,
                            std::vector<std::string>* notes = nullptr);
