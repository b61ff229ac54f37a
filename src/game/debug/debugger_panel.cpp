/*
 * Draws the SDK debugger's pages with ImGui in a debug build and does nothing in others. While the
 * debugger is open, the panel lists its pages as tabs, has the selected one built if needed and
 * hands its screen to the widget walker. The walker draws the flat widget list in order and passes
 * presses, numbers and switches back to the screen by label.
 */
#include "game/debug/debugger_panel.h"

#if TIDEWIND_DEBUG_TOOLS
#include <imgui.h>

#include <string>

#include "sdk/facade/debugger.h"

namespace tidewind {
namespace {
using pivora::Screen;

void DrawWidgets(Screen& screen) {
    // widgets inside a closed foldout are skipped up to its close
    int hiddenFrom = -1;
    int index = 0;
    for (auto& w : screen.Widgets()) {
        // Ids come from the list position, so widgets with equal labels, and the "##value" fields,
        // stay distinct.
        ImGui::PushID(index++);
        if (hiddenFrom >= 0) {
            // Depth tells the matching close from a nested one: with a foldout closed at depth 0,
            // a close at depth 1 is skipped like the rest.
            if (w.kind == Screen::Kind::CloseFoldout && w.depth == hiddenFrom) hiddenFrom = -1;
            ImGui::PopID();
            continue;
        }
        switch (w.kind) {
            case Screen::Kind::Label:
                if (w.value.empty())
                    ImGui::TextUnformatted(w.label.c_str());
                else
                    ImGui::Text("%s: %s", w.label.c_str(), w.value.c_str());
                break;
            case Screen::Kind::Button:
                if (ImGui::Button(w.label.c_str())) screen.Press(w.label);
                break;
            case Screen::Kind::ButtonWithIntegerInput: {
                int value = w.number;
                ImGui::SetNextItemWidth(120);
                bool entered =
                    ImGui::InputInt("##value", &value, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue);
                ImGui::SameLine();
                if (ImGui::Button(w.label.c_str()) || entered) {
                    std::string label = w.label;
                    screen.Enter(label, value);  // below zero is taken as zero
                } else if (value != w.number) {
                    // The local is reloaded from the widget on the next draw, so an edit not yet
                    // sent is stored back; -3 is kept as 0.
                    const_cast<Screen::Widget&>(w).number = value < 0 ? 0 : value;
                }
                break;
            }
            case Screen::Kind::Toggle: {
                bool on = w.flag;
                if (ImGui::Checkbox(w.label.c_str(), &on)) screen.Switch(w.label, on);
                break;
            }
            case Screen::Kind::OpenFoldout:
                // The flag sets only the initial state; after that the user's own clicks decide.
                ImGui::SetNextItemOpen(w.flag, ImGuiCond_Once);
                if (!ImGui::CollapsingHeader(w.label.c_str())) hiddenFrom = w.depth;
                break;
            case Screen::Kind::CloseFoldout:
                ImGui::Spacing();
                break;
        }
        ImGui::PopID();
    }
}
}  // namespace

bool DrawDebuggerPanel() {
    using pivora::Debugger;
    // Still true while closed, so the panel stays in the overlay and can appear once the debugger
    // opens.
    if (!Debugger::IsOpen()) return true;
    const auto& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x * 0.08f, io.DisplaySize.y * 0.1f}, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize({io.DisplaySize.x * 0.84f, io.DisplaySize.y * 0.6f}, ImGuiCond_Appearing);
    bool open = true;
    if (ImGui::Begin("Debugger", &open, ImGuiWindowFlags_NoCollapse)) {
        auto& pages = Debugger::Pages();
        if (ImGui::BeginTabBar("pages")) {
            for (size_t i = 0; i < pages.size(); ++i) {
                bool selected = ImGui::BeginTabItem(pages[i].page->GetTitle().c_str());
                // a page shown again is rebuilt when it asks for it
                if (ImGui::IsItemActivated()) Debugger::Show(i);
                if (selected) {
                    // A tab can be selected without a click, so its page is built here before its
                    // widgets are drawn.
                    if (!pages[i].built) Debugger::Show(i);
                    DrawWidgets(pages[i].screen);
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }
    }
    // ImGui needs this even when Begin returned false, unlike the tab calls above.
    ImGui::End();
    if (!open) Debugger::Close();
    return true;
}

}  // namespace tidewind

#else
namespace tidewind {
bool DrawDebuggerPanel() {
    return false;
}
}  // namespace tidewind
#endif
