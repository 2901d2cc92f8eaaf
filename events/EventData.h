#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

// Type id of an event class; a constant of the class, never of the instance.
using EventType = uint32_t;

class IEventData;
// Events travel as shared references: a listener may keep an event after its call returns.
using IEventDataPtr = std::shared_ptr<IEventData>;

class IEventData
{
public:
    virtual ~IEventData() = default;

    virtual EventType GetEventType() const = 0;
    // Nanoseconds on the performance-counter clock, taken when the event was constructed.
    virtual int64_t GetTimeStamp() const = 0;
    virtual void Serialize(std::ostream& out) const = 0;
    // Reads the fields the class's stream form carries. On malformed input the event keeps its previous
    // payload and the stream is left failed.
    virtual void Deserialize(std::istream& in) = 0;
    // A new event of the same class and payload, with a fresh time stamp.
    virtual IEventDataPtr Copy() const = 0;
    // The class's one name text (the class name); every instance returns the same object.
    virtual const std::string& GetName() const = 0;
};

class BaseEventData : public IEventData
{
public:
    BaseEventData();

    int64_t GetTimeStamp() const override { return timeStamp; }
    // Events without a stream form write and read nothing.
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;

private:
    const int64_t timeStamp;
};
