/*
 * Boots the complete game inside the test process and then acts as the player: it presses buttons,
 * fills inputs and steps frames by hand, so nothing moves between two steps of the frame loop. A
 * base fixture does the booting and holds the shared helpers; the support form, rating popup,
 * profile editor and shop each build on it. A test opens a screen, acts on it, steps frames until
 * the work has ended and then reads the view, the preferences or what a local form server
 * received. Preferences, clock offset, url launcher and store are process-wide, which is why each
 * test boots on a new in-memory preference store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/data_containers/data.h"
#include "core/data_containers/data_assets.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "data/sheets/sheet_container.h"
#include "engine/bus/message_bus.h"
#include "engine/input/input_script.h"
#include "engine/input/text_input.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/graphics_device.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/game_app.h"
#include "platform/browser/url_opener.h"
#include "platform/notifications/local_notifications.h"
#include "platform/sdk/publisher_sdk.h"
#include "platform/store/store.h"
#include "screens/home/home_monitor.h"
#include "screens/meta/rate_us_monitor.h"
#include "screens/meta/settings_page_monitor.h"
#include "screens/meta/support_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/purchasing_module.h"
#include "services/settings/settings_module.h"
#include "support/form_server.h"
#include "support/home_play.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/stateful/references.h"
#include "ui/stateful/role_utils.h"
#include "ui/stateful/stateful_component.h"
#include "ui/widgets/ui_elements.h"

using namespace tidewind;

namespace {

// The whole game booted in this process (at home), its settings, support and rating screens driven
// through their buttons and inputs.
struct MetaScreensTest : ::testing::Test {
    // The order matters: the new preference store goes in before the level is written, and the
    // level is there before the scene loads, because the boot picks its first page from it. Level
    // 3 leads to the home page, where the tests expect to start.
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        platform::LocalNotifications::Reset();
        Prefs::Level.Set(3);
        GameApp::Configure();
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        // Steps one frame at a time and stops at the first ready one. The limit of 600 turns a
        // boot that hangs into a failed assertion instead of an endless run.
        for (int i = 0; i < 600 && !Ready(); ++i) engine::FrameLoop::Main().Run(1);
        ASSERT_TRUE(Ready());
    }
    void TearDown() override { GameApp::ResetEngine(); }
    // From the home page into the level, as the player's Play does.
    void PlayLevel() {
        // Pressing Play is tried again on each frame until it reports success, since the home page
        // may not take the press at once. After that the loop just steps frames, so Play is
        // pressed once, until the machine reaches the playing state or 900 frames are used up.
        auto machine = Root()->Resolve<GameMachine>();
        bool pressed = false;
        for (int i = 0; i < 900 && machine->ActiveStateName() != "GamePlayingState"; ++i) {
            if (!pressed) pressed = test::PressPlayAtHome();
            engine::FrameLoop::Main().Run(1);
        }
        ASSERT_EQ(machine->ActiveStateName(), "GamePlayingState");
    }
    bool Ready() {
        // Asked from the first frame of the boot on, when the scope, its container or the monitors
        // may not exist yet. The checks run left to right and stop at the first missing piece, so
        // the game machine is resolved only after the others are there.
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope && scope->Container() && scope->Container()->TryResolve<Monitors>() &&
               // a saved level past the second boots to the home page, the others into the level
               (scope->Container()->Resolve<GameMachine>()->ActiveStateName() == "GamePlayingState" ||
                scope->Container()->Resolve<GameMachine>()->ActiveStateName() == "GameMainMenuState");
    }
    engine::LifetimeScope* Root() { return ScopeH::FindScope<BootstrapScope>()->Container(); }
    Monitors& Layer() { return *Root()->Resolve<Monitors>(); }
    // Fetches the monitor whether or not it is shown; tests take this reference first and open the
    // screen afterwards. The result is dereferenced unchecked, so the type must be one the layer
    // knows.
    template <class T>
    T& Screen() {
        return *Layer().Get<T>();
    }
    static void Frames(int n = 1) { engine::FrameLoop::Main().Run(n); }
    // Steps frames until the condition holds, giving the local server time to answer.
    static bool FramesUntil(const std::function<bool()>& done) {
        // The condition is tested before the first step, so one that already holds costs no frame,
        // and it runs once more for the result, so it must bear repeated calls. With one
        // millisecond of sleep per frame, 3000 rounds give a server or store at least three
        // seconds.
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Lets a missing input through as null rather than crashing here. Callers that use the field
    // straight away count on the screen having that input.
    static engine::InputFieldBase* Field(TextInputReference* input) {
        return input ? input->Field() : nullptr;
    }
    // Calls the button's own press instead of sending a click through the window, so an input
    // blocker or a screen lying on top does not hold it back. A null button fails the test and
    // leaves this helper, but the calling test goes on with its next line.
    static void Tap(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        button->Press();
    }
    // Plays an input script from the next frame (its lines at frame 0 fire at once, in order) and
    // steps until it is through.
    static void Play(const std::string& script) {
        // The player lives on this stack frame, so a script has to be through within ten frames.
        // The scripts here put every line at frame 0, which fits easily; one more frame is stepped
        // after the end.
        engine::InputScriptPlayer player(engine::InputScript::Parse(script));
        player.Start();
        for (int i = 0; i < 10 && !player.Finished(); ++i) Frames();
        Frames();
    }
    // Looks at the newest state alone: a state that was played and then followed by another counts
    // as inactive, and a view that has played nothing gives false.
    static bool Active(MonitorBase& m, StateRole state) {
        auto& history = m.View()->StateHistory;
        return !history.empty() && history.back() == RoleValue(state);
    }
};

// --- settings --------------------------------------------------------------------------------

TEST_F(MetaScreensTest, SettingsSwitchesShowAndWriteTheirSettingWithoutWritingOnOpen) {
    // Ties a switch on the page to the preference behind it and to the module's getter for it, so
    // one loop can check that all three agree. The getter is a member pointer, called on the
    // resolved module.
    struct Row {
        ObjectRole role;
        const PrefBool& pref;
        bool (SettingsModule::*read)() const;
    } rows[] = {
        {ObjectRole::Sound, Prefs::Sound, &SettingsModule::IsSoundActive},
        {ObjectRole::Music, Prefs::Music, &SettingsModule::IsMusicActive},
        {ObjectRole::Haptic, Prefs::Haptic, &SettingsModule::IsHapticActive},
        {ObjectRole::Notification, Prefs::Notification, &SettingsModule::IsNotificationActive},
        {ObjectRole::ColorBlind, Prefs::ColorBlind, &SettingsModule::IsColorBlindActive},
    };
    // The module is changed directly, not through the page, to prove that the page reads the
    // stored value when it opens rather than showing a default.
    auto settings = Root()->Resolve<SettingsModule>();
    // stored elsewhere before the page opens
    settings->SetMusic(false);
    // Clears the other settings so that a stored value found after opening can only have come from
    // the opening itself. Music is left out because its value was just stored on purpose; rows are
    // told apart by the address of their preference.
    for (auto& row : rows)
        if (&row.pref != &Prefs::Music) row.pref.DeleteValue();

    auto& page = Screen<SettingsPageMonitor>();
    Layer().Additive<SettingsPageMonitor>(&NoTransition::Instance);
    for (auto& row : rows) {
        SCOPED_TRACE(RoleUtils::GetName(row.role));
        auto* toggle = page.Switch(row.role);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->isActive(), ((*settings).*row.read)()) << "shows the stored setting";
        if (&row.pref != &Prefs::Music) {
            EXPECT_FALSE(row.pref.HasValue()) << "opening writes nothing";
        }
    }
    for (auto& row : rows) {
        SCOPED_TRACE(RoleUtils::GetName(row.role));
        auto* toggle = page.Switch(row.role);
        // The state is read first and its opposite expected, so the check holds for switches that
        // start on as well as for music, which starts off here: false before the tap, true in the
        // view, the preference and the module after it.
        bool before = toggle->isActive();
        Tap(toggle->Button.Get());
        EXPECT_EQ(toggle->isActive(), !before);
        EXPECT_EQ(row.pref.Value(), !before) << "the tap stores the new state";
        EXPECT_EQ(((*settings).*row.read)(), !before);
    }
}

TEST_F(MetaScreensTest, TheNotificationSwitchCancelsAndReschedulesTheReminders) {
    auto& page = Screen<SettingsPageMonitor>();
    Layer().Additive<SettingsPageMonitor>(&NoTransition::Instance);
    auto* toggle = page.Switch(ObjectRole::Notification);
    ASSERT_NE(toggle, nullptr);
    // The reminders test needs a switch that starts on. Were it off, the first tap would schedule
    // reminders and the two expectations below would be the wrong way round.
    ASSERT_TRUE(toggle->isActive());
    Tap(toggle->Button.Get());
    EXPECT_TRUE(platform::LocalNotifications::Scheduled().empty()) << "off cancels every reminder";
    Tap(toggle->Button.Get());
    EXPECT_FALSE(platform::LocalNotifications::Scheduled().empty()) << "on schedules them again";
}

TEST_F(MetaScreensTest, SettingsButtonsOpenSupportOnTopAndTheTermsPageAndClose) {
    std::vector<std::string> opened;
    // Stands in for the system browser and records each url. It holds the local vector by
    // reference, so it is taken out again at the end of the test. Returning true reports the url
    // as opened.
    platform::UrlOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto& page = Screen<SettingsPageMonitor>();
    Layer().Additive<SettingsPageMonitor>(&NoTransition::Instance);
    Tap(page.GetButton(ButtonRole::Terms));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], page.TermsUrl);
    Tap(page.GetButton(ButtonRole::Support));
    EXPECT_TRUE(Layer().IsActive<SupportMonitor>());
    EXPECT_TRUE(Layer().IsActive<SettingsPageMonitor>()) << "stays shown below the form";
    // Being active says nothing about which screen is in front, so the canvas order is compared
    // too: the form must sort above the settings page that opened it.
    EXPECT_GT(Screen<SupportMonitor>().GetCanvas()->sortingOrder, page.GetCanvas()->sortingOrder);
    Tap(page.GetButton(ButtonRole::Close));
    EXPECT_FALSE(Layer().IsActive<SettingsPageMonitor>());
    platform::UrlOpener::SetLauncher(nullptr);
}

// --- support form ----------------------------------------------------------------------------

struct SupportFormTest : MetaScreensTest {
    SupportMonitor& Form() { return Screen<SupportMonitor>(); }
    void Open() { Layer().Additive<SupportMonitor>(&NoTransition::Instance); }
    void Close() { Tap(Form().GetButton(ButtonRole::Close)); }
    void Type(TextInputRole role, const std::string& text) {
        Field(Form().GetTextInput(role))->SetText(text);
    }
    std::string Typed(TextInputRole role) { return Field(Form().GetTextInput(role))->text(); }
    bool SendEnabled() { return Form().GetButton(ButtonRole::Send)->interactable; }
    // Both inputs must accept typing; one locked field is enough to make this false.
    bool InputsOpen() {
        return Field(Form().GetTextInput(TextInputRole::Email))->interactable &&
               Field(Form().GetTextInput(TextInputRole::Desc))->interactable;
    }
    // The address has to be set before the tap, which starts the post. The wait tests its
    // condition before any frame runs, so it relies on the tap itself marking the form as sending;
    // otherwise it would return before the post had begun.
    void SendTo(test::FormServer& server) {
        Form().URL = server.Url();
        Tap(Form().GetButton(ButtonRole::Send));
        ASSERT_TRUE(FramesUntil([&] { return !Form().IsSending(); }));
    }
    // Moves the game's clock by adding to the present offset, so calls add up: four minutes and
    // then two put the game six minutes ahead. No real time has to pass.
    static void MinutesLater(double minutes) {
        TimeProvider::Offset.Set(TimeProvider::Offset.Value() + engine::TimeSpan::FromMinutes(minutes));
    }
};

TEST_F(SupportFormTest, SendIsEnabledOnlyBySixLettersOfTrimmedMessage) {
    Open();
    EXPECT_FALSE(SendEnabled()) << "starts disabled";
    // The message is trimmed at both ends and then counted in letters, not bytes. Five letters
    // between spaces stay too short, while \"ab  cd\" reaches six because inner spaces count.
    // Three two-byte letters make six bytes but only three letters, so they are refused; six of
    // them pass.
    struct Case {
        const char* desc;
        bool enabled;
    } cases[] = {
        {"  abcde  ", false},
        {"abcdef", true},
        {"\t\nabcdef\n", true},
        {"      ", false},
        {"ab  cd", true},
        {"\xC3\xA4\xC3\xA4\xC3\xA4", false},  // three letters, six bytes
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", true},
        {"", false},
    };
    // All cases run through the same open form, so the table also checks the way back: after six
    // valid letters, a text of blanks or an empty one must disable the button again.
    for (const auto& c : cases) {
        Type(TextInputRole::Desc, c.desc);
        EXPECT_EQ(SendEnabled(), c.enabled) << "'" << c.desc << "'";
    }
}

TEST_F(SupportFormTest, PostsTheFieldsInOrderEncodedAndLocksOnlyAfterTheServerAnswered) {
    test::FormServer server;
    // Zero is the first level as stored. The posted level field must read 1, while the dump of the
    // preferences further down still shows the raw 0.
    Prefs::Level.Set(0);
    Open();
    EXPECT_TRUE(Active(Form(), StateRole::Reset));
    // These texts hold characters with a meaning in form encoding: a raw plus would decode to a
    // space, and a raw ampersand or equals sign would split the field. The accented letter and the
    // currency sign are two and three bytes long in UTF-8, so multi-byte text is covered too.
    Type(TextInputRole::Email, "me+you@example.org");
    Type(TextInputRole::Desc, "a & b = c + d, caf\xC3\xA9 \xE2\x82\xAC");
    SendTo(server);

    ASSERT_EQ(server.Bodies().size(), 1u);
    // The decoded form keeps the order of the body, so the fields can be checked by position: 0 is
    // the address, 1 the message, 2 the level, 4 the system info, 6 the preferences and 7 the
    // errors. A new field in the middle shifts the indexes used below.
    auto fields = test::DecodeForm(server.Bodies()[0]);
    std::vector<std::string> keys;
    for (auto& [k, v] : fields) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{SupportMonitor::EmailId, SupportMonitor::DescId,
                                              SupportMonitor::LevelId, SupportMonitor::ApplicationId,
                                              SupportMonitor::SystemInfoId, SupportMonitor::CohortsId,
                                              SupportMonitor::PrefsId, SupportMonitor::ErrorsId}));
    EXPECT_EQ(fields[0].second, "me+you@example.org");
    EXPECT_EQ(fields[1].second, "a & b = c + d, caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(fields[2].second, "1") << "the first level, 1-based";
    EXPECT_NE(fields[3].second.find("Version: "), std::string::npos);
    // the device as the renderer knows it, and nothing made up where the desktop does not tell
    const auto& gpu = engine::GraphicsDevice::Current();
    // The device name is optional. Where the renderer has none, the posted text must read \"GPU:
    // ?\" rather than leave the line out.
    EXPECT_NE(fields[4].second.find("GPU: " + gpu.DeviceName.value_or("?") + "\n"), std::string::npos)
        << fields[4].second;
    EXPECT_NE(fields[4].second.find("GPU Type: " + gpu.Api + "\n"), std::string::npos);
    EXPECT_EQ(fields[4].second.find(" 0MB"), std::string::npos) << fields[4].second;
    EXPECT_NE(fields[6].second.find("Level: 0\n"), std::string::npos);
    EXPECT_NE(fields[6].second.find("economy_item_quantity_Gold: "), std::string::npos);
    EXPECT_EQ(fields[6].second.find("economy_item_quantity_NoAds"), std::string::npos);
    // Looks at the body as received, since decoding would hide the difference between an encoded
    // space and a raw one.
    EXPECT_EQ(server.Bodies()[0].find(' '), std::string::npos) << "nothing raw on the wire";

    EXPECT_TRUE(Active(Form(), StateRole::Success));
    EXPECT_TRUE(Prefs::SupportSendTimestamp.HasValue());
    EXPECT_EQ(Prefs::EmailAddress.Value(), "me+you@example.org");
}

// The form opened from the settings carries the errors the game logged last, oldest first, and
// only the last three.
TEST_F(SupportFormTest, TheLastErrorsTheGameLoggedArePostedWithTheForm) {
    test::FormServer server;
    // Four errors for three places, so the first must drop out. The warning comes last on purpose:
    // if warnings took a place, \"failure 2\" would be missing from the posted text as well.
    for (int i = 1; i <= 4; ++i) engine::Log::Error("[Test] failure {}", i);
    engine::Log::Warning("[Test] only a warning");
    Layer().Additive<SettingsPageMonitor>(&NoTransition::Instance);
    Tap(Screen<SettingsPageMonitor>().GetButton(ButtonRole::Support));
    ASSERT_TRUE(Layer().IsActive<SupportMonitor>());
    // Long enough to enable Send, which needs six letters. The address stays untouched, so the
    // form also goes out without one being typed.
    Type(TextInputRole::Desc, "the belt stops");
    SendTo(server);
    ASSERT_EQ(server.Bodies().size(), 1u);
    auto fields = test::DecodeForm(server.Bodies()[0]);
    // The errors are the last field of the form, hence the look at the back of the list. In its
    // value each entry is closed by a blank line, the last one included.
    ASSERT_EQ(fields.back().first, SupportMonitor::ErrorsId);
    EXPECT_EQ(fields.back().second,
              "[Error] [Test] failure 2\n\n[Error] [Test] failure 3\n\n[Error] [Test] failure 4\n\n");
}

TEST_F(SupportFormTest, ThePlayerTypesTheFormWithTheKeyboardAndThatIsWhatIsPosted) {
    test::FormServer server;
    Open();
    Frames();
    // the booted home holds clicks behind its input blocker here, so the field is focused as
    // a click would (clicks themselves are the window's and the engine's tests)
    Field(Form().GetTextInput(TextInputRole::Email))->ActivateInputField();
    // Tab carries the focus from the address to the message, so the second text lands there
    // without another focus call. All lines fire in the same frame, which makes their order in the
    // script the order of typing.
    Play(
        "0 type \"kim@example.org\"\n"
        "0 key Tab\n"
        "0 type \"The belt\"\n"
        "0 key Return\n"
        "0 type \"stops <b>\"\n");
    EXPECT_EQ(Typed(TextInputRole::Email), "kim@example.org");
    EXPECT_EQ(Typed(TextInputRole::Desc), "The belt\nstops <b>") << "Return breaks the message's line";
    EXPECT_TRUE(SendEnabled());
    // The input's value and the component that draws it are separate, so the drawn text is checked
    // as well: line break and angle brackets must arrive there unchanged.
    auto* shown = Field(Form().GetTextInput(TextInputRole::Desc))->textComponent();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(dynamic_cast<engine::StyledText*>(shown)->text, "The belt\nstops <b>");

    SendTo(server);
    ASSERT_EQ(server.Bodies().size(), 1u);
    auto fields = test::DecodeForm(server.Bodies()[0]);
    EXPECT_EQ(fields[0].second, "kim@example.org");
    EXPECT_EQ(fields[1].second, "The belt\nstops <b>");
    EXPECT_EQ(engine::InputFieldBase::focused(), nullptr) << "the locked form takes no more typing";
    EXPECT_FALSE(engine::TextInput::Wanted());
}

TEST_F(SupportFormTest, TheLockHoldsFiveMinutesAfterASendThenTheFormStartsEmpty) {
    test::FormServer server;
    Open();
    Type(TextInputRole::Email, "player@example.org");
    Type(TextInputRole::Desc, "the level does not load");
    SendTo(server);
    // Closing and opening again is needed for the check: the lock is looked at when the form
    // opens, so moving the clock under an open form would not show the change.
    Close();

    // Four minutes lie inside the five-minute lock. The later step of two adds to them, which
    // makes six and puts the form past it.
    MinutesLater(4);
    Open();
    EXPECT_TRUE(Active(Form(), StateRole::Success)) << "still locked";
    EXPECT_FALSE(InputsOpen());
    EXPECT_FALSE(SendEnabled());
    EXPECT_TRUE(Prefs::SupportSendTimestamp.HasValue());
    Close();

    MinutesLater(2);
    Open();
    EXPECT_TRUE(Active(Form(), StateRole::Reset));
    EXPECT_TRUE(InputsOpen());
    // Just the message is emptied. The address comes back filled in, so the player need not type
    // it for the next report.
    EXPECT_EQ(Typed(TextInputRole::Desc), "");
    EXPECT_EQ(Typed(TextInputRole::Email), "player@example.org");
    EXPECT_FALSE(Prefs::SupportSendTimestamp.HasValue()) << "the lock is over for good";
}

TEST_F(SupportFormTest, AFailedPostKeepsTheTextUnlockedAndLogsOneLine) {
    // Three ways to fail: this server answers with status 500, the second address belongs to a
    // server that is already gone, and the third is no web address at all. The form must treat
    // them alike.
    test::FormServer server(500);
    std::string unreachable;
    {
        // The inner scope ends this server's life while its address is kept, which leaves an
        // address of the right form with no server behind it.
        test::FormServer gone;
        unreachable = gone.Url();
    }
    for (const std::string& url : {server.Url(), unreachable, std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        Open();
        Type(TextInputRole::Email, "player@example.org");
        Type(TextInputRole::Desc, "my gold is gone");
        // Created anew in each round, so the counts below belong to this address alone and a line
        // from the round before cannot satisfy them.
        engine::LogCapture log;
        Form().URL = url;
        Tap(Form().GetButton(ButtonRole::Send));
        ASSERT_TRUE(FramesUntil([&] { return !Form().IsSending(); }));
        EXPECT_EQ(log.Count("[SupportMonitor] Form upload failed"), 1u);
        EXPECT_EQ(log.Count("Form upload complete!"), 0u);
        EXPECT_TRUE(Active(Form(), StateRole::Fail)) << "no thanks for a message that did not arrive";
        // The failure notice is found by its path in the form's object tree, so renaming or moving
        // that node in the screen's layout breaks this lookup.
        auto* failed = Form().gameObject()->transform()->Find("Panel/Failed");
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->gameObject()->activeSelf()) << "the form says the message did not go";
        EXPECT_EQ(Typed(TextInputRole::Desc), "my gold is gone");
        EXPECT_TRUE(InputsOpen());
        EXPECT_TRUE(SendEnabled()) << "the player may try again";
        EXPECT_FALSE(Prefs::SupportSendTimestamp.HasValue()) << "no lock without a send";
        Close();
    }
    // Of the three attempts, the one that got the status 500 did reach this server; the other two
    // must leave no body here.
    EXPECT_EQ(server.Bodies().size(), 1u);
}

TEST_F(SupportFormTest, NeverSentOrUnreadableStampOpensTheFormUnlocked) {
    Open();
    EXPECT_TRUE(Active(Form(), StateRole::Reset));
    EXPECT_TRUE(InputsOpen());
    Close();

    // Written as plain text under the preference's own key, past its typed setter, so that the
    // form meets a stamp it cannot parse when it opens.
    engine::PlayerPrefs::SetString(Prefs::SupportSendTimestamp.Key(), "not a time");
    Open();
    EXPECT_TRUE(Active(Form(), StateRole::Reset)) << "unreadable counts as never sent, not as now";
    EXPECT_TRUE(InputsOpen());
    EXPECT_FALSE(Prefs::SupportSendTimestamp.HasValue());
}

// --- rating ----------------------------------------------------------------------------------

struct RateUsTest : MetaScreensTest {
    RateUsMonitor& Popup() { return Screen<RateUsMonitor>(); }
    // Empty means that the popup has not answered yet, which a plain bool could not tell from the
    // answer \"not rated\".
    std::optional<bool> rated;
    int storeOpened = 0;
    // Clears both records first, so one test can show the popup several times and read each
    // showing by itself. Without a store it passes an empty function, which the popup must be able
    // to tell from a callable one.
    void Show(bool withStore = true) {
        rated.reset();
        storeOpened = 0;
        Popup().Show([this](bool r) { rated = r; },
                     withStore ? std::function<void()>([this] { ++storeOpened; }) : std::function<void()>());
    }
    void Comment(const std::string& text) {
        Field(Popup().GetTextInput(TextInputRole::Comment))->SetText(text);
    }
    // Counts stars from 1, as players do, and takes the buttons in child order, hidden ones
    // included. A number outside the row makes the lookup throw: 0 becomes -1, which turns into a
    // huge unsigned index.
    void Star(int i) {
        auto stars = Popup().GetObject(ObjectRole::Stars)->GetComponentsInChildren<engine::Button>(true);
        Tap(stars.at(static_cast<size_t>(i - 1)));
    }
};

TEST_F(RateUsTest, RatingTable) {
    test::FormServer server;
    Root()->Resolve<RateUsForm>()->BaseURL = server.Url();
    // What the rows pin down: four or five stars go to the store and post nothing, even with a
    // comment. Three or fewer post when there is a comment, and without one they still count as
    // rated. Five stars with no store to open are reported as not rated.
    struct Case {
        int stars;
        const char* comment;
        bool store;
        size_t posts;
        int storeCalls;
        std::optional<bool> rated;
    } cases[] = {
        {5, "", true, 0, 1, true},    {4, "meh & more", true, 0, 1, true},
        {3, "", true, 0, 0, true},    {3, "too hard = +", true, 1, 0, true},
        {1, "bad", true, 1, 0, true}, {5, "", false, 0, 0, false},
    };
    // The server keeps all bodies for the whole table, so the expected count is a running sum.
    // After the six rows it stands at 0, 0, 0, 1, 2 and 2.
    size_t posted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stars << " stars, '" << c.comment << "'");
        Show(c.store);
        Star(c.stars);
        Comment(c.comment);
        Tap(Popup().GetButton(ButtonRole::Rate));
        // Waits for the answer and not for a post, because most rows send none. The callback marks
        // the end of every kind of rating.
        ASSERT_TRUE(FramesUntil([&] { return rated.has_value(); }));
        posted += c.posts;
        EXPECT_EQ(server.Bodies().size(), posted);
        EXPECT_EQ(storeOpened, c.storeCalls);
        EXPECT_EQ(rated, c.rated);
        EXPECT_FALSE(Layer().IsActive<RateUsMonitor>());
    }
    // The first body comes from the fourth row, the first one that posts, hence the rating 3 and
    // its comment. The signs in that comment show that this form is encoded too.
    auto fields = test::DecodeForm(server.Bodies().at(0));
    auto form = Root()->Resolve<RateUsForm>();
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{form->RateEntryCode, "3"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{form->DescriptionEntryCode, "too hard = +"}));
    EXPECT_EQ(fields[7].first, form->CountryEntryCode);
}

TEST_F(RateUsTest, RateWaitsForAStarAndLaterSaysNotRated) {
    Show();
    EXPECT_FALSE(Popup().GetButton(ButtonRole::Rate)->interactable);
    // Press is called on a button that is not interactable, and that must have no effect: the
    // popup stays open and gives no answer.
    Tap(Popup().GetButton(ButtonRole::Rate));
    EXPECT_FALSE(rated.has_value()) << "nothing happens without a star";
    EXPECT_TRUE(Layer().IsActive<RateUsMonitor>());
    Tap(Popup().GetButton(ButtonRole::Maybe));
    // Comparing the optional with false also demands that the callback ran, since an empty
    // optional does not equal false.
    EXPECT_EQ(rated, false);
    EXPECT_FALSE(Layer().IsActive<RateUsMonitor>());
}

TEST_F(RateUsTest, StarsLightUpToTheRatingAndLowRatingsAskForAComment) {
    Show();
    auto* box = Popup().GetObject(ObjectRole::Stars);
    ASSERT_NE(box, nullptr);
    // Going from five down to two checks that stars are also put out again. Lighting them up from
    // an empty row would pass even if the old ones stayed lit.
    Star(5);
    Star(2);
    const auto& images = Popup().StarImages();
    ASSERT_EQ(images.size(), 5u);
    // For a rating of two, the images at index 0 and 1 are white and those at 2, 3 and 4 are
    // black.
    for (size_t j = 0; j < images.size(); ++j)
        EXPECT_EQ(images[j].Get()->color, j < 2 ? engine::Color::white() : engine::Color::black()) << j;
    EXPECT_TRUE(Active(Popup(), StateRole::Comment));
    Tap(Popup().GetButton(ButtonRole::Close));
    Show();
    for (const auto& image : images)
        EXPECT_EQ(image.Get()->color, engine::Color::black()) << "every showing starts empty";
}

TEST_F(RateUsTest, AFailedPostKeepsThePopupAndTheCommentAndReportsNothingYet) {
    test::FormServer server(503);
    Root()->Resolve<RateUsForm>()->BaseURL = server.Url();
    Show();
    Star(2);
    Comment("crashes on start");
    engine::LogCapture log;
    Tap(Popup().GetButton(ButtonRole::Rate));
    // The body can reach the server before the popup has dealt with the answer. Waiting for Rate
    // to be pressable again as well makes sure that the failure has been handled before the log
    // and the popup are read.
    ASSERT_TRUE(FramesUntil(
        [&] { return server.Bodies().size() == 1 && Popup().GetButton(ButtonRole::Rate)->interactable; }));
    EXPECT_EQ(log.Count("[RateUsMonitor] Form upload failed"), 1u);
    EXPECT_FALSE(rated.has_value());
    EXPECT_TRUE(Layer().IsActive<RateUsMonitor>());
    EXPECT_EQ(Field(Popup().GetTextInput(TextInputRole::Comment))->text(), "crashes on start");

    // The same server now accepts. The second tap sends the kept comment without any new typing,
    // so two bodies have arrived in the end, the refused one and this one.
    server.SetStatus(200);
    Tap(Popup().GetButton(ButtonRole::Rate));
    ASSERT_TRUE(FramesUntil([&] { return rated.has_value(); }));
    EXPECT_EQ(rated, true);
    EXPECT_EQ(server.Bodies().size(), 2u);
}

TEST_F(RateUsTest, TheCommentIsTypedOnceALowRatingShowsItsBox) {
    Show();
    // Capturing starts before the script runs, because the script player reports the missing field
    // in the log and does not fail by itself.
    engine::LogCapture log;
    Play("0 tap field Comment\n");
    EXPECT_TRUE(log.Contains("no field Comment is shown")) << "no box before a star";
    Star(2);
    Frames();
    Field(Popup().GetTextInput(TextInputRole::Comment))->ActivateInputField();
    // The quotes are escaped twice, once for C++ and once for the script, so plain quotes arrive
    // in the field. The Backspace then takes the last letter: \"blocks\" becomes \"block\".
    Play(
        "0 type \"Too many \\\"blue\\\" blocks\"\n"
        "0 key Backspace\n");
    EXPECT_EQ(Field(Popup().GetTextInput(TextInputRole::Comment))->text(), "Too many \"blue\" block");
}

// --- profile editor ---------------------------------------------------------------------------

struct ProfileEditTest : MetaScreensTest {
    ProfileEditMonitor& Editor() { return Screen<ProfileEditMonitor>(); }
    // One frame is stepped after opening so that the editor has run once before a test reaches for
    // its buttons and its name field.
    void Open() {
        Layer().Additive<ProfileEditMonitor>(&NoTransition::Instance);
        Frames();
    }
    engine::InputFieldBase* Name() { return Field(Editor().GetTextInput(TextInputRole::Name)); }
};

TEST_F(ProfileEditTest, ThePencilStartsTypingAndSaveStoresTheCleanedNameOnce) {
    Open();
    Tap(Editor().GetButton(ButtonRole::Edit));
    ASSERT_TRUE(Name()->isFocused());
    // the pencil's caret goes to the end of the name shown; clear it and type anew
    for (size_t i = 0, n = engine::CharacterCount(Name()->text()); i < n; ++i)
        engine::TextInput::EnqueueKey(engine::EditKey::Backspace);
    // Queued behind the Backspaces and handled with them in the next frame. The control character
    // is dropped without using up a place: two spaces, the opening tag, Kim, the closing tag and
    // \" the\" make 2 + 3 + 3 + 4 + 4 = 16 letters, and the rest is cut off.
    engine::TextInput::EnqueueText("  <b>Kim\x01</b> the seventeenth");
    Frames();
    EXPECT_EQ(Name()->text(), "  <b>Kim</b> the") << "sixteen letters at most, no controls";
    engine::TextInput::EnqueueKey(engine::EditKey::Return);
    Frames();
    EXPECT_FALSE(Name()->isFocused()) << "Return ends a one-line field";
    Tap(Editor().GetButton(ButtonRole::Save));
    // Saving trims the leading spaces and puts a zero-width space after each opening angle
    // bracket, so that the name cannot act as markup where it is shown. The literal is broken
    // before the b because C++ would otherwise read that letter as one more hex digit of the
    // escape.
    const std::string escaped =
        "<\xE2\x80\x8B"
        "b>Kim<\xE2\x80\x8B/b> the";
    EXPECT_EQ(Prefs::PlayerProfile.Value().Nickname, escaped);

    // reopened, the name is edited as typed, and saving it untouched keeps it as it was
    Open();
    // The marks are taken out for editing and put back on saving. Otherwise each save would add
    // another one and the stored name would grow without the player changing it.
    EXPECT_EQ(Name()->text(), "<b>Kim</b> the");
    Tap(Editor().GetButton(ButtonRole::Save));
    EXPECT_EQ(Prefs::PlayerProfile.Value().Nickname, escaped);
}

TEST_F(RateUsTest, TheAnalyticsRuleOpensThePopupAndRecordsARealRating) {
    // Set before the rule is asked, since the analytics module decides by the player's progress
    // whether the popup may open. At this level it agrees.
    Prefs::Level.Set(15);
    auto analytics = Root()->Resolve<AnalyticsModule>();
    std::vector<std::string> opened;
    platform::UrlOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    bool answer = false;
    ASSERT_TRUE(analytics->TryToShowAppRater([&](bool r) { answer = r; }));
    EXPECT_TRUE(Layer().IsActive<RateUsMonitor>());
    // Closing without a rating leaves the completed flag unset, which is why the very same request
    // succeeds again below. After a real rating it is refused.
    Tap(Popup().GetButton(ButtonRole::Close));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(Prefs::RateUsCompleted.Value());

    ASSERT_TRUE(analytics->TryToShowAppRater([&](bool r) { answer = r; }));
    Star(5);
    // No frames are stepped after this tap: a high rating posts nothing, so the store page, the
    // answer and the flag are all expected by the time the press returns.
    Tap(Popup().GetButton(ButtonRole::Rate));
    platform::UrlOpener::SetLauncher(nullptr);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(Prefs::RateUsCompleted.Value());
    ASSERT_EQ(opened.size(), 1u) << "a high rating opens the store page";
    EXPECT_NE(opened[0].find("/store/apps/details?id="), std::string::npos) << opened[0];
    EXPECT_FALSE(analytics->TryToShowAppRater()) << "asked once";
}

}  // namespace

// --- shop ------------------------------------------------------------------------------------
namespace {

struct ShopTest : MetaScreensTest {
    static constexpr const char* SmallBundle = "com.brolune.tidewind.bundle_small";  // 4.99
    static constexpr const char* GoldPack = "com.brolune.tidewind.gold1";            // 1000 gold
    ShopMonitor& Shop() { return Screen<ShopMonitor>(); }
    int Gold() { return Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold); }
    // The last of the given states the view played.
    static StateRole LastOf(StatefulComponent* view, std::initializer_list<StateRole> roles) {
        // Walks from the newest state back and returns the first that is among those asked for.
        // Shop views also play states of other kinds, which are skipped this way instead of hiding
        // the wanted one. If none was played, the result is Unknown.
        for (auto it = view->StateHistory.rbegin(); it != view->StateHistory.rend(); ++it)
            for (auto r : roles)
                if (*it == RoleValue(r)) return r;
        return StateRole::Unknown;
    }
    // Taps the element's buy button and waits for the store to finish.
    void Buy(const std::string& productId) {
        // The popup has to be shown before this is called, as the element is looked up in it. The
        // five frames after the purchase give the work that follows it time to run before the
        // caller reads the gold.
        auto* element = Shop().ElementOf(productId);
        ASSERT_NE(element, nullptr) << productId;
        Tap(StatefulComponentExtensions::GetButton(element, ButtonRole::Buy));
        auto purchasing = Root()->Resolve<PurchasingModule>();
        ASSERT_TRUE(FramesUntil([&] { return !purchasing->IsPurchaseInProgress(); }));
        Frames(5);
    }
};

// Gold is grouped in thousands by spaces. Lives are given in minutes below an hour and from there
// in whole hours, rounded down, so 90 minutes read \"1h\". The countdown drops part seconds,
// turning 86399.5 into 23:59:59, and a negative time shows as zero.
TEST_F(ShopTest, QuantityTexts) {
    struct Case {
        double quantity;
        std::string gold;
    } gold[] = {{250, "250"}, {1000, "1 000"}, {12500, "12 500"}, {1000000, "1 000 000"}, {0, "0"}};
    for (const auto& c : gold) EXPECT_EQ(ShopMonitor::FormatGoldQuantity(c.quantity), c.gold);
    struct LifeCase {
        double minutes;
        std::string text;
    } lives[] = {{30, "30m"}, {59, "59m"}, {60, "1h"}, {90, "1h"}, {120, "2h"}};
    for (const auto& c : lives) EXPECT_EQ(ShopMonitor::FormatLifeQuantity(c.minutes), c.text);
    EXPECT_EQ(ShopMonitor::FormatCountdown(engine::TimeSpan::FromSeconds(86399.5)), "23:59:59");
    EXPECT_EQ(ShopMonitor::FormatCountdown(engine::TimeSpan::FromSeconds(-3)), "00:00:00");
}

TEST_F(ShopTest, NoAdsComesWithABundleOnceSpendingReachesTheThreshold) {
    // The bundle's own price counts towards the threshold: 3.00 spent before makes 7.99 and brings
    // NoAds along, while 2.99 makes 7.98 and does not. With the flag set, the same 3.00 brings
    // nothing extra.
    struct Case {
        float spent;
        bool ombrix;
        StateRole layout;
        bool noAds;
    } cases[] = {
        {3.00f, false, StateRole::Three, true},  // 4.99 + 3.00 = 7.99
        {2.99f, false, StateRole::Two, false},
        {3.00f, true, StateRole::Two, false},
    };
    auto flags = Root()->Resolve<DataFlags>();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spent << (c.ombrix ? " with the flag" : ""));
        // Each round ends with a purchase that changes these values, so they are all set anew.
        // That has to happen before the popup is shown, because the layout is already checked
        // before anything is bought.
        Prefs::TotalPurchaseSpending.Set(c.spent);
        Prefs::NoAds.Set(false);
        flags->Flags.clear();
        if (c.ombrix) flags->Flags.push_back(ShopMonitor::OmbrixFlag);
        Shop().ShowPopup("test");
        auto* element = Shop().ElementOf(SmallBundle);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(LastOf(element, {StateRole::Two, StateRole::Three}), c.layout);
        int before = Gold();
        Buy(SmallBundle);
        EXPECT_EQ(Gold(), before + 1000) << "the bundle's gold, once";
        EXPECT_EQ(Prefs::NoAds.Value(), c.noAds);
    }
}

TEST_F(ShopTest, APurchaseFromThePopupGrantsItsPayoutOnceAndReportsTheOpening) {
    // The shop is opened from inside a level because both the reported scene and the closing of
    // the popup after the purchase depend on it.
    PlayLevel();
    auto& sdk = platform::PublisherSdk::Instance();
    // Booting and entering the level may already have tracked events. Remembering the count limits
    // the search to those added by opening the shop.
    size_t tracked = sdk.Tracked().size();
    Shop().ShowPopup("in_game");
    EXPECT_EQ(Prefs::TotalShopOpen.Value(), 1);
    bool reported = false;
    for (size_t i = tracked; i < sdk.Tracked().size(); ++i) {
        const auto& e = sdk.Tracked()[i];
        if (e.Name != "shop_open") continue;
        reported = true;
        EXPECT_EQ(e.Params.dump().find("\"source\":\"in_game\"") != std::string::npos, true)
            << e.Params.dump();
        EXPECT_NE(e.Params.dump().find("\"scene\":\"in_game\""), std::string::npos) << e.Params.dump();
    }
    EXPECT_TRUE(reported);
    auto* price = StatefulComponentExtensions::GetText(Shop().ElementOf(GoldPack), TextRole::Price);
    ASSERT_NE(price, nullptr);
    EXPECT_NE(price->Value().find("1.99"), std::string::npos) << "the store's price: " << price->Value();
    int before = Gold();
    Buy(GoldPack);
    EXPECT_EQ(Gold(), before + 1000);
    EXPECT_FALSE(Layer().IsActive<ShopMonitor>()) << "the popup closes for the reveal during a level";
    // A second grant could arrive late, so the gold is read again after 200 more frames.
    Frames(200);
    EXPECT_EQ(Gold(), before + 1000) << "granted once";
}

TEST_F(ShopTest, APurchaseCompletedWhileTheShopIsHiddenIsGrantedOnceByThePurchaseLayer) {
    PlayLevel();
    Shop().ShowPopup("in_game");
    int before = Gold();
    // Bought by hand instead of through the helper, which would wait for the store. Here Close
    // must follow with no frame between, so that the shop is already hidden when the result comes
    // in.
    Tap(StatefulComponentExtensions::GetButton(Shop().ElementOf(GoldPack), ButtonRole::Buy));
    Tap(Shop().GetButton(ButtonRole::Close));
    ASSERT_FALSE(Layer().IsActive<ShopMonitor>());
    auto purchasing = Root()->Resolve<PurchasingModule>();
    ASSERT_TRUE(FramesUntil([&] { return !purchasing->IsPurchaseInProgress(); }));
    Frames(200);
    EXPECT_EQ(Gold(), before + 1000);
}

// While progress cannot be saved every price says so and a Buy takes no payment: the grant
// would last for this run only.
TEST_F(ShopTest, WhileProgressCannotBeSavedThePricesSaySoAndBuyTakesNoPayment) {
    // Swapped in after the boot but before the popup opens, so the game starts normally and the
    // prices are written under the new condition. The argument makes this a store that cannot
    // save.
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>(true));
    Shop().ShowPopup("test");
    for (const char* product : {GoldPack, SmallBundle}) {
        auto* price = StatefulComponentExtensions::GetText(Shop().ElementOf(product), TextRole::Price);
        ASSERT_NE(price, nullptr) << product;
        EXPECT_EQ(price->Value(), Localization::Get(PurchasingModule::CannotSaveKey)) << product;
    }
    EXPECT_EQ(Localization::Get(PurchasingModule::CannotSaveKey), "Can't save");
    // Checked at three points: no purchase is under way right after the tap, no gold comes in
    // during 200 frames, and the store holds no pending record that could be granted later.
    int before = Gold();
    engine::LogCapture log;
    Tap(StatefulComponentExtensions::GetButton(Shop().ElementOf(GoldPack), ButtonRole::Buy));
    EXPECT_FALSE(Root()->Resolve<PurchasingModule>()->IsPurchaseInProgress());
    EXPECT_EQ(log.Count("Progress cannot be saved: " + std::string(GoldPack) + " is not bought now"), 1u);
    Frames(200);
    EXPECT_EQ(Gold(), before);
    EXPECT_TRUE(platform::Store::Instance().PendingRecords().empty());
}

TEST_F(ShopTest, FreeGoldTimeline) {
    auto coins = Root()->Resolve<SheetContainer>()->Constants->GetInt(GameConstant::ShopFreeCoins);
    // A zero here would make the wait for the gold below true at once, before anything had been
    // claimed.
    ASSERT_GT(coins, 0);
    Shop().ShowPopup("test");
    auto* rewarded = Shop().RewardedView();
    ASSERT_NE(rewarded, nullptr);
    EXPECT_EQ(LastOf(rewarded, {StateRole::Claim, StateRole::Deactive}), StateRole::Claim);

    int before = Gold();
    // Claims through the monitor directly. The gold does not have to be there when the call
    // returns, so the test waits for the exact amount from the sheet.
    Shop().Claim();
    ASSERT_TRUE(FramesUntil([&] { return Gold() == before + coins; }));
    EXPECT_EQ(LastOf(rewarded, {StateRole::Claim, StateRole::Deactive}), StateRole::Deactive);
    Frames();
    auto* time = StatefulComponentExtensions::GetText(rewarded, TextRole::Time);
    ASSERT_NE(time, nullptr);
    // The full day has just begun to run down, and part seconds are dropped, so the first text
    // shown is one second short of 24 hours.
    EXPECT_EQ(time->Value(), "23:59:59");
    Shop().Claim();
    Frames(120);
    EXPECT_EQ(Gold(), before + coins) << "once a day";

    // Sets the offset outright instead of adding to it. The claim was made with no offset, so
    // these are times since the claim: 23:59 is still too early, and 24 hours and two seconds is
    // past the day.
    TimeProvider::Offset.Set(engine::TimeSpan::FromHours(23) + engine::TimeSpan::FromMinutes(59));
    Frames();
    EXPECT_EQ(LastOf(rewarded, {StateRole::Claim, StateRole::Deactive}), StateRole::Deactive);
    TimeProvider::Offset.Set(engine::TimeSpan::FromHours(24) + engine::TimeSpan::FromSeconds(2));
    Frames();
    EXPECT_EQ(LastOf(rewarded, {StateRole::Claim, StateRole::Deactive}), StateRole::Claim);
    // Once the day is over the stamp itself is removed, so the reward counts as unclaimed again
    // and not merely as old.
    EXPECT_FALSE(Prefs::ShopRewardedClaimTimestamp.HasValue());
}

}  // namespace
