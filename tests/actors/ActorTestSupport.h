#pragma once

#include "actors/Actor.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

// Parses an XML snippet; the document must outlive the element.
inline pugi::xml_node ParseElement(pugi::xml_document& document, const std::string& xml)
{
    const pugi::xml_parse_result result = document.load_string(xml.c_str());
    EXPECT_TRUE(result) << result.description() << " in " << xml;
    return document.first_child();
}

// Initialises a component from XML and attaches it to the actor the way the factory does.
template <class T>
std::shared_ptr<T> AddInitialisedComponent(const std::shared_ptr<Actor>& actor, const std::string& xml)
{
    pugi::xml_document document;
    auto component = std::make_shared<T>();
    EXPECT_TRUE(component->Init(ParseElement(document, xml)));
    actor->AddComponent(component);
    component->SetOwner(actor);
    return component;
}
