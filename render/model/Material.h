#pragma once

#include "render/model/MaterialProperties.h"
#include "render/model/TextureType.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class Texture;

// The colours and textures of one imported material. The properties record is the byte image the effects
// upload; its TextureFlags follow the texture slots filled here.
class Material
{
public:
    using TextureMap = std::map<TextureType, std::shared_ptr<Texture>>;

    explicit Material(const MaterialProperties& properties = MaterialProperties());
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const MaterialProperties& GetMaterialProperties() const { return *properties; }

    // Stores texture under type, replacing any earlier one. A texture sets the type's flag bit; an empty one
    // (a file the model names but that is missing) clears it, so the shaders never sample an empty slot.
    // Types outside the slots only store the texture.
    void SetTexture(TextureType type, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(TextureType type) const;
    const TextureMap& GetTextures() const { return textures; }

    const std::string& GetName() const { return name; }
    void SetName(std::string materialName) { name = std::move(materialName); }

private:
    // On the heap so the record keeps its 16-byte alignment wherever the material lives.
    std::unique_ptr<MaterialProperties> properties;
    TextureMap textures;
    std::string name;
};
