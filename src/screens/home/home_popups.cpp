/*
 * Runs the area-completed popup and the profile editor. The first is a coroutine that holds its
 * caller from the celebration until the popup closes, while a button callback does the unlocking
 * in between. The editor works on a private copy of the saved profile, reloaded at each
 * activation, which the name field and avatar buttons change and only Save writes back. Nicknames
 * go through a pair of conversions: one makes the stored form with its tags broken, the other
 * undoes that for editing.
 */
#include <cstdint>

#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/progression_sheets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/ui/input_field.h"
#include "screens/home/home_monitor.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

void AreaCompletedMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _areas = resolver.TryResolve<Areas>();
}

void AreaCompletedMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Unlock, [this] { OnUnlockClicked(); });
}

engine::Task<> AreaCompletedMonitor::Complete(const AreaSheetRow* previousArea,
                                              const AreaSheetRow& unlockedArea) {
    // The popup can be destroyed during a wait below, so after the delay and on each frame the
    // handle is asked before a member is touched.
    engine::Handle<AreaCompletedMonitor> self(this);
    auto* home = _monitors ? _monitors->TryGet<HomeMonitor>() : nullptr;
    // Puts the previous area on the home page, so the new one appears there only once
    // OnUnlockClicked sets it.
    if (home && previousArea) home->SetArea(*previousArea);
    _unlockedArea = &unlockedArea;
    if (_monitors) _monitors->Additive<AreaCompletedMonitor>();
    SetState(StateRole::Completed);
    co_await engine::Delay(CelebrationSeconds, false);
    if (!self.Get()) co_return;
    SetText(TextRole::Name, Extensions::ToLocalizedName(unlockedArea.Type));
    if (_areas && unlockedArea.Index >= 0 &&
        unlockedArea.Index < static_cast<int>(_areas->Backgrounds.size()))
        SetImage(ImageRole::Area, _areas->Backgrounds[static_cast<size_t>(unlockedArea.Index)]);
    // From here the task only waits: OnUnlockClicked deactivates the popup, and once the object
    // has left the active hierarchy the caller's co_await resumes.
    SetState(StateRole::Unlock);
    while (self.Get() && gameObject()->activeInHierarchy()) co_await engine::NextFrame();
}

void AreaCompletedMonitor::OnUnlockClicked() {
    if (!_unlockedArea) return;
    _unlockedArea->Unlock();
    if (auto* home = _monitors ? _monitors->TryGet<HomeMonitor>() : nullptr) home->SetArea(*_unlockedArea);
    if (_monitors) _monitors->Deactivate<AreaCompletedMonitor>();
}

void ProfileEditMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _avatars = resolver.TryResolve<Avatars>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

namespace {
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
}

// Erases one zero-width space straight after each '<', so a name stored with a broken tag is shown
// for editing as plain '<b>'. A '<' at the very end is fine: comparing from the end of the string
// matches nothing and does not throw.
std::string ProfileEditMonitor::EditableNickname(const std::string& stored) {
    std::string text = stored;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
        if (text.compare(at + 1, kZeroWidthSpace.size(), kZeroWidthSpace) == 0)
            text.erase(at + 1, kZeroWidthSpace.size());
    return text;
}

std::string ProfileEditMonitor::CleanNickname(const std::string& typed) {
    // control characters go (C0, DEL, C1), as in every typed field; an escape already there is
    // taken out first, so a saved name saved again stays as it was
    std::string kept = engine::InputFieldBase::CleanTyped(EditableNickname(typed), false);
    size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    // at most MaxNicknameLength characters, never cutting one in half
    size_t end = 0, count = 0;
    while (end < kept.size() && count < MaxNicknameLength) {
        auto c = static_cast<unsigned char>(kept[end]);
        // The lead byte gives the length of a UTF-8 sequence: 0xC3 >> 5 is 6, so 2 bytes, and 0xE2
        // >> 4 is 0xE, so 3. A stray continuation byte counts as one character of one byte, which
        // keeps the loop moving.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence that breaks off at the end of the string must not push end past it, or resize
        // would pad the name with null characters.
        end = std::min(kept.size(), end + len);
        ++count;
    }
    kept.resize(end);
    // The cut may fall just after an inner space, so the tail is trimmed again.
    kept = kept.substr(0, kept.find_last_not_of(' ') + 1);
    // a tag in a name is shown, not applied: a zero-width space after each '<' breaks it
    std::string escaped;
    // Escaping comes after the count, so the added characters do not use up the length limit and a
    // stored name can be longer than it.
    for (char c : kept) {
        escaped += c;
        if (c == '<') escaped += "\xE2\x80\x8B";
    }
    return escaped;
}

void ProfileEditMonitor::Setup() {
    MonitorBase::Setup();
    _profile = Prefs::PlayerProfile.Value();
    SetButtonListener(ButtonRole::Close, [this] { Close(); });
    SetButtonListener(ButtonRole::Save, [this] { Save(); });
    if (auto* field = NameField()) {
        field->onValueChanged.AddListener([this](const std::string& text) { _profile.Nickname = text; });
        // the pencil puts the caret into the name
        SetButtonListener(ButtonRole::Edit, [field = engine::Handle<engine::InputFieldBase>(field)] {
            if (auto* f = field.Get()) f->ActivateInputField();
        });
    }
    auto* list = GetContainer(ContainerRole::Avatar);
    if (!list || !_avatars) return;
    for (const auto& [id, data] : _avatars->Characters) {
        auto* view = list->AddStatefulComponent();
        if (!view) break;
        Ext::SetImage(view, ImageRole::Avatar, data.Sprite);
        std::string avatarId = id;
        Ext::SetButtonListener(view, ButtonRole::Select, [this, avatarId] { SelectAvatar(avatarId); });
        _avatarViews[id] = view;
    }
}

void ProfileEditMonitor::OnActivated() {
    MonitorBase::OnActivated();
    // unsaved edits of an earlier visit are dropped
    _profile = Prefs::PlayerProfile.Value();
    Refresh();
}

void ProfileEditMonitor::SetNickname(const std::string& typed) {
    _profile.Nickname = typed;
}

void ProfileEditMonitor::SelectAvatar(const std::string& id) {
    _profile.AvatarId = id;
    // Refresh refills the name field from _profile, which already has the typed text, so choosing
    // an avatar keeps an unsaved name.
    Refresh();
}

engine::InputFieldBase* ProfileEditMonitor::NameField() {
    auto* input = GetTextInput(TextInputRole::Name);
    return input ? input->Field() : nullptr;
}

void ProfileEditMonitor::Refresh() {
    if (auto* input = GetTextInput(TextInputRole::Name)) input->SetText(EditableNickname(_profile.Nickname));
    if (_avatars) {
        auto it = _avatars->Characters.find(_profile.AvatarId);
        if (it != _avatars->Characters.end()) SetImage(ImageRole::Avatar, it->second.Sprite);
    }
    for (auto& [id, view] : _avatarViews)
        if (auto* v = view.Get())
            Ext::SetState(v,
                          EqualsIgnoreCase(id, _profile.AvatarId) ? StateRole::Selected : StateRole::Reset);
}

void ProfileEditMonitor::Save() {
    _profile.Nickname = CleanNickname(_profile.Nickname);
    Prefs::PlayerProfile.Set(_profile);
    if (_bus) _bus->Publish(PlayerProfileUpdateMessage{_profile});
    Close();
}

void ProfileEditMonitor::Close() {
    if (_monitors) _monitors->Deactivate<ProfileEditMonitor>(&NoTransition::Instance);
}

}  // namespace tidewind
