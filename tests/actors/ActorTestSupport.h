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

// A new component of the class initialised from the element the component writes (into document, which must
// outlive the element), as a saved actor file is read back.
template <class T> std::shared_ptr<T> ReadBackWritten(const T& component, pugi::xml_document& document)
{
    const pugi::xml_node element = component.WriteXmlElement(document);
    EXPECT_EQ(element.name(), T::kName);
    auto copy = std::make_shared<T>();
    EXPECT_TRUE(copy->Init(element));
    return copy;
}
