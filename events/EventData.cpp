/*
 * Gives events their construction-time stamp and an empty default stream form.
 */
#include "events/EventData.h"

#include "events/Clock.h"

BaseEventData::BaseEventData() : timeStamp(NowNanoseconds()) {}

void BaseEventData::Serialize(std::ostream&) const {}

void BaseEventData::Deserialize(std::istream&) {}
