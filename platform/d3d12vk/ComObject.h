#pragma once

#include "platform/d3d12vk/LiveObjects.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinTypes.h"

#include <d3d12.h>
#include <d3dcommon.h>
// __uuidof for the Direct3D interfaces outside MSVC.
#include <dxguids/dxguids.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3d12vk
{

// The reference counting and interface lookup every object of the layer shares. `Interface` is
// the most derived interface the object implements; `Chain` lists every interface it answers
// QueryInterface for (IUnknown is implied). All of them are single-inheritance bases of
// `Interface`, so one pointer serves them all.
template <typename Interface, typename... Chain> class ComObject : public Interface
{
public:
    explicit ComObject(const char* className) : className(className) { LiveObjects::Added(className); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { LiveObjects::Removed(className); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
        {
            return E_POINTER;
        }
        if (riid == __uuidof(IUnknown) || ((riid == __uuidof(Chain)) || ...))
        {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references;
        if (left == 0)
        {
            // COM objects own themselves: the last Release ends the object made by its factory.
            delete this;
        }
        return left;
    }

private:
    std::atomic<ULONG> references{1};
    const char* const className;
};

// What every ID3D12Object adds: private data and a debug name. `OnNameChanged` lets a class
// pass the name on to its Vulkan objects.
template <typename Interface, typename... Chain> class Object : public ComObject<Interface, Chain...>
{
public:
    using ComObject<Interface, Chain...>::ComObject;

    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* dataSize, void* data) override
    {
        if (!dataSize)
        {
            return E_INVALIDARG;
        }
        for (const PrivateData& entry : privateData)
        {
            if (entry.guid == guid)
            {
                const UINT size = static_cast<UINT>(entry.bytes.size());
                if (data && *dataSize < size)
                {
                    *dataSize = size;
                    return DXGI_ERROR_MORE_DATA;
                }
                if (data)
                {
                    std::memcpy(data, entry.bytes.data(), size);
                }
                *dataSize = size;
                return S_OK;
            }
        }
        *dataSize = 0;
        return DXGI_ERROR_NOT_FOUND;
    }

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT dataSize, const void* data) override
    {
        for (auto it = privateData.begin(); it != privateData.end(); ++it)
        {
            if (it->guid == guid)
            {
                privateData.erase(it);
                break;
            }
        }
        if (data && dataSize > 0)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            privateData.push_back({guid, std::vector<std::uint8_t>(bytes, bytes + dataSize)});
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override
    {
        debugName = name ? NarrowFromWide(name) : std::string();
        OnNameChanged();
        return S_OK;
    }

    const std::string& GetDebugName() const { return debugName; }

protected:
    virtual void OnNameChanged() {}

private:
    struct PrivateData
    {
        GUID guid;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<PrivateData> privateData;
    std::string debugName;
};

// Hands a newly made object (holding the one reference its factory gave it) to a caller asking
// for `riid`: the caller's pointer gets its own reference and the factory's is dropped, so an
// unsupported `riid` ends the object. A null `out` only checks that creation succeeds.
template <typename T> HRESULT HandOut(T* object, REFIID riid, void** out)
{
    if (!out)
    {
        object->Release();
        return S_FALSE;
    }
    const HRESULT result = object->QueryInterface(riid, out);
    object->Release();
    return result;
}

} // namespace d3d12vk
