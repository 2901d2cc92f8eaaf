#include "render/RenderContext.h"

#include <utility>

namespace
{
// Process-wide and touched only from the main thread, like everything the slots hand out.
std::weak_ptr<D3DRenderer12> installedRenderer;
RenderContext::SceneProvider sceneProvider;
RenderContext::CameraProvider cameraProvider;
} // namespace

namespace RenderContext
{
void SetRenderer(std::weak_ptr<D3DRenderer12> renderer)
{
    installedRenderer = std::move(renderer);
}

std::shared_ptr<D3DRenderer12> GetRenderer()
{
    return installedRenderer.lock();
}

void SetSceneProvider(SceneProvider provider)
{
    sceneProvider = std::move(provider);
}

std::shared_ptr<Scene> GetScene()
{
    return sceneProvider ? sceneProvider() : nullptr;
}

void SetCameraProvider(CameraProvider provider)
{
    cameraProvider = std::move(provider);
}

std::shared_ptr<CameraNode> GetCamera()
{
    return cameraProvider ? cameraProvider() : nullptr;
}
} // namespace RenderContext
