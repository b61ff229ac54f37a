/*
 * Fills a progress bar toward the next feature and plays the opening of the box, as chained
 * coroutines on unscaled time. The progress path prepares the hidden item and label, tweens the
 * bar and, at a full share, hands over to the unlock motion; the custom path fills the item
 * container from its caller's list and goes straight there. Both must leave the contents hidden,
 * since the unlock motion reveals them in step with the skeleton animation. After a wait, a handle
 * is checked before the element is touched again.
 */
#include "screens/outcome/gift_box_element.h"

#include <fmt/format.h>

#include <cmath>

#include "core/data_containers/core_data_assets.h"
#include "core/extensions/skeletal_extensions.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "screens/outcome/outcome_motion.h"
#include "services/audio/audio_module.h"
#include "services/haptics/haptic_module.h"
#include "services/localization/localization.h"

namespace tidewind {
using namespace OutcomeMotion;

void GiftBoxElement::Inject(engine::IObjectResolver& resolver) {
    _features = resolver.TryResolve<Features>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _audioModule = resolver.TryResolve<AudioModule>();
}

// Rounds up after taking off a small tolerance: the float nearest 0.07 lies slightly above it, so
// times 100 it would round up to 8, while with 1e-4 taken off, 6.9999 rounds up to 7. A value of 0
// gives 0.
std::string GiftBoxElement::ProgressText(float value) {
    // a float step such as 0.29 * 100 must not read one more than it is
    double percent = std::ceil(static_cast<double>(value) * 100.0 - 1e-4);
    return fmt::format("{} %", static_cast<int>(percent));
}

void GiftBoxElement::ApplyProgressMotion() {
    RunProgress().Forget();
}

engine::Task<> GiftBoxElement::RunProgress() {
    if (!_sheets || !_sheets->Features) co_return;
    auto progress = _sheets->Features->GetCurrentProgress();
    // This check has to stay ahead of the read of NextFeature; with no progress to show, the view
    // is left as it is.
    if (!progress.HasProgress()) co_return;
    engine::Handle<GiftBoxElement> self(this);
    auto feature = progress.NextFeature->Id;

    if (auto* items = GetContainer(ContainerRole::Item)) {
        items->Clear();
        if (auto* item = items->AddStatefulComponent()) {
            const auto& data = _features ? _features->Get(feature) : Features::Data{};
            StatefulComponentExtensions::SetImage(item, ImageRole::Icon, data.Icon);
            if (auto* icon = StatefulComponentExtensions::GetImage(item, ImageRole::Icon)) {
                float scale = data.IconScaleMultiplier;
                icon->transform()->SetLocalScale({scale, scale, scale});
            }
            StatefulComponentExtensions::SetText(item, TextRole::Count, "");
        }
    }
    SetText(TextRole::Feature, Extensions::ToLocalizedName(feature));
    OutcomeMotion::SetActive(GetObject(ObjectRole::Particle), false);
    if (auto* items = GetContainer(ContainerRole::Item)) OutcomeMotion::SetActive(items->gameObject(), false);
    OutcomeMotion::SetActive(TextObject(GetText(TextRole::Feature)), false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Skeleton), false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Fill), true);
    // An earlier opening may have shrunk this text, so its scale is put back before the bar runs.
    SetScale(TextObject(GetText(TextRole::Progress)), engine::Vector3::one());

    engine::Tween::Create(progress.FromPercent, progress.ToPercent, 1.0f)
        .WithDelay(0.7f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([self](float value) {
            auto* box = self.Get();
            if (!box) return;
            if (auto* fill = box->GetImage(ImageRole::Fill)) fill->SetFillAmount(value);
            box->SetText(TextRole::Progress, ProgressText(value));
        });
    // The wait spans the whole tween, 0.7 s of delay plus 1.0 s of run. A change to either number
    // has to be made here too, or the box opens before the bar is full.
    co_await engine::Delay(1.7f, engine::DelayType::UnscaledDeltaTime);
    if (progress.ToPercent >= 1 && self.Get()) self.Get()->ApplyUnlockMotion().Forget();
}

engine::Task<> GiftBoxElement::ApplyCustomMotion(std::vector<Item> items) {
    if (auto* container = GetContainer(ContainerRole::Item)) {
        container->Clear();
        for (const auto& item : items) {
            auto* view = container->AddStatefulComponent();
            if (!view) break;
            StatefulComponentExtensions::SetImage(view, ImageRole::Icon, item.Icon);
            StatefulComponentExtensions::SetText(view, TextRole::Count, item.DisplayName);
        }
        OutcomeMotion::SetActive(container->gameObject(), false);
    }
    SetText(TextRole::Feature, "");
    OutcomeMotion::SetActive(TextObject(GetText(TextRole::Feature)), false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Skeleton), false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Fill), true);
    OutcomeMotion::SetActive(TextObject(GetText(TextRole::Progress)), false);
    co_await ApplyUnlockMotion();
}

engine::Task<> GiftBoxElement::ApplyUnlockMotion() {
    engine::Handle<GiftBoxElement> self(this);
    auto* fill = GetObject(ObjectRole::Fill);
    auto* progressText = TextObject(GetText(TextRole::Progress));
    auto* skeletonObject = GetObject(ObjectRole::Skeleton);
    auto* skeleton = skeletonObject ? skeletonObject->GetComponent<engine::SkeletonGraphic>() : nullptr;
    OutcomeMotion::SetActive(GetObject(ObjectRole::Particle), false);
    if (_hapticModule) _hapticModule->PlaySuccess();
    // Delay and run take 0.2 s each, so the text is gone when the 0.4 s wait below ends and the
    // fill gives way to the skeleton.
    Shrink(progressText, 0.2f, engine::Ease::Linear, 0.2f);
    co_await engine::Delay(0.4f, engine::DelayType::UnscaledDeltaTime);
    if (!self.Get()) co_return;
    OutcomeMotion::SetActive(fill, false);
    OutcomeMotion::SetActive(skeletonObject, true);
    // The end of an earlier opening shrinks the skeleton, so a repeat needs its full scale back.
    SetScale(skeletonObject, engine::Vector3::one());
    auto entry = skeleton ? skeleton->SetAnimation(0, "open", false) : nullptr;
    // The contents appear on the animation's first event, which keeps the sound, the haptic and
    // the reveal in step with the drawn opening.
    co_await Extensions::WaitUntilFirstEvent(entry, {});
    if (!self.Get()) co_return;
    if (_hapticModule) _hapticModule->PlaySuccess();
    if (_audioModule && _audioModule->Sounds)
        _audioModule->GetPlayer().Play(_audioModule->Sounds->GiftUnlock);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Particle), true);
    if (auto* items = GetContainer(ContainerRole::Item)) {
        OutcomeMotion::SetActive(items->gameObject(), true);
        Grow(items->gameObject(), 0.4f, engine::Ease::OutBack);
    }
    auto* feature = TextObject(GetText(TextRole::Feature));
    OutcomeMotion::SetActive(feature, true);
    // Growth starts 0.3 s later, so the label waits at nearly no size instead of flashing at full
    // scale.
    SetScale(feature, AlmostZero());
    Grow(feature, 0.4f, engine::Ease::OutBack, 0.3f);
    co_await Extensions::WaitUntilComplete(entry, {});
    if (!self.Get()) co_return;
    // Nothing waits for this shrink: the task ends as it starts, and callers go on while the box
    // is still going away.
    Shrink(skeletonObject, 0.4f, engine::Ease::Linear, 0.2f);
}

}  // namespace tidewind
