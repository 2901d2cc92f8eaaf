/*
 * Checks the event classes from three sides: what their static creators give, what a copy keeps,
 * and what text Serialize writes and Deserialize takes back. Written turns an event into its text,
 * and some tests also use that text to compare two events. Several classes write nothing at all,
 * so their payload is checked through getters after As has cast the event to its class. Reading is
 * tested for good text, for several events in one stream and for text that breaks off or does not
 * parse.
 */
#include "events/Clock.h"
#include "events/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace
{
// Every element differs, so a shifted or swapped element shows up in a comparison. Element (1, 2),
// for example, is 6 / 3 + 0.1234567, about 2.1234567.
Mat4 SampleMatrix()
{
    Mat4 m{};
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Values that the default six digits cannot carry exactly.
            m(row, col) = static_cast<float>(row * 4 + col) / 3.0f + 0.1234567f;
        }
    }
    return m;
}

// Compares with exact equality on purpose: a float that went through text must come back as the
// same value, not a near one. The checks do not stop the test, so one run reports each element
// that differs.
void ExpectMatrixEq(const Mat4& actual, const Mat4& expected)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            EXPECT_EQ(actual(row, col), expected(row, col)) << "element " << row << "," << col;
        }
    }
}

// Uses a fresh stream with default settings, so the text depends on the event alone. Two events
// with equal text can still differ in fields that their class does not write.
std::string Written(const IEventData& event)
{
    std::ostringstream out;
    event.Serialize(out);
    return out.str();
}

// A copy of the event as its class, so the result outlives the shared reference it came from.
template <class T> T As(const IEventDataPtr& event)
{
    // The cast to a reference throws std::bad_cast when the event is of another class, which fails
    // the test instead of reading a wrong type. The pointer is dereferenced unchecked, so it must
    // not be null.
    return dynamic_cast<const T&>(*event);
}
} // namespace

TEST(EventCatalogueTest, TypeIdsNamesAndCreators)
{
    // The first two members hold the expected values, and the other three are taken from the class
    // itself.
    struct Row
    {
        EventType type;
        const char* name;
        EventType classType;
        // A reference, so that the loop can compare the address of the name object as well as its
        // text.
        const std::string& className;
        IEventDataPtr (*create)();
    };
// Spells the expected name from the class token with #cls and takes the expected id as a literal,
// so a change to kEventType or StaticName in a class fails against this table.
#define ROW(cls, id)                                                                                         \
    {                                                                                                        \
        id, #cls, cls::kEventType, cls::StaticName(), &cls::Create                                           \
    }
    const Row rows[] = {
        ROW(EvtData_New_Actor, 0xE86C7C31),
        ROW(EvtData_Destroy_Actor, 0x77DD2B3A),
        ROW(EvtData_Request_New_Actor, 0x40378C64),
        ROW(EvtData_Request_Destroy_Actor, 0xF5395770),
        ROW(EvtData_Move_Actor, 0xEEAA0A40),
        ROW(EvtData_Environment_Loaded, 0x8E2AD6E6),
        ROW(EvtData_New_Particle_Component, 0x4E170C71),
        ROW(EvtData_New_Scene_Component, 0x34790278),
        ROW(EvtData_Modified_Scene_Component, 0x25BD57D2),
        ROW(EvtData_Destroy_Scene_Component, 0xD7A57113),
        ROW(EvtData_Update_Tick, 0xF0F5D183),
        ROW(EvtData_Paint, 0xE5DB9F0E),
        ROW(EvtData_Window_Close, 0x81ACB28C),
        ROW(EvtData_Resize_Window, 0x9316B852),
        ROW(EvtData_Minimize_Window, 0x7B75BE06),
        ROW(EvtData_Maximize_Window, 0xE811911B),
        ROW(EvtData_Restore_Window, 0x0A6229AA),
        ROW(EvtData_DPI_Scale, 0x46E618C7),
        ROW(EvtData_OS_Message, 0xD158C6EE),
        ROW(EvtData_Key_Pressed_Event, 0x57DBE096),
        ROW(EvtData_Key_Released_Event, 0x200335AF),
        ROW(EvtData_Mouse_Motion, 0xF612A105),
        ROW(EvtData_Mouse_Button_Pressed, 0x69466EDF),
        ROW(EvtData_Mouse_Button_Released, 0x90E19BFD),
        ROW(EvtData_Mouse_Wheel, 0xC368F0FD),
        // Beyond the demo's own: a file the program read was written while it runs.
        ROW(EvtData_File_Changed, 0x6C1F3E25),
    };
#undef ROW
    // Ids are collected by value and names by address. If two classes shared an id or a name
    // object, the set would end up smaller than the table.
    std::set<EventType> types;
    std::set<const std::string*> names;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.classType, row.type);
        EXPECT_EQ(row.className, row.name);

        // The creation is bracketed by two clock readings, so the time stamp can be checked
        // without knowing its exact value. It must come from the same clock and be taken when the
        // event is made.
        const int64_t before = NowNanoseconds();
        const IEventDataPtr event = row.create();
        const int64_t after = NowNanoseconds();
        // Stops the test on null, since the lines below dereference the event.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetEventType(), row.type);
        EXPECT_EQ(&event->GetName(), &row.className);
        EXPECT_GE(event->GetTimeStamp(), before);
        EXPECT_LE(event->GetTimeStamp(), after);

        // The copy has the same class and shares the one name object.
        const IEventDataPtr copy = event->Copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, event);
        EXPECT_EQ(copy->GetEventType(), row.type);
        EXPECT_EQ(&copy->GetName(), &event->GetName());
        // For classes that write nothing this compares two empty strings; EventCopyTest looks at
        // such payloads through getters.
        EXPECT_EQ(Written(*copy), Written(*event));

        types.insert(row.type);
        names.insert(&row.className);
    }
    EXPECT_EQ(types.size(), std::size(rows));
    EXPECT_EQ(names.size(), std::size(rows));
}

TEST(EventCatalogueTest, CreatorDefaults)
{
    // As returns by value, and binding the result to a const reference keeps that temporary alive
    // until the end of the test, although the event from Create is gone after this statement.
    const auto& request = As<EvtData_Request_New_Actor>(EvtData_Request_New_Actor::Create());
    EXPECT_EQ(request.GetActorResource(), "");
    EXPECT_FALSE(request.HasInitialTransform());
    ExpectMatrixEq(request.GetInitialTransform(), Mat4::Identity());
    EXPECT_EQ(request.GetServerActorId(), 0xFFFFFFFFu);
    // The default view id differs between the two classes: 0 here, kNoViewId for the new actor
    // event below.
    EXPECT_EQ(request.GetViewId(), 0u);

    const auto& newActor = As<EvtData_New_Actor>(EvtData_New_Actor::Create());
    EXPECT_EQ(newActor.GetActorId(), kInvalidActorId);
    EXPECT_EQ(newActor.GetViewId(), kNoViewId);

    const auto& tick = As<EvtData_Update_Tick>(EvtData_Update_Tick::Create());
    EXPECT_EQ(tick.GetDelta().delta, 0);
    EXPECT_EQ(tick.GetDelta().total, 0);

    const auto& close = As<EvtData_Window_Close>(EvtData_Window_Close::Create());
    // The flag defaults to 1, so tests that want to see a flag carried over have to use another
    // value.
    EXPECT_EQ(close.GetFlag(), 1);
    EXPECT_EQ(close.GetHwnd(), HWND{});

    // The four size events share the base WindowSizeEventData, so one loop can check them all
    // through it.
    const std::function<IEventDataPtr()> sizeCreators[] = {
        EvtData_Resize_Window::Create, EvtData_Minimize_Window::Create, EvtData_Maximize_Window::Create,
        EvtData_Restore_Window::Create};
    for (const auto& create : sizeCreators)
    {
        // Keeps the event alive in a local, because size below is a reference into it and not a
        // copy.
        const IEventDataPtr event = create();
        const auto& size = dynamic_cast<const WindowSizeEventData&>(*event);
        EXPECT_EQ(size.GetWidth(), 1);
        EXPECT_EQ(size.GetHeight(), 1);
        EXPECT_EQ(size.GetSizeState(), kSizeStateRestored);
    }

    EXPECT_EQ(As<EvtData_DPI_Scale>(EvtData_DPI_Scale::Create()).GetScale(), 1.0f);

    const auto& os = As<EvtData_OS_Message>(EvtData_OS_Message::Create());
    EXPECT_EQ(os.GetHwnd(), HWND{});
    EXPECT_EQ(os.GetMessageNumber(), 0u);
    EXPECT_EQ(os.GetWParam(), 0u);
    EXPECT_EQ(os.GetLParam(), 0);

    // Both creators have the same function type, so the loop variable cannot tell which class it
    // makes. The type id of the created event picks the cast.
    for (const auto& create : {EvtData_Key_Pressed_Event::Create, EvtData_Key_Released_Event::Create})
    {
        const IEventDataPtr event = create();
        const KeyEventArgs key = event->GetEventType() == EvtData_Key_Pressed_Event::kEventType
                                     ? As<EvtData_Key_Pressed_Event>(event).GetArgs()
                                     : As<EvtData_Key_Released_Event>(event).GetArgs();
        EXPECT_EQ(key.keyCode, 0);
        EXPECT_EQ(key.character, 0);
        // The default is 1 for the released event too, so code that builds a release has to set
        // this field itself.
        EXPECT_EQ(key.pressed, 1);
        EXPECT_FALSE(key.control || key.shift || key.alt);
    }

    const MouseMotionEventArgs motion = As<EvtData_Mouse_Motion>(EvtData_Mouse_Motion::Create()).GetArgs();
    EXPECT_FALSE(motion.left || motion.middle || motion.right || motion.control || motion.shift);
    // The bitwise OR of the four values is 0 only if each of them is 0, negative values included.
    EXPECT_EQ(motion.x | motion.y | motion.relativeX | motion.relativeY, 0);

    const MouseButtonEventArgs button =
        As<EvtData_Mouse_Button_Released>(EvtData_Mouse_Button_Released::Create()).GetArgs();
    EXPECT_EQ(button.button, kMouseButtonOther);
    // As with the keys, the default is 1 although this is the release event.
    EXPECT_EQ(button.pressed, 1);
    EXPECT_FALSE(button.left || button.middle || button.right || button.control || button.shift);
    EXPECT_EQ(button.x | button.y, 0);

    const MouseWheelEventArgs wheel = As<EvtData_Mouse_Wheel>(EvtData_Mouse_Wheel::Create()).GetArgs();
    EXPECT_EQ(wheel.wheelDelta, 0.0f);
    EXPECT_FALSE(wheel.left || wheel.middle || wheel.right || wheel.control || wheel.shift);
    EXPECT_EQ(wheel.x | wheel.y, 0);
}

TEST(EventCopyTest, CopyKeepsThePayload)
{
    // The aliasing constructor below makes a pointer that shares the reference count of this int.
    // That pointer is a temporary and ends with its statement, so node stays the single owner and
    // nodeRef only observes.
    const auto node = std::make_shared<int>(0);
    // Scene nodes are opaque here; any shared object stands for one.
    const std::weak_ptr<SceneNode> nodeRef(
        std::shared_ptr<SceneNode>(node, reinterpret_cast<SceneNode*>(node.get())));
    // Copy is called on a temporary here and in the cases below, so the checks read an object that
    // has outlived its source.
    const auto scene = EvtData_Modified_Scene_Component(7, 0xABCD1234, nodeRef).Copy();
    EXPECT_EQ(As<EvtData_Modified_Scene_Component>(scene).GetActorId(), 7u);
    EXPECT_EQ(As<EvtData_Modified_Scene_Component>(scene).GetComponentId(), 0xABCD1234u);
    // The pointers from lock are temporaries that end with this statement, so they no longer add
    // to the use count checked next.
    EXPECT_EQ(As<EvtData_Modified_Scene_Component>(scene).GetSceneNode().lock().get(), nodeRef.lock().get());
    // The copy refers to the node without keeping it alive.
    EXPECT_EQ(node.use_count(), 1);

    // The transform, the server actor id 12 and the view id 3 all differ from the creator's
    // defaults, so a field that falls back to its default can be told from one that was copied.
    const auto request = EvtData_Request_New_Actor("data/actors/ship.xml", SampleMatrix(), 12, 3).Copy();
    const auto& r = As<EvtData_Request_New_Actor>(request);
    EXPECT_EQ(r.GetActorResource(), "data/actors/ship.xml");
    EXPECT_TRUE(r.HasInitialTransform());
    ExpectMatrixEq(r.GetInitialTransform(), SampleMatrix());
    EXPECT_EQ(r.GetServerActorId(), 12u);
    EXPECT_EQ(r.GetViewId(), 0u) << "the view id is not carried by a copy";

    const auto move = As<EvtData_Move_Actor>(EvtData_Move_Actor(5, SampleMatrix()).Copy());
    EXPECT_EQ(move.GetActorId(), 5u);
    ExpectMatrixEq(move.GetTransform(), SampleMatrix());

    const auto tick = As<EvtData_Update_Tick>(EvtData_Update_Tick({16, 3200}).Copy());
    EXPECT_EQ(tick.GetDelta().delta, 16);
    EXPECT_EQ(tick.GetDelta().total, 3200);

    // The values are picked to show narrowing: 1 << 40 would become 0 if cut to 32 bits, and -5
    // would change if the parameter lost its sign.
    const auto os = As<EvtData_OS_Message>(EvtData_OS_Message(3, 0x0F, 1ull << 40, -5).Copy());
    EXPECT_EQ(os.GetHwnd(), 3);
    EXPECT_EQ(os.GetMessageNumber(), 0x0Fu);
    EXPECT_EQ(os.GetWParam(), 1ull << 40);
    EXPECT_EQ(os.GetLParam(), -5);

    const auto resize =
        As<EvtData_Maximize_Window>(EvtData_Maximize_Window(640, 480, kSizeStateMaximized).Copy());
    EXPECT_EQ(resize.GetWidth(), 640);
    EXPECT_EQ(resize.GetHeight(), 480);
    EXPECT_EQ(resize.GetSizeState(), kSizeStateMaximized);

    // Uses flag 0 because the creator's default is 1; a copy that fell back to the default would
    // fail here.
    const auto close = As<EvtData_Window_Close>(EvtData_Window_Close(0, 9).Copy());
    EXPECT_EQ(close.GetFlag(), 0);
    EXPECT_EQ(close.GetHwnd(), 9);

    EXPECT_EQ(As<EvtData_DPI_Scale>(EvtData_DPI_Scale(1.5f).Copy()).GetScale(), 1.5f);

    // The braces fill keyCode, character, pressed, control, shift and alt in that order. Control
    // and alt are true with shift false between them, so a swap of neighbouring flags is noticed.
    const auto key =
        As<EvtData_Key_Released_Event>(EvtData_Key_Released_Event({65, 97, 0, true, false, true}).Copy());
    EXPECT_EQ(key.GetArgs().keyCode, 65);
    EXPECT_EQ(key.GetArgs().character, 97);
    EXPECT_EQ(key.GetArgs().pressed, 0);
    EXPECT_TRUE(key.GetArgs().control);
    EXPECT_FALSE(key.GetArgs().shift);
    EXPECT_TRUE(key.GetArgs().alt);

    // In this list the first true is the middle button and the second is shift; 10 and 20 are the
    // position.
    const auto button = As<EvtData_Mouse_Button_Pressed>(
        EvtData_Mouse_Button_Pressed({kMouseButtonMiddle, 1, false, true, false, false, true, 10, 20})
            .Copy());
    EXPECT_EQ(button.GetArgs().button, kMouseButtonMiddle);
    EXPECT_TRUE(button.GetArgs().middle);
    EXPECT_TRUE(button.GetArgs().shift);
    EXPECT_EQ(button.GetArgs().x, 10);
    EXPECT_EQ(button.GetArgs().y, 20);

    // The last two numbers are the relative movement, and -1 shows that its sign is kept.
    const auto motion = As<EvtData_Mouse_Motion>(
        EvtData_Mouse_Motion({true, false, false, false, false, 3, 4, -1, 2}).Copy());
    EXPECT_TRUE(motion.GetArgs().left);
    EXPECT_EQ(motion.GetArgs().relativeX, -1);
    EXPECT_EQ(motion.GetArgs().relativeY, 2);

    const auto wheel =
        As<EvtData_Mouse_Wheel>(EvtData_Mouse_Wheel({-2.0f, false, false, true, true, false, 7, 8}).Copy());
    EXPECT_EQ(wheel.GetArgs().wheelDelta, -2.0f);
    EXPECT_TRUE(wheel.GetArgs().right);
    EXPECT_EQ(wheel.GetArgs().y, 8);

    const auto destroy = As<EvtData_Destroy_Scene_Component>(EvtData_Destroy_Scene_Component(4, 2).Copy());
    EXPECT_EQ(destroy.GetActorId(), 4u);
    EXPECT_EQ(destroy.GetComponentId(), 2u);

    // Only the address is compared, so a local int is enough. The copy must carry the same raw
    // pointer and not a duplicate of what it points to.
    int particle = 0;
    const auto particleEvent = As<EvtData_New_Particle_Component>(
        EvtData_New_Particle_Component(6, reinterpret_cast<ParticleState*>(&particle)).Copy());
    EXPECT_EQ(particleEvent.GetActorId(), 6u);
    EXPECT_EQ(particleEvent.GetParticleState(), reinterpret_cast<ParticleState*>(&particle));
}

// Stream forms.

TEST(EventStreamTest, WrittenForms)
{
    // The text is compared character by character, so blanks at its end count as well.
    struct Case
    {
        const char* what;
        IEventDataPtr event;
        std::string text;
    };
    // Forms with content end in a blank so that another event can follow, except destroy actor,
    // which writes its bare id. The OS message writes only its number, 0x0113 = 275, and a request
    // leaves out its view id. A matrix is 16 numbers with the translation in the 13th to 15th
    // place, here 1.5 -2 3. From update tick down, the events write nothing.
    const Case cases[] = {
        {"new actor", std::make_shared<EvtData_New_Actor>(7, kNoViewId), "7 4294967295 "},
        {"destroy actor", std::make_shared<EvtData_Destroy_Actor>(12), "12"},
        {"os message", std::make_shared<EvtData_OS_Message>(1, 0x0113, 5, 6), "275 "},
        {"request without transform",
         std::make_shared<EvtData_Request_New_Actor>("data/actors/ship.xml", std::nullopt, 5, 2),
         "data/actors/ship.xml 0 5 "},
        {"request with transform", std::make_shared<EvtData_Request_New_Actor>("a.xml", Mat4::Identity(), 9),
         "a.xml 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 9 "},
        {"request destroy actor", std::make_shared<EvtData_Request_Destroy_Actor>(3), "3 "},
        {"move actor", std::make_shared<EvtData_Move_Actor>(4, MatrixTranslation(1.5f, -2, 3)),
         "4 1 0 0 0 0 1 0 0 0 0 1 0 1.5 -2 3 1 "},
        {"update tick", std::make_shared<EvtData_Update_Tick>(GameTimerDelta{1, 2}), ""},
        {"paint", std::make_shared<EvtData_Paint>(), ""},
        {"window close", std::make_shared<EvtData_Window_Close>(1, 4), ""},
        {"resize", std::make_shared<EvtData_Resize_Window>(800, 600, 0), ""},
        {"dpi", std::make_shared<EvtData_DPI_Scale>(2.0f), ""},
        {"key", std::make_shared<EvtData_Key_Pressed_Event>(KeyEventArgs{65, 97, 1}), ""},
        {"wheel", std::make_shared<EvtData_Mouse_Wheel>(MouseWheelEventArgs{1.0f}), ""},
        {"scene", std::make_shared<EvtData_New_Scene_Component>(1, 2), ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Written(*c.event), c.text) << c.what;
    }
}

TEST(EventStreamTest, RequestNewActorReadsBack)
{
    struct Case
    {
        const char* what;
        EvtData_Request_New_Actor written;
    };
    // An empty resource would vanish if written bare, and one that starts with a quote would be
    // taken for a quoted string, so both need the quoting. The id 0xFFFFFFFF shows that the full
    // 32-bit range reads back.
    const Case cases[] = {
        {"without transform", EvtData_Request_New_Actor("data/actors/ship.xml", std::nullopt, 5, 2)},
        {"with transform", EvtData_Request_New_Actor("data/actors/ship.xml", SampleMatrix(), 0xFFFFFFFF, 4)},
        // Quoted when written, so they read back whole.
        {"resource with a space", EvtData_Request_New_Actor("data/my actors/ship.xml", std::nullopt, 1)},
        {"empty resource", EvtData_Request_New_Actor("", SampleMatrix(), 8)},
        {"resource starting with a quote", EvtData_Request_New_Actor("\"odd\".xml", std::nullopt, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::istringstream in(Written(c.written));
        // Starts from a default event, so each value that matches below must have come from the
        // text.
        EvtData_Request_New_Actor read;
        read.Deserialize(in);
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(read.GetActorResource(), c.written.GetActorResource());
        EXPECT_EQ(read.HasInitialTransform(), c.written.HasInitialTransform());
        ExpectMatrixEq(read.GetInitialTransform(), c.written.GetInitialTransform());
        EXPECT_EQ(read.GetServerActorId(), c.written.GetServerActorId());
        // The view id is not part of the stream form.
        EXPECT_EQ(read.GetViewId(), 0u);
    }
}

TEST(EventStreamTest, ResourceWithSpaceIsQuotedButPlainPathsAreNot)
{
    // Without quotes the path would end at the blank, and ship.xml would be read where the
    // transform flag is expected.
    EXPECT_EQ(Written(EvtData_Request_New_Actor("my ship.xml", std::nullopt, 1)), "\"my ship.xml\" 0 1 ");
    // Without quotes only the two numbers would be left, and a reader would take the 0 for the
    // path.
    EXPECT_EQ(Written(EvtData_Request_New_Actor("", std::nullopt, 1)), "\"\" 0 1 ");
}

TEST(EventStreamTest, ReadingWithoutTransformResetsItToIdentity)
{
    // Every field starts with a value of its own, so a matrix left over from before the read would
    // show. The view id 6 stays, because the text has no place for one.
    EvtData_Request_New_Actor read("old.xml", SampleMatrix(), 3, 6);
    std::istringstream in("new.xml 0 4 ");
    read.Deserialize(in);
    EXPECT_EQ(read.GetActorResource(), "new.xml");
    EXPECT_FALSE(read.HasInitialTransform());
    ExpectMatrixEq(read.GetInitialTransform(), Mat4::Identity());
    EXPECT_EQ(read.GetServerActorId(), 4u);
    EXPECT_EQ(read.GetViewId(), 6u);
}

// This form puts no blank after the id, so two of them written in a row read back as a single
// number. Code that puts several into one stream has to write its own separator between them.
TEST(EventStreamTest, TwoDestroyActorIdsRunTogether)
{
    std::ostringstream out;
    EvtData_Destroy_Actor(12).Serialize(out);
    EvtData_Destroy_Actor(34).Serialize(out);
    EXPECT_EQ(out.str(), "1234");
    std::istringstream in(out.str());
    EvtData_Destroy_Actor read;
    read.Deserialize(in);
    EXPECT_EQ(read.GetActorId(), 1234u);
}

TEST(EventStreamTest, OtherFormsReadBack)
{
    {
        // The stream holds "7 4294967295 8 2 ". The first read must stop right after its own two
        // numbers, or the second event would start in the wrong place.
        std::istringstream in(Written(EvtData_New_Actor(7, kNoViewId)) + Written(EvtData_New_Actor(8, 2)));
        EvtData_New_Actor first;
        EvtData_New_Actor second;
        first.Deserialize(in);
        second.Deserialize(in);
        EXPECT_EQ(first.GetActorId(), 7u);
        EXPECT_EQ(first.GetViewId(), kNoViewId);
        EXPECT_EQ(second.GetActorId(), 8u);
        EXPECT_EQ(second.GetViewId(), 2u);
    }
    {
        // Two different classes share one stream here. If the matrix took one number too many or
        // too few, the id read after it would not be 3.
        std::istringstream in(Written(EvtData_Move_Actor(4, SampleMatrix())) +
                              Written(EvtData_Request_Destroy_Actor(3)));
        EvtData_Move_Actor move;
        EvtData_Request_Destroy_Actor destroy;
        move.Deserialize(in);
        destroy.Deserialize(in);
        EXPECT_EQ(move.GetActorId(), 4u);
        ExpectMatrixEq(move.GetTransform(), SampleMatrix());
        EXPECT_EQ(destroy.GetActorId(), 3u);
    }
    {
        // The message form is write-only: reading consumes nothing.
        std::istringstream in("275 next");
        // Starts with 9, a number that is not in the text, so a read that did store something
        // would be seen.
        EvtData_OS_Message os(0, 9);
        os.Deserialize(in);
        EXPECT_EQ(os.GetMessageNumber(), 9u);
        int number = 0;
        in >> number;
        EXPECT_EQ(number, 275);
    }
}

TEST(EventStreamTest, StreamSettingsDoNotChangeTheForm)
{
    std::ostringstream out;
    // Under boolalpha a bool is written as a word, and precision 3 would round the matrix
    // elements. The form must hold neither effect, so Serialize cannot rely on the settings it
    // finds in the stream.
    out << std::boolalpha;
    out.precision(3);
    EvtData_Request_New_Actor("a.xml", SampleMatrix(), 1).Serialize(out);
    // Whatever precision the floats need, the caller must find its own setting in place
    // afterwards.
    EXPECT_EQ(out.precision(), 3);

    // Reading a bool under boolalpha expects the words true or false while the form holds 1, so
    // the reader must not depend on this setting either.
    std::istringstream in(out.str());
    in >> std::boolalpha;
    EvtData_Request_New_Actor read;
    read.Deserialize(in);
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(read.HasInitialTransform());
    ExpectMatrixEq(read.GetInitialTransform(), SampleMatrix());
}

// The rule under test is all or nothing: Deserialize may store its fields only after the last one
// has been read. In the case with the missing id, the resource b.xml and a whole matrix parse
// well, yet the event must still write a.xml with no transform.
TEST(EventStreamTest, MalformedTextLeavesTheEventUnchanged)
{
    // One number short of a matrix. The case that adds "16 " completes the matrix and fails on the
    // id that should follow.
    const std::string fifteenFloats = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ";
    struct Case
    {
        const char* what;
        // A factory rather than an event, because the loop needs two equal objects: one to read
        // into and one to compare with.
        std::function<IEventDataPtr()> make;
        std::string text;
    };
    // The cases break off at different fields. A flag other than 0 or 1 is refused as well, and
    // that case starts with a transform so that its loss would show.
    const Case cases[] = {
        {"new actor: empty", [] { return std::make_shared<EvtData_New_Actor>(5, 6); }, ""},
        {"new actor: word", [] { return std::make_shared<EvtData_New_Actor>(5, 6); }, "abc 1"},
        {"new actor: view missing", [] { return std::make_shared<EvtData_New_Actor>(5, 6); }, "9"},
        {"destroy actor: word", [] { return std::make_shared<EvtData_Destroy_Actor>(5); }, "x12"},
        {"request: empty",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", SampleMatrix(), 3, 1); }, ""},
        {"request: flag 2",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", SampleMatrix(), 3, 1); },
         "b.xml 2 5 "},
        {"request: flag word",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", std::nullopt, 3, 1); },
         "b.xml true 5 "},
        {"request: short matrix",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", std::nullopt, 3, 1); },
         "b.xml 1 " + fifteenFloats},
        {"request: bad float",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", std::nullopt, 3, 1); },
         "b.xml 1 1 2 x 4 5 6 7 8 9 10 11 12 13 14 15 16 5 "},
        {"request: id missing",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", std::nullopt, 3, 1); },
         "b.xml 1 " + fifteenFloats + "16 "},
        {"request: open quote",
         [] { return std::make_shared<EvtData_Request_New_Actor>("a.xml", std::nullopt, 3, 1); },
         "\"b.xml 0 5"},
        {"request destroy: word", [] { return std::make_shared<EvtData_Request_Destroy_Actor>(4); }, "four"},
        {"move: short matrix", [] { return std::make_shared<EvtData_Move_Actor>(4, SampleMatrix()); },
         "5 " + fifteenFloats},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const IEventDataPtr event = c.make();
        const IEventDataPtr untouched = c.make();
        std::istringstream in(c.text);
        event->Deserialize(in);
        // The failed state of the stream is how the caller learns that nothing was taken over.
        EXPECT_TRUE(in.fail());
        // Compares what the class writes, which for a request means the resource, the transform
        // and the server actor id but not the view id.
        EXPECT_EQ(Written(*event), Written(*untouched));
    }
}
