/*
 * Declares the interface through which a renderer is set up, driven through a frame and asked for
 * its window, target and size.
 */
#pragma once

#include <cstdint>
#include <memory>

class CommandList;
class IWindow;
class RenderTarget;

struct RendererColor
{
    float r;
    float g;
    float b;
    float a;
};

// The engine's renderer, in slot order; the renderer is destroyed through its shared owner.
class IRenderer
{
public:
    // Callers reach these methods by vtable slot, so inserting or reordering one requires
    // rebuilding both callers and implementers.
    virtual bool Initialize(std::shared_ptr<IWindow> window) = 0;
    virtual void SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void SetBackgroundColorF(float r, float g, float b, float a) = 0;
    virtual RendererColor GetBackgroundColor() const = 0;
    virtual int PostInitialize() = 0;
    virtual void Reserved() = 0;
    virtual bool PreRender(std::shared_ptr<CommandList> commandList) = 0;
    virtual bool Present() = 0;
    virtual bool PostRender() = 0;
    virtual std::shared_ptr<IWindow> GetWindow() const = 0;
    virtual RenderTarget* GetRenderTarget() = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;

protected:
    // Protected and not virtual, so deleting through an IRenderer pointer does not compile.
    ~IRenderer() = default;
};
