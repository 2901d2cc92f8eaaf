/*
 * Exercises the lookup from an event type id to its creator and class name, before and after the
 * id is registered. An unknown id gives a null creator, an empty name and a null event.
 */
#include "events/EventTypeRegistry.h"
#include "events/Events.h"

#include <gtest/gtest.h>

// The registry is process-wide: every test uses type ids of its own.

TEST(EventTypeRegistryTest, RegisteredClassGivesItsCreatorAndName)
{
    // These checks have to come before the registration below, and they hold only while nothing
    // else in the process has registered this id.
    EXPECT_EQ(FindEventCreator(EvtData_Window_Close::kEventType), nullptr);
    EXPECT_EQ(FindEventTypeName(EvtData_Window_Close::kEventType), "");
    EXPECT_EQ(CreateRegisteredEvent(EvtData_Window_Close::kEventType), nullptr);

    RegisterEventType<EvtData_Window_Close>();
    EXPECT_EQ(FindEventCreator(EvtData_Window_Close::kEventType), &EvtData_Window_Close::Create);
    EXPECT_EQ(FindEventTypeName(EvtData_Window_Close::kEventType), "EvtData_Window_Close");
    const IEventDataPtr event = CreateRegisteredEvent(EvtData_Window_Close::kEventType);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), EvtData_Window_Close::kEventType);
    EXPECT_EQ(static_cast<const EvtData_Window_Close&>(*event).GetFlag(), 1);
    // Each call makes a new event.
    EXPECT_NE(CreateRegisteredEvent(EvtData_Window_Close::kEventType), event);
}

TEST(EventTypeRegistryTest, FirstRegistrationOfATypeStays)
{
    constexpr EventType type = 0x13572468;
    RegisterEventType(type, &EvtData_Paint::Create, "first");
    // Differs in both creator and name, so the checks show that neither part of the first entry is
    // replaced.
    RegisterEventType(type, &EvtData_Update_Tick::Create, "second");
    EXPECT_EQ(FindEventCreator(type), &EvtData_Paint::Create);
    EXPECT_EQ(FindEventTypeName(type), "first");
}

TEST(EventTypeRegistryTest, NullCreatorIsNotStored)
{
    constexpr EventType type = 0x24681357;
    RegisterEventType(type, nullptr, "nothing");
    EXPECT_EQ(FindEventCreator(type), nullptr);
    EXPECT_EQ(FindEventTypeName(type), "");
    // The id is still free after the refused call, otherwise the first-registration rule would
    // block this one.
    RegisterEventType(type, &EvtData_Paint::Create, "paint");
    EXPECT_EQ(FindEventTypeName(type), "paint");
}
