/*
 * Edits text fields and checks their text, caret, focus and the text shown on screen. Input
 * arrives by three roads: events fed directly to a field, the TextInput queue that is emptied by
 * an update or a frame, and a script that taps and types. Directly fed events act at once, while
 * queued ones go to whichever field has the focus when they are taken out. Focus, queue, fonts,
 * screen size and frame loop are shared by the whole process, so the fixture resets them before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/input/text_input.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_library.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {

using Kind = TextInputEvent::Kind;

// This helper and the next two build the kinds of event a field understands. The values are given
// by position: kind, text, key, shift.
TextInputEvent Typed(std::string text) {
    return {Kind::Text, std::move(text)};
}
TextInputEvent Composing(std::string text) {
    return {Kind::Composition, std::move(text)};
}
TextInputEvent Pressed(EditKey key, bool shift = false) {
    return {Kind::Key, {}, key, shift};
}

// A 400 x 200 screen canvas with fields stacked from the top, each 400 x 50 with its text below it.
struct InputFieldTest : ::testing::Test {
    EventSystem* events = nullptr;
    GameObject* canvas = nullptr;

    // Resets first as well as afterwards, so that a test does not depend on what ran before it.
    // The screen gets the canvas's size, which lets taps use canvas coordinates.
    void SetUp() override {
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        TouchInput::Reset();
        TextInput::Reset();
        Fonts::Reset();
        Screen::SetResolution(400, 200);
        auto* es = GameObject::Create("EventSystem");
        es->AddComponent<StandaloneInputModule>();
        events = es->AddComponent<EventSystem>();
        canvas = GameObject::Create<RectTransform>("Canvas");
        auto* rt = static_cast<RectTransform*>(canvas->transform());
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({400, 200});
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
    }
    // The changed resolution is put back too, since it would otherwise carry over into later tests
    // in the same process.
    void TearDown() override {
        SceneManager::Reset();
        FrameLoop::Main().Reset();
        TouchInput::Reset();
        TextInput::Reset();
        Fonts::Reset();
        Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }

    // A limit of 0 means no limit. The text object is made as a child and never handed to the
    // field, which has to find it for itself.
    StyledInputField* AddField(int row, int limit = 0, bool multiLine = false) {
        auto* go = GameObject::Create<RectTransform>("Field" + std::to_string(row));
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(canvas->transform(), false);
        // Fields hang from the canvas's top edge, 50 apart: row 0 covers y 150 to 200, row 2
        // covers 50 to 100.
        rt->SetGeometry({{0, 1}, {1, 1}, {0.5f, 1}, {0, -50.0f * row}, {0, 50}});
        go->AddComponent<Image>();
        auto* field = go->AddComponent<StyledInputField>();
        field->characterLimit = limit;
        field->multiLine = multiLine;
        auto* text = GameObject::Create<RectTransform>("Text");
        auto* trt = static_cast<RectTransform*>(text->transform());
        trt->SetParent(rt, false);
        trt->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        auto* shown = text->AddComponent<StyledText>();
        shown->fontSize = 30;
        // The text covers the whole field, so it must not be a raycast target. A press then lands
        // on the field's own Image.
        shown->raycastTarget = false;
        return field;
    }
    // The middle of a field in screen coordinates with y pointing up: 175 for row 0, 125 for row
    // 1, 75 for row 2.
    static Vector2 Centre(int row) { return {200, 200 - 50.0f * row - 25}; }
    // Hands the events straight to the field, past the queue and the focus check there, so results
    // can be read without an update.
    static void Feed(InputFieldBase* field, const std::vector<TextInputEvent>& typed) {
        for (const auto& e : typed) field->ProcessEvent(e);
    }
    // Gives null if the field's text is of another type. The tests use the result without checking
    // it.
    static StyledText* Shown(InputFieldBase* field) {
        return dynamic_cast<StyledText*>(field->textComponent());
    }
    // The caret is a child of the text object. It can be missing, in which case this returns null,
    // and CaretX must not be called then.
    static GameObject* Caret(InputFieldBase* field) {
        auto* t = field->textComponent()->transform()->Find("Caret");
        return t ? t->gameObject() : nullptr;
    }
    static float CaretX(InputFieldBase* field) {
        return static_cast<RectTransform*>(Caret(field)->transform())->anchoredPosition().x;
    }
};

TEST_F(InputFieldTest, EditingTable) {
    struct Case {
        const char* what;
        int limit;
        bool multiLine;
        std::vector<TextInputEvent> typed;
        std::string text;
        // Counted in bytes of UTF-8, not in letters: after one two-byte letter the caret stands at
        // 2.
        size_t caret;
    };
    // The line-wise case shows how the caret moves: after "ab\ncd" it is at 5, Left makes it 4,
    // Home stops at 3 just after the line break, "<" makes it 4, End goes to 6 and ">" to 7. In
    // the limit case four two-byte letters are typed and three fit, which leaves 6 bytes. The
    // broken byte turns into a three-byte replacement letter, so 1 + 3 = 4. During a composition,
    // Backspace belongs to the unfinished text and must leave the "a" alone.
    const std::vector<Case> cases{
        {"typing at the caret", 0, false, {Typed("ab"), Pressed(EditKey::Left), Typed("X")}, "aXb", 2},
        {"backspace takes a whole letter",
         0,
         false,
         {Typed("\xC3\xA4\xC3\xB6"), Pressed(EditKey::Backspace)},
         "\xC3\xA4",
         2},
        {"delete after the caret",
         0,
         false,
         {Typed("abc"), Pressed(EditKey::Home), Pressed(EditKey::Delete), Pressed(EditKey::End)},
         "bc",
         2},
        {"backspace at the start and delete at the end do nothing",
         0,
         false,
         {Typed("ab"), Pressed(EditKey::Delete), Pressed(EditKey::Home), Pressed(EditKey::Backspace)},
         "ab",
         0},
        {"control characters are not typed",
         0,
         false,
         {Typed("a\tb\x01"
                "c\x7F\xC2\x85"
                "d\ne\r")},
         "abcde",
         5},
        {"broken bytes come in as a replacement letter", 0, false, {Typed("a\xFF")}, "a\xEF\xBF\xBD", 4},
        {"the limit counts letters",
         3,
         false,
         {Typed("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F")},
         "\xC3\xA4\xC3\xB6\xC3\xBC",
         6},
        {"a full field takes no more",
         3,
         false,
         {Typed("abc"), Pressed(EditKey::Home), Typed("x")},
         "abc",
         0},
        {"return breaks the line of a multi-line field",
         0,
         true,
         {Typed("a"), Pressed(EditKey::Return), Typed("b")},
         "a\nb",
         3},
        {"a typed line break stays on a multi-line field", 0, true, {Typed("a\nb\tc")}, "a\nbc", 4},
        {"home and end keep to the line",
         0,
         true,
         {Typed("ab\ncd"), Pressed(EditKey::Left), Pressed(EditKey::Home), Typed("<"), Pressed(EditKey::End),
          Typed(">")},
         "ab\n<cd>",
         7},
        {"a composition is typed only when it ends",
         0,
         false,
         {Typed("a"), Composing("ni"), Pressed(EditKey::Backspace), Typed("\xE4\xBD\xA0")},
         "a\xE4\xBD\xA0",
         4},
    };
    for (const auto& c : cases) {
        // Each case gets a new field, so no text, caret or limit carries over from the one before.
        auto* field = AddField(0, c.limit, c.multiLine);
        field->ActivateInputField();
        ASSERT_TRUE(field->isFocused()) << c.what;
        Feed(field, c.typed);
        EXPECT_EQ(field->text(), c.text) << c.what;
        EXPECT_EQ(field->caretPosition(), c.caret) << c.what;
        // What is displayed must match the stored text once no composition is open.
        EXPECT_EQ(Shown(field)->text, c.text) << c.what;
        // The field gives up its focus before it is destroyed, so the next case starts with
        // nothing focused.
        field->DeactivateInputField();
        Object::DestroyImmediate(field->gameObject());
    }
}

TEST_F(InputFieldTest, ACompositionShowsAtTheCaretWithoutChangingTheText) {
    auto* field = AddField(0);
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field->ActivateInputField();
    // Left puts the caret between the two letters, so the composition is displayed there: "a" +
    // "xy" + "b".
    Feed(field, {Typed("ab"), Pressed(EditKey::Left), Composing("xy")});
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(Shown(field)->text, "axyb");
    // An empty composition means it was called off, so the inserted letters vanish again.
    Feed(field, {Composing("")});
    EXPECT_EQ(Shown(field)->text, "ab");
    // One change for the typed text and none for moving the caret or composing.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab"}));
}

TEST_F(InputFieldTest, APressFocusesATabHandsOnAndAPressElsewhereEnds) {
    auto* email = AddField(0);
    auto* locked = AddField(1);
    auto* message = AddField(2);
    locked->interactable = false;
    std::vector<std::string> ended;
    // Both fields write to one list, so it also records the order in which the edits end.
    email->onEndEdit.AddListener([&](const std::string& t) { ended.push_back("email " + t); });
    message->onEndEdit.AddListener([&](const std::string& t) { ended.push_back("message " + t); });

    EXPECT_FALSE(TextInput::Wanted());
    events->Tap(Centre(0));
    ASSERT_TRUE(email->isFocused());
    EXPECT_TRUE(TextInput::Wanted());
    // Text and Tab wait in the queue together. They have to be handled in order: if the focus
    // moved first, the text would end up in the other field.
    TextInput::EnqueueText("kim@example.org");
    TextInput::EnqueueKey(EditKey::Tab);
    TextInput::Update();
    EXPECT_EQ(email->text(), "kim@example.org");
    EXPECT_TRUE(message->isFocused()) << "Tab skips the locked field";
    TextInput::EnqueueText("hello");
    TextInput::EnqueueKey(EditKey::Tab, true);
    TextInput::Update();
    EXPECT_TRUE(email->isFocused()) << "Shift+Tab goes back";
    EXPECT_EQ(message->text(), "hello");

    events->Tap(Centre(1));  // the locked field takes no focus, and the press still ends the edit
    EXPECT_EQ(InputFieldBase::focused(), nullptr);
    EXPECT_FALSE(TextInput::Wanted());
    TextInput::EnqueueText("lost");
    TextInput::Update();
    EXPECT_EQ(email->text(), "kim@example.org") << "nothing is typed without a focused field";
    // The first field ends twice, by Tab and by the press on the locked one. The second time its
    // text had not changed, and the end is reported all the same.
    EXPECT_EQ(ended,
              (std::vector<std::string>{"email kim@example.org", "message hello", "email kim@example.org"}));

    // Escape, Return on a single line, a locked or a hidden field each end the edit
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    const std::vector<Ending> endings{
        {"escape", [] { TextInput::EnqueueKey(EditKey::Escape); }},
        {"return", [] { TextInput::EnqueueKey(EditKey::Return); }},
        {"locked", [&] { email->interactable = false; }},
        {"hidden", [&] { email->gameObject()->SetActive(false); }},
    };
    for (const auto& e : endings) {
        // Undoes what an earlier round did: after "locked" or "hidden" the field could not be
        // focused again.
        email->interactable = true;
        email->gameObject()->SetActive(true);
        email->ActivateInputField();
        ASSERT_TRUE(email->isFocused()) << e.what;
        e.end();
        // One frame takes the queued keys out and also lets the field notice that it was locked or
        // hidden.
        FrameLoop::Main().Run(1);
        EXPECT_FALSE(email->isFocused()) << e.what;
        // The wish for text input has to go together with the focus, however the edit ended.
        EXPECT_FALSE(TextInput::Wanted()) << e.what;
    }
}

TEST_F(InputFieldTest, TypedMarkupShowsAsTypedAndTheCaretFollowsAndBlinks) {
    // Caret positions depend on measured letters, so without a font there is nothing to check.
    if (Fonts::Resolve("Default").empty()) GTEST_SKIP() << "no DejaVu font installed";
    auto* field = AddField(0);
    events->Tap(Centre(0));
    ASSERT_TRUE(field->isFocused());
    FrameLoop::Main().Run(1);
    ASSERT_NE(Caret(field), nullptr);
    EXPECT_TRUE(Caret(field)->activeSelf());
    // The position in an empty field serves as the base, so no exact font measurements are needed.
    float empty = CaretX(field);
    field->ProcessEvent(Typed("<b>Hi</b>"));
    EXPECT_EQ(Shown(field)->text, "<b>Hi</b>");
    // Rich text is off while editing, so tags stay visible and each typed character has a caret
    // position: 3 + 2 + 4 = 9.
    EXPECT_FALSE(Shown(field)->richText);
    EXPECT_EQ(Shown(field)->textInfo().characterCount(), 9) << "no tag is applied";
    float end = CaretX(field);
    EXPECT_GT(end, empty + 50);
    field->ProcessEvent(Pressed(EditKey::Left));
    EXPECT_LT(CaretX(field), end);

    // half a second on, half off; a key shows it again at once
    FrameLoop::Main().Run(40);
    // After 40 frames without input the caret must be in the hidden half of its blink.
    EXPECT_FALSE(Caret(field)->activeSelf());
    // Undoes the earlier Left, so the caret returns to the end, and the key also restarts the
    // blink with the caret visible.
    field->ProcessEvent(Pressed(EditKey::Right));
    EXPECT_TRUE(Caret(field)->activeSelf());
    EXPECT_FLOAT_EQ(CaretX(field), end);

    // a press inside the text puts the caret at the nearest letter boundary
    auto& first = Shown(field)->textInfo().characters[3];  // "H"
    float x = first.xAdvance - 1;                          // just before the boundary after "H"
    events->Tap({x, Centre(0).y});
    EXPECT_TRUE(field->isFocused());
    // Four characters, "<b>H", lie before the caret. The field already had the focus, so a second
    // press moves the caret and keeps the edit going.
    EXPECT_EQ(field->caretPosition(), 4u);

    events->Tap({200, 20});  // off the field
    FrameLoop::Main().Run(1);
    EXPECT_FALSE(Caret(field)->activeSelf());
}

// An input script types through the same road as the keyboard: a tap focuses, `type` and `key` edit.
TEST_F(InputFieldTest, AScriptTapsAFieldAndTypesIntoIt) {
    // Multi-line, so that the script's Return adds a line break and does not end the edit.
    auto* field = AddField(0, 0, true);
    // Scripts name a field by role, and this turns the role into the point to tap. Unknown roles
    // give no point.
    InputScriptPlayer::SetFieldResolver([](std::string_view role) -> std::optional<Vector2> {
        if (role == "Desc") return Centre(0);
        return std::nullopt;
    });
    LogCapture log;
    // The leading numbers set when a step runs, and steps with the same number keep their order:
    // the tap at 3 focuses the field before the text at 3 arrives. A # inside quotes is text,
    // while one after the closing quote starts a comment. A backslash escapes a quote or another
    // backslash.
    InputScriptPlayer player(
        InputScript::Parse("2 type \"too early\"\n"
                           "3 tap field Desc\n"
                           "3 type \"Hi # there\"\n"
                           "4 key Backspace\n"
                           "4 key Return\n"
                           "5 type \"\\\"ok\\\"\\\\\"  # a comment\n"));
    player.Start();
    // Enough frames to get past the last step at 5.
    FrameLoop::Main().Run(8);
    // The resolver is static and would otherwise stay in place for later tests.
    InputScriptPlayer::SetFieldResolver(nullptr);
    EXPECT_TRUE(player.Finished());
    // Backspace takes the last "e" of the first text, Return breaks the line, and the unescaped
    // second text follows.
    EXPECT_EQ(field->text(), "Hi # ther\n\"ok\"\\");
    // Text typed before any field has the focus is dropped with a message. It is not kept for the
    // field that is tapped later.
    EXPECT_TRUE(log.Contains("[TextInput] No field is being edited; 1 typed input(s) dropped")) << "line 1";
}

}  // namespace
}  // namespace tidewind::engine
