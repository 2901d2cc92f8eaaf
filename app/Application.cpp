#include "app/Application.h"

#include "app/WindowRegistry.h"
#include "app/WindowSurface.h"
#include "events/EventManager.h"
#include "events/EventTypeRegistry.h"
#include "events/WindowEvents.h"
#include "platform/win32/Com.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <stdexcept>

namespace
{
Application* g_application = nullptr;
}

Application* Application::Get()
{
    return g_application;
}

Application::Application(HINSTANCE moduleInstance) : moduleInstance(moduleInstance)
{
    g_application = this;
}

Application::~Application()
{
    ClearWindowRegistry();
    eventManager.reset();
    if (g_application == this)
        g_application = nullptr;
}

bool Application::Init(const ApplicationOptions& newOptions)
{
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "COM initialisation failed (HRESULT 0x%08X).",
                      static_cast<unsigned>(hr));
        throw std::runtime_error(message);
    }

    timer.Start();
    options = newOptions;

    eventManager = std::make_unique<EventManager>("Tessarine Event Mgr", true);

    RegisterEventTypes();
    RegisterListeners();
    return true;
}

bool Application::Run(const WindowSource& currentWindow)
{
    if (!currentWindow)
        return true;
    if (const std::shared_ptr<WindowSurface> window = currentWindow())
    {
        const HWND handle = window->GetHwnd();
        ShowWindow(handle, SW_SHOW);
        SetForegroundWindow(handle);
        SetFocus(handle);
    }
    // Frames come from paint messages, which keep coming while the window is registered, visible and not
    // minimised; once they stop the queue runs empty and the loop ends. The quit message ends it earlier.
    exitCode = 0;
    for (;;)
    {
        const std::shared_ptr<WindowSurface> window = currentWindow();
        if (!window)
            break;
        if (!window->PumpMessage())
        {
            // A minimised window is due no paint, so its queue runs empty without the program ending:
            // sleep until the message that restores or closes it.
            const HWND handle = window->GetHwnd();
            if (!window->GetQuitCode() && IsIconic(handle) && FindWindowSurface(handle) && WaitMessage())
                continue;
            exitCode = window->GetQuitCode().value_or(0);
            break;
        }
    }
    return true;
}

void Application::RegisterEventTypes()
{
    RegisterEventType<EvtData_Update_Tick>();
}

void Application::RegisterListeners()
{
    IEventManager* manager = IEventManager::Get();
    if (!manager)
        return;
    manager->AddListener(MakeDelegate(this, &Application::OnWindowClose), EvtData_Window_Close::kEventType);
    manager->AddListener(MakeDelegate(this, &Application::OnPaint), EvtData_Paint::kEventType);
}

void Application::OnPaint(IEventDataPtr)
{
    timer.Tick();
    if (IEventManager* manager = IEventManager::Get())
        manager->TriggerEvent(std::make_shared<EvtData_Update_Tick>(timer));
    if (frameRenderer)
        frameRenderer();
}

void Application::OnWindowClose(IEventDataPtr)
{
    PostQuitMessage(0);
}
