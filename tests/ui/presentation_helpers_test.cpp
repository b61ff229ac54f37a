#include "ui/widgets/presentation_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/log/log.h"
#include "engine/ui/font_library.h"
#include "platform/browser/url_opener.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using namespace engine;

struct PresentationTest : UiFixture {
    void TearDown() override {
        platform::UrlOpener::SetLauncher(nullptr);
        UiFixture::TearDown();
    }
    // A styled text on a 400 x 100 rectangle with its lower-left corner at the origin.
    static StyledText* Label(const char* text) {
        auto* go = GameObject::Create<RectTransform>("Label");
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({400, 100});
        auto* t = go->AddComponent<StyledText>();
        t->text = text;
        t->fontSize = 30;
        t->horizontalAlignment = TextAlignment::Center;
        return t;
    }
    static bool HaveFont() { return !Fonts::Resolve("Default").empty(); }
};

TEST_F(PresentationTest, CompletionWaitsForTheNextCompleteAfterEachEnable) {
    auto* go = GameObject::Create("Clip");
    auto* handler = go->AddComponent<AnimationCompletionHandler>();
    auto first = handler->OnCompleteAsync();
    EXPECT_FALSE(first.IsCompleted());
    handler->OnAnimationEvent({0, "OnComplete"});
    EXPECT_TRUE(first.IsCompleted());
    handler->OnComplete();  // a second call does nothing
    go->SetActive(false);
    go->SetActive(true);
    auto second = handler->OnCompleteAsync();
    EXPECT_FALSE(second.IsCompleted());  // the earlier completion does not count
    handler->OnComplete();
    EXPECT_TRUE(second.IsCompleted());
}

TEST_F(PresentationTest, SetTextIntFillsTheWakeUpTextAsFormat) {
    auto* go = GameObject::Create("Counter");
    go->SetActive(false);
    auto* text = go->AddComponent<StyledText>();
    text->text = "+{0} gold";
    go->AddComponent<SetTextAnimation>();
    go->SetActive(true);
    auto* anim = go->GetComponent<SetTextAnimation>();
    AnimationEvent e{0, "SetTextInt"};
    e.intParameter = 250;
    anim->OnAnimationEvent(e);
    EXPECT_EQ(text->text, "+250 gold");
    e.intParameter = 300;
    anim->SetTextInt(e);
    EXPECT_EQ(text->text, "+300 gold");  // the format stays the first text
}

TEST_F(PresentationTest, CurveBendsTheTextAndLeavesFlatCasesAlone) {
    if (!HaveFont()) GTEST_SKIP() << "no font";
    auto* text = Label("NNNNNNN");
    auto flat = text->textInfo().vertices;
    TextInfo info = text->textInfo();
    CurvedText::Curve(info, 0);
    EXPECT_EQ(info.vertices, flat);  // an arc of 0 leaves it as laid out
    TextInfo spaces;
    TextLayoutSettings s;
    s.text = "   ";
    s.size = {400, 100};
    LayoutText(s, spaces);
    auto before = spaces.vertices;
    CurvedText::Curve(spaces, 60);
    EXPECT_EQ(spaces.vertices, before);

    // A positive arc: the middle character stays upright near the top, the ends tilt down.
    auto* curved = text->gameObject()->AddComponent<CurvedText>();
    curved->Arc = 60;
    curved->SetEnabled(false);
    curved->SetEnabled(true);
    const TextInfo& bent = text->textInfo();
    ASSERT_EQ(bent.vertices.size(), flat.size());
    auto quadOf = [&](int charIndex) { return &bent.vertices[bent.characters[charIndex].vertexIndex]; };
    const Vector3* first = quadOf(0);
    const Vector3* middle = quadOf(3);  // the middle one
    const Vector3* last = quadOf(bent.characterCount() - 1);
    auto centreY = [](const Vector3* q) { return (q[0].y + q[1].y + q[2].y + q[3].y) / 4; };
    EXPECT_GT(centreY(middle), centreY(first) + 1);
    EXPECT_GT(centreY(middle), centreY(last) + 1);
    // Upright: bottom edge level. Ends: bottom edges slope down towards the outside.
    EXPECT_NEAR(middle[0].y, middle[3].y, 0.5f);
    EXPECT_GT(first[3].y, first[0].y);
    EXPECT_LT(last[3].y, last[0].y);
    // Left to right order is kept and the text stays centred on its flat position.
    EXPECT_LT(first[0].x, middle[0].x);
    EXPECT_LT(middle[0].x, last[0].x);

    // Disabled: laid out flat again.
    curved->SetEnabled(false);
    EXPECT_EQ(text->textInfo().vertices, flat);
}

TEST_F(PresentationTest, TapOpensOnlyTheLinkUnderIt) {
    if (!HaveFont()) GTEST_SKIP() << "no font";
    std::vector<std::string> opened;
    platform::UrlOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto* text = Label(
        "See <link=\"https://brolune.example/privacy\">privacy</link> and "
        "<link=\"file:///etc/passwd\">this</link>");
    auto* opener = text->gameObject()->AddComponent<HyperLinkOpener>();
    const TextInfo& info = text->textInfo();
    ASSERT_EQ(info.links.size(), 2u);
    auto centreOf = [&](int link) {
        const auto& c = info.characters[info.links[link].firstCharacterIndex + 1];
        return Vector2{(c.origin + c.xAdvance) / 2, c.baseline + 5};
    };
    PointerEventData tap;
    tap.position = {info.characters[0].origin + 2, 99};  // above the line: no link
    opener->OnPointerClick(tap);
    EXPECT_TRUE(opened.empty());
    tap.position = centreOf(0);
    opener->OnPointerClick(tap);
    EXPECT_EQ(opened, std::vector<std::string>{"https://brolune.example/privacy"});
    tap.position = centreOf(1);  // a link to a local file is refused
    opener->OnPointerClick(tap);
    EXPECT_EQ(opened.size(), 1u);
}

TEST(UrlOpenerTest, OnlyHttpAndHttpsAddressesAreOpened) {
    std::vector<std::string> opened;
    platform::UrlOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogCapture log;
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://brolune.example/tidewind", true},
        {"HTTP://brolune.example/?a=1&b=2", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://brolune.example", false},
        {"https://", false},
        {"https://brolune.example/a b", false},
        {"https://brolune.example/\n--evil", false},
        {"", false},
        {"market://details?id=x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::UrlOpener::Open(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(log.Count("Refused to open"), 8u);
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find('\n'), std::string::npos);
    platform::UrlOpener::SetLauncher(nullptr);
}

// The build's stand-in addresses (a reserved domain that never answers) are logged, and no
// browser is started on a dead page; the flow that opened them goes on as if it had.
TEST(UrlOpenerTest, StandInAddressesAreLoggedNotOpened) {
    platform::UrlOpener::SetLauncher(nullptr);
    LogCapture log;
    for (const char* url : {"https://store.example.invalid/store/apps/details?id=x", "HTTPS://Privacy.Example.INVALID:8443/a"})
        EXPECT_TRUE(platform::UrlOpener::Open(url)) << url;
    EXPECT_EQ(log.Count("no browser started"), 2u);
    EXPECT_EQ(log.Count("Could not start"), 0u);
}

}  // namespace
}  // namespace tidewind
