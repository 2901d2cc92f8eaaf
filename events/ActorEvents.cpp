/*
 * Writes actor events to a text stream and reads them back, as fields separated by white space in
 * a fixed order. Each Serialize and its Deserialize must therefore agree on the order. Reading
 * goes through local variables that are copied into the event once the whole read has succeeded,
 * so broken input leaves the event as it was and the stream in a failed state. The helpers at the
 * top cover what plain stream operators would not restore exactly: matrices, flags and resource
 * names.
 */
#include "events/ActorEvents.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>

namespace
{
// Matrices are written with enough digits to read back the same floats; the stream's own precision is
// restored afterwards.
void WriteMatrix(std::ostream& out, const Mat4& m)
{
    // Nine digits for a float. With the usual six, the float just above 1 would be written as 1
    // and lose its last bit; with nine it is 1.00000012.
    const std::streamsize precision = out.precision(std::numeric_limits<float>::max_digits10);
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            out << m(row, col) << ' ';
        }
    }
    out.precision(precision);
}

bool ReadMatrix(std::istream& in, Mat4& m)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // A failure midway leaves the earlier elements overwritten, so callers pass a
            // temporary matrix.
            if (!(in >> m(row, col)))
            {
                return false;
            }
        }
    }
    return true;
}

// A bool written as the digit 0 or 1, whatever the stream's boolalpha setting.
bool ReadFlag(std::istream& in, bool& flag)
{
    int value = 0;
    if (!(in >> value))
    {
        return false;
    }
    if (value != 0 && value != 1)
    {
        // A number such as 2 is read without trouble by the stream itself; setting failbit makes
        // it count as bad input for whoever checks the stream later.
        in.setstate(std::ios::failbit);
        return false;
    }
    flag = value == 1;
    return true;
}

// A plain word is written as it is; anything that would not read back as that one word is quoted.
bool NeedsQuotes(const std::string& text)
{
    // An empty name written bare would vanish, and the reader would take the next field for it. A
    // leading quote matters because ReadResource chooses the quoted form by the first character; a
    // quote further inside a word does no harm.
    return text.empty() || text.front() == '"' ||
           std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void WriteResource(std::ostream& out, const std::string& resource)
{
    if (NeedsQuotes(resource))
    {
        out << std::quoted(resource);
    }
    else
    {
        out << resource;
    }
}

bool ReadResource(std::istream& in, std::string& resource)
{
    in >> std::ws;
    // Looks without consuming, as std::quoted needs the opening quote still in the stream.
    if (in.peek() == '"')
    {
        in >> std::quoted(resource);
    }
    else
    {
        in >> resource;
    }
    // Reaching the end of input right after the name still counts as success, because eofbit alone
    // does not make the stream false.
    return static_cast<bool>(in);
}
} // namespace

// EvtData_New_Actor

EvtData_New_Actor::EvtData_New_Actor(ActorId actorId, uint32_t viewId) : actorId(actorId), viewId(viewId) {}

void EvtData_New_Actor::Serialize(std::ostream& out) const
{
    out << actorId << ' ' << viewId << ' ';
}

void EvtData_New_Actor::Deserialize(std::istream& in)
{
    // A failed extraction can store 0 in its target, so reading straight into the fields could
    // wipe a valid id.
    ActorId readActorId = 0;
    uint32_t readViewId = 0;
    if (in >> readActorId >> readViewId)
    {
        actorId = readActorId;
        viewId = readViewId;
    }
}

ActorIdEventData::ActorIdEventData(ActorId actorId) : actorId(actorId) {}

void ActorIdEventData::Deserialize(std::istream& in)
{
    ActorId readActorId = 0;
    if (in >> readActorId)
    {
        actorId = readActorId;
    }
}

// EvtData_Destroy_Actor

void EvtData_Destroy_Actor::Serialize(std::ostream& out) const
{
    out << GetActorId();
}

// EvtData_Request_New_Actor

EvtData_Request_New_Actor::EvtData_Request_New_Actor(std::string actorResource,
                                                     const std::optional<Mat4>& initialTransform,
                                                     ActorId serverActorId, uint32_t viewId)
    : actorResource(std::move(actorResource)), hasInitialTransform(initialTransform.has_value()),
      initialTransform(initialTransform.value_or(Mat4::Identity())), serverActorId(serverActorId),
      viewId(viewId)
{
}

void EvtData_Request_New_Actor::Serialize(std::ostream& out) const
{
    WriteResource(out, actorResource);
    // The flag tells the reader whether sixteen matrix numbers come before the server id: the name
    // ship.xml with no transform and id 5 gives "ship.xml 0 5 ".
    out << ' ' << (hasInitialTransform ? 1 : 0) << ' ';
    if (hasInitialTransform)
    {
        WriteMatrix(out, initialTransform);
    }
    out << serverActorId << ' ';
}

void EvtData_Request_New_Actor::Deserialize(std::istream& in)
{
    std::string resource;
    bool hasTransform = false;
    // Stays identity when the flag is 0, so a matrix held from before is replaced too.
    Mat4 transform = Mat4::Identity();
    ActorId readServerActorId = 0;
    if (!ReadResource(in, resource) || !ReadFlag(in, hasTransform))
    {
        return;
    }
    if (hasTransform && !ReadMatrix(in, transform))
    {
        return;
    }
    if (!(in >> readServerActorId))
    {
        return;
    }
    actorResource = std::move(resource);
    hasInitialTransform = hasTransform;
    initialTransform = transform;
    serverActorId = readServerActorId;
}

// EvtData_Request_Destroy_Actor

void EvtData_Request_Destroy_Actor::Serialize(std::ostream& out) const
{
    out << GetActorId() << ' ';
}

// EvtData_Move_Actor

EvtData_Move_Actor::EvtData_Move_Actor(ActorId actorId, const Mat4& transform)
    : actorId(actorId), transform(transform)
{
}

void EvtData_Move_Actor::Serialize(std::ostream& out) const
{
    out << actorId << ' ';
    WriteMatrix(out, transform);
}

void EvtData_Move_Actor::Deserialize(std::istream& in)
{
    ActorId readActorId = 0;
    Mat4 readTransform = Mat4::Identity();
    if (in >> readActorId && ReadMatrix(in, readTransform))
    {
        actorId = readActorId;
        transform = readTransform;
    }
}

// EvtData_New_Particle_Component

EvtData_New_Particle_Component::EvtData_New_Particle_Component(ActorId actorId, ParticleState* particle)
    : actorId(actorId), particle(particle)
{
}
