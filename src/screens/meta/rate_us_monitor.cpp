/*
 * Collects a star rating and turns it into a yes or no for the caller. Show stores the callbacks,
 * StarClick records the rating and enables the rate button, and Rate chooses the route: the store
 * callback for a high rating, an immediate answer for a low one without a comment, a web form post
 * for a low one with a comment. Rate and Close take _rated out of its member before answering, so
 * one request is not answered twice; a failed post puts it back for the next attempt. RateUsPopup
 * is the way in for callers that know only the interface.
 */
#include "screens/meta/rate_us_monitor.h"

#include "core/game/game.h"
#include "engine/di/object_resolver.h"
#include "engine/prefs/enum_text.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "platform/device/device_info.h"
#include "screens/meta/web_form_post.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {

void RateUsMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _form = resolver.TryResolve<RateUsForm>();
}

void RateUsMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Rate, [this] { Rate(); });
    SetButtonListener(ButtonRole::Maybe, [this] { Close(); });
    SetButtonListener(ButtonRole::Close, [this] { Close(); });
    // Emptied first because the ratings below are counted from the list's size; a second Setup
    // would otherwise go on from the old count.
    _starButtons.clear();
    _starImages.clear();
    auto* stars = GetObject(ObjectRole::Stars);
    if (!stars) return;
    for (auto* button : stars->GetComponentsInChildren<engine::Button>(true)) {
        // The size before the append gives the number, so the first button found stands for 1
        // star.
        int rating = static_cast<int>(_starButtons.size()) + 1;
        _starButtons.emplace_back(button);
        button->onClick.AddListener([this, rating] { StarClick(rating); });
    }
    // StarClick takes index j for star j + 1, so the images must be found in the same order as the
    // buttons, with no other image among them.
    for (auto* image : stars->GetComponentsInChildren<engine::Image>(true)) _starImages.emplace_back(image);
}

void RateUsMonitor::OnActivated() {
    MonitorBase::OnActivated();
    SetState(StateRole::Reset);
    _rating = 0;
    for (auto& image : _starImages)
        if (auto* i = image.Get()) i->color = engine::Color::black();
    if (auto* comment = GetTextInput(TextInputRole::Comment)) {
        comment->SetText("");
        SetInputInteractable(comment, true);
    }
    // a rating needs a star first
    if (auto* rate = GetButton(ButtonRole::Rate)) rate->interactable = false;
}

// Either callback may be empty; both are tested before they are called.
void RateUsMonitor::Show(std::function<void(bool)> rated, std::function<void()> nativeStoreCallback) {
    if (_monitors) _monitors->Additive<RateUsMonitor>(&NoTransition::Instance);
    _rated = std::move(rated);
    _storeCallback = std::move(nativeStoreCallback);
}

void RateUsMonitor::StarClick(int rating) {
    // Starting again from Reset keeps the comment state of an earlier low rating from staying on
    // when the player goes from two stars to five.
    SetState(StateRole::Reset);
    _rating = rating;
    // With a rating of 3, indices 0 to 2 turn white and the rest black.
    for (size_t j = 0; j < _starImages.size(); ++j)
        if (auto* i = _starImages[j].Get())
            i->color = static_cast<int>(j) < rating ? engine::Color::white() : engine::Color::black();
    SetState(StateRole::Rated);
    if (rating <= 3) SetState(StateRole::Comment);
    if (auto* rate = GetButton(ButtonRole::Rate)) rate->interactable = true;
}

RateUsMonitor::PostArgs RateUsMonitor::CollectArgs() {
    PostArgs args;
    args.Rate = std::to_string(_rating);
    if (auto* comment = GetTextInput(TextInputRole::Comment)) args.Description = comment->Text();
    args.Platform = "Linux";
    args.AppVersion = Game::GetBuildVersion();
    args.AppBuildNo = Game::GetBuildNumber();
    // the desktop gives the game no device identifier, and it makes none up
    args.DeviceGUID = "n/a";
    args.Device = "Desktop";
    // The Country field carries the name of the device's language, not a region.
    args.Country = engine::EnumToString(platform::DeviceInfo::Language());
    return args;
}

platform::WebForm RateUsMonitor::BuildForm(const PostArgs& args) const {
    platform::WebForm form;
    // Without the form's entry codes there are no field names to send under, so the result is an
    // empty form.
    if (!_form) return form;
    form.AddField(_form->RateEntryCode, args.Rate);
    form.AddField(_form->DescriptionEntryCode, args.Description);
    form.AddField(_form->PlatformEntryCode, args.Platform);
    form.AddField(_form->AppVersionEntryCode, args.AppVersion);
    form.AddField(_form->AppBuildNoEntryCode, args.AppBuildNo);
    form.AddField(_form->DeviceGUIDEntryCode, args.DeviceGUID);
    form.AddField(_form->DeviceEntryCode, args.Device);
    form.AddField(_form->CountryEntryCode, args.Country);
    return form;
}

void RateUsMonitor::Rate() {
    // Rate is public, so the rule that a star comes first is checked here as well as through the
    // disabled button.
    if (_rating <= 0) return;
    auto args = CollectArgs();
    // The callback now belongs to this attempt. If the popup is closed while a post is running,
    // Close finds the member empty and does not answer in its place.
    auto rated = std::move(_rated);
    _rated = nullptr;
    if (_rating >= 4) {
        // Without a store callback nothing was opened, and the caller is told false.
        bool opened = static_cast<bool>(_storeCallback);
        if (opened) _storeCallback();
        Report(rated, opened);
        return;
    }
    if (args.Description.empty()) {
        // a low rating without a word is still a rating: nothing to send, and no asking again
        Report(rated, true);
        return;
    }
    Post(std::move(args), std::move(rated)).Forget();
}

// Both parameters are taken by value because the coroutine outlives the Rate call that started it.
engine::Task<> RateUsMonitor::Post(PostArgs args, std::function<void(bool)> rated) {
    engine::Handle<RateUsMonitor> self(this);
    if (auto* rate = GetButton(ButtonRole::Rate)) rate->interactable = false;
    SetInputInteractable(GetTextInput(TextInputRole::Comment), false);
    // named first: a temporary inside the awaited expression is not safe with this compiler
    std::string url;
    if (_form) url = _form->BaseURL;
    platform::WebForm form = BuildForm(args);
    auto result = co_await PostWebForm("RateUsMonitor", std::move(url), std::move(form));
    auto* me = self.Get();
    // The popup may have been destroyed during the request, and then none of its members may be
    // touched.
    if (!me) co_return;
    if (result.Success) {
        me->Report(rated, true);
        co_return;
    }
    // the comment stays for another try; the answer is still owed to the caller
    me->_rated = std::move(rated);
    SetInputInteractable(me->GetTextInput(TextInputRole::Comment), true);
    if (auto* rate = me->GetButton(ButtonRole::Rate)) rate->interactable = true;
}

// The caller is answered before the popup goes down. An empty callback only closes it.
void RateUsMonitor::Report(const std::function<void(bool)>& rated, bool answer) {
    if (rated) rated(answer);
    if (_monitors) _monitors->Deactivate(this, &NoTransition::Instance);
}

void RateUsMonitor::Close() {
    auto rated = std::move(_rated);
    _rated = nullptr;
    Report(rated, false);
}

void RateUsPopup::Show(std::function<void(bool)> rated, std::function<void()> storeReview) {
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* popup = monitors ? monitors->Get<RateUsMonitor>() : nullptr;
    if (!popup) {
        // Answered at once, so the caller does not wait for a popup that will never open.
        if (rated) rated(false);
        return;
    }
    popup->Show(std::move(rated), std::move(storeReview));
}

}  // namespace tidewind
