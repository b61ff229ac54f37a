#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The SDK's in-game debugger: pages the game adds, built with the page builder `Screen`.
namespace tidewind::pivora {

// One page's widgets, in call order; foldouts open and close sections.
class Screen {
public:
    enum class Kind { Label, Button, ButtonWithIntegerInput, Toggle, OpenFoldout, CloseFoldout };
    struct Widget {
        Kind kind = Kind::Label;
        std::string label;
        std::string value;  // a label's value text
        bool flag = false;  // a toggle's value, or whether a foldout starts opened
        int number = 0;     // an integer input's value
        std::function<void()> action;
        std::function<void(int)> intAction;
        std::function<void(bool)> boolAction;
        std::function<int()> intRefresh;
        std::function<bool()> boolRefresh;
        int depth = 0;  // how many foldouts hold it
    };

    void Label(std::string text);
    void Label(std::string text, std::string value);
    void Button(std::string label, std::function<void()> action);
    void ButtonWithIntegerInput(std::string label, int initial, std::function<void(int)> action,
                                std::function<int()> refresh);
    void Toggle(std::string label, bool initial, std::function<void(bool)> action,
                std::function<bool()> refresh);
    void OpenFoldout(std::string title, bool opened);
    void CloseFoldout();

    const std::vector<Widget>& Widgets() const { return _widgets; }
    Widget* Find(const std::string& label);
    // What a player does on the page. An integer entered below zero is taken as zero.
    bool Press(const std::string& label);
    bool Enter(const std::string& label, int value);
    bool Switch(const std::string& label, bool value);
    // Widgets read their refresh functions again.
    void Refresh();

private:
    static Widget Make(Kind kind, std::string label);
    std::vector<Widget> _widgets;
    int _depth = 0;
};

// The base of a page; the debugger shows every registered page, ordered by `GetOrderIndex`.
class CustomDebugger {
public:
    virtual ~CustomDebugger() = default;
    virtual bool ReSetupScreenOnShown() const { return false; }
    virtual std::string GetTitle() const = 0;
    virtual int GetOrderIndex() const = 0;
    virtual void SetupScreen(Screen& screen) = 0;
};

class Debugger {
public:
    // A static library keeps no self-registering page: the composition root registers each.
    static void RegisterPage(std::function<std::unique_ptr<CustomDebugger>()> factory);
    // Once per name: a second registration under the same name is ignored.
    static void RegisterPage(const std::string& name,
                             std::function<std::unique_ptr<CustomDebugger>()> factory);
    // Opens at once for the test application, without remote configuration, in a debug build, when
    // the remote configuration authorises it or on a sandbox install; otherwise the store's update
    // status decides (on this machine: not opened).
    static void TryOpen();
    static bool IsOpen();
    static void Close();
    // The open pages with their built screens, in page order.
    struct Page {
        std::unique_ptr<CustomDebugger> page;
        Screen screen;
        bool built = false;
    };
    static std::vector<Page>& Pages();
    // Shows a page again: rebuilt when it asks for it.
    static void Show(size_t index);

    // The debugger's switches of this build.
    struct Conditions {
        std::string ApplicationId = "com.brolune.tidewind";
        bool UsesRemoteConfig = true;
        bool SandboxInstall = false;
    };
    static Conditions& Config();
    static constexpr const char* TestApplicationId = "com.ombrix.testapp.gms";

    static void Reset();
};

}  // namespace tidewind::pivora
