#pragma once

#include <functional>
#include <memory>

class CameraNode;
class D3DRenderer12;
class Scene;

// What the rendering half needs of the layers above it: the program's renderer, the scene of the first
// human view and that view's camera. The engine installs them at start-up; each is empty until then (and in
// tests that install nothing).
namespace RenderContext
{
using SceneProvider = std::function<std::shared_ptr<Scene>()>;
using CameraProvider = std::function<std::shared_ptr<CameraNode>()>;

void SetRenderer(std::weak_ptr<D3DRenderer12> renderer);
std::shared_ptr<D3DRenderer12> GetRenderer();

void SetSceneProvider(SceneProvider provider);
std::shared_ptr<Scene> GetScene();

void SetCameraProvider(CameraProvider provider);
std::shared_ptr<CameraNode> GetCamera();
} // namespace RenderContext
